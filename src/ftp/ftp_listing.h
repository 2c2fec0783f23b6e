// Directory listings as LIST, NLST, MLSD and MLST present them: the search pattern a parameter stands for,
// one line per search entry in the three forms (names, long Unix-style lines, RFC 3659 facts), the line for
// a pattern that matched nothing, and the run of a search into a stream. Text work over search entries;
// only BuildListing touches the file system.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "platform/file_search.h"

namespace vftp {

class TStream;

enum class ListingKind : int { Names = 0, Long = 1, Facts = 2 };

// Ordinary files and folders (with "." and ".."); hidden entries need the -LA/-AL option.
inline constexpr std::uint32_t kListingAttrMask = FileAttr::Directory | FileAttr::ReadOnly | FileAttr::Archive;
inline constexpr std::uint32_t kListingAllAttrMask = FileAttr::AnyFile;

struct ListingPattern {
    std::string Pattern;  // local search pattern, e.g. C:\ftp\*.*
    std::uint32_t AttrMask = kListingAttrMask;
};

// The pattern for a listing parameter whose slashes are already backslashes. An empty parameter and -LA/-AL
// (any case) list the current folder, the latter with hidden entries; anything else goes through `resolve`
// (the engine's file-name rule), so an option such as -l is taken as a name. A pattern ending in "\" gets "*.*".
ListingPattern ChooseListingPattern(const std::string& currentDirectory, const std::string& params,
                                    const std::function<std::string(const std::string&)>& resolve);

// "-rw-rw-rw-" with "d" for a folder, "-" for each "w" of a read-only entry and "x" at 4, 7 and 10 for a
// name whose extension is .EXE, .COM or .BAT (any case).
std::string PermissionText(const SearchEntry& entry);

// The three line forms, each with its CR LF. The long line shows the local time of day when the entry's
// year is currentYear, else the year.
std::string NamesLine(const SearchEntry& entry);
std::string LongLine(const SearchEntry& entry, int currentYear);
// "size=..;type=..;perm=..;create=..;modify=..; name" without CR LF (MLSD adds it, MLST indents it).
std::string FactsText(const SearchEntry& entry);
// A host instant as the UTC text of the facts: yyyymmddhhnnss.
std::string FactTime(const timespec& instant);

// The line of an entry in the given form; empty for a volume label in the long and facts forms.
std::string ListingLine(const SearchEntry& entry, ListingKind kind, int currentYear);

// "<pattern> not found" + CR LF.
std::string NotFoundLine(const std::string& pattern);

// The year of the program's clock, which decides between time and year in long lines.
int CurrentListingYear();

// Searches the pattern and writes the line of each entry to `out` at its position, in the order of the
// search; when no line was written, writes the not-found line. Throws std::runtime_error when the stream
// refuses a write.
void BuildListing(TStream& out, const ListingPattern& pattern, ListingKind kind, int currentYear);

// The three-line MLST reply for an entry found for the parameter (without the final CR LF).
std::string MlstReply(const std::string& params, const SearchEntry& entry);

}  // namespace vftp
