// Drive table: maps the drive letters of local paths (C:\dir\file) onto host folders.
//
// The engine and the application keep paths in drive-letter form with backslashes; this table is the one
// place where such a path becomes a host path and back. C: is always the host root "/"; further letters
// may be mapped onto host folders. Names stay case-sensitive, as the host's are; only the drive letter is
// compared without regard to case. "." and ".." components are folded lexically, as the drive-letter file
// system does, so ".." never climbs above the root of a drive.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vftp {

class DriveTable {
public:
    DriveTable();  // C: only, mapped to "/"

    // Maps a letter (A-Z, either case) onto an absolute host folder. False for another character, for C:
    // (always the host root) and for a folder that is not absolute or holds a NUL byte.
    bool SetDrive(char letter, std::string hostFolder);
    // Unmaps a letter; C: stays.
    void RemoveDrive(char letter);
    // Back to C: alone.
    void Reset();

    // Upper-case letters of the mapped drives, in alphabetical order.
    std::vector<char> DriveLetters() const;
    // Host folder of a letter, without a trailing slash except for "/".
    std::optional<std::string> DriveFolder(char letter) const;

    // "C:\srv\ftp\" -> "/srv/ftp/". A trailing separator is kept. nullopt for a path without a mapped drive
    // (UNC names, relative names) and for a path holding a NUL byte.
    std::optional<std::string> LocalToHost(std::string_view localPath) const;
    // "/srv/ftp" -> "C:\srv\ftp", through the longest mapped folder that holds the path. nullopt for a path
    // that is not absolute or holds a NUL byte.
    std::optional<std::string> HostToLocal(std::string_view hostPath) const;

private:
    std::array<std::optional<std::string>, 26> folders_;
};

// The process-wide table that the file functions of this layer use.
DriveTable& Drives();

// Shorthands for the process-wide table.
bool SetDrive(char letter, std::string hostFolder);
std::optional<std::string> LocalToHost(std::string_view localPath);
std::optional<std::string> HostToLocal(std::string_view hostPath);
std::vector<char> DriveLetters();

// Folds "." and ".." and repeated slashes of an absolute host path lexically; ".." stays at "/".
// A trailing slash is kept (except that "/" stays "/").
std::string NormalizeHostPath(std::string_view absolutePath);

}  // namespace vftp
