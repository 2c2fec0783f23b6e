// File search over the drive view: the entries of a folder that match a name pattern and an attribute mask.
//
// A pattern is a local path (C:\dir\*.*, C:\dir\*.txt, C:\dir\name). When its last component holds "*" or
// "?", the folder is enumerated: "." and ".." first (except in the root of a drive, which has neither), then
// the folder's entries in the order the host returns them. Otherwise the one entry at that path is reported,
// named by the last component of the pattern ("." for the root of a drive).
//
// Attributes: Directory for folders, Archive for everything else; Hidden for a name that begins with "."
// (but not "." and ".."); ReadOnly when the owner's write bit is clear. SysFile and VolumeId never occur.
// Symbolic links are followed; a dangling link is a plain file of size 0.
//
// Attribute mask, as the drive-letter file search applies it: ReadOnly and Archive never exclude an entry;
// an entry that carries Hidden, SysFile, VolumeId or Directory is reported only when the mask holds that
// attribute as well. So mask 39 (ReadOnly|Hidden|SysFile|Archive) finds every file but no folder, and mask
// 18 (Directory|Hidden) finds folders, hidden entries and plain files alike.
//
// TFileSearch owns the open folder handle of a running search.
#pragma once

#include <dirent.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/date_time.h"

namespace vftp {

namespace FileAttr {
constexpr std::uint32_t ReadOnly = 0x01;
constexpr std::uint32_t Hidden = 0x02;
constexpr std::uint32_t SysFile = 0x04;
constexpr std::uint32_t VolumeId = 0x08;
constexpr std::uint32_t Directory = 0x10;
constexpr std::uint32_t Archive = 0x20;
constexpr std::uint32_t AnyFile = 0x3F;
}  // namespace FileAttr

struct SearchEntry {
    std::string Name;
    std::uint32_t Attr = 0;
    std::int64_t Size = 0;        // 0 for folders
    TDateTime Time = 0;           // last modification, local time
    timespec ModifyTimeUnix{};    // the same instant on the host clock (for UTC output)
    timespec CreationTimeUnix{};  // birth time where the file system keeps one, else the modification time

    bool IsDirectory() const { return (Attr & FileAttr::Directory) != 0; }
};

// "*" matches any run of characters, "?" one character; letters match without regard to case (ASCII).
// A pattern ending in ".*" also matches a name without any dot, so "*.*" matches every name.
bool MatchesFileMask(std::string_view name, std::string_view pattern);

// True when the entry's attributes pass the mask (rules above).
bool PassesAttributeMask(std::uint32_t attr, std::uint32_t mask);

// Describes the host path as an entry called name; nullopt when nothing is there (errno set).
std::optional<SearchEntry> DescribeHostPath(const std::string& hostPath, std::string name);

class TFileSearch {
public:
    TFileSearch();
    ~TFileSearch();
    TFileSearch(const TFileSearch&) = delete;
    TFileSearch& operator=(const TFileSearch&) = delete;

    // Starts a search; true when a first entry was found (see Current()). Any earlier search is closed.
    bool FindFirst(std::string_view localPattern, std::uint32_t attrMask);
    // Moves to the next entry; false at the end.
    bool FindNext();
    const SearchEntry& Current() const { return current_; }
    void Close();

private:
    struct DirCloser {
        void operator()(DIR* dir) const;
    };

    bool Accept(std::optional<SearchEntry> entry);

    std::unique_ptr<DIR, DirCloser> dir_;
    std::string hostFolder_;  // with a trailing slash
    std::string pattern_;
    std::uint32_t mask_ = 0;
    std::vector<std::string> pendingDots_;
    SearchEntry current_;
};

// Convenience wrappers over TFileSearch.
std::optional<SearchEntry> FindFirstEntry(std::string_view localPattern, std::uint32_t attrMask);
std::vector<SearchEntry> FindAllEntries(std::string_view localPattern, std::uint32_t attrMask);

}  // namespace vftp
