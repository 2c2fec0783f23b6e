// File search: wildcard matching, entry attributes and folder enumeration.
#include "platform/file_search.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/drive_table.h"

namespace vftp {

namespace {

// Only A to Z are folded, so any other byte, including every byte of a multi-byte character, has
// to match exactly.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Length of the UTF-8 character at text[pos] (1 for a stray byte), so "?" stands for one character.
std::size_t CharLength(std::string_view text, std::size_t pos) {
    // Precondition: pos < text.size(). The lead byte gives the expected length (0xF0 and up 4,
    // 0xE0 and up 3, 0xC0 and up 2, else 1).
    const auto lead = static_cast<unsigned char>(text[pos]);
    std::size_t length = 1;
    if (lead >= 0xF0)
        length = 4;
    else if (lead >= 0xE0)
        length = 3;
    else if (lead >= 0xC0)
        length = 2;
    // Counts the lead byte plus the continuation bytes (10xxxxxx) that are really there, so a
    // sequence cut short by the end of text or a bad byte is shorter. For example, a 0xE2 lead as
    // the last byte gives 1.
    std::size_t n = 1;
    while (n < length && pos + n < text.size() && (static_cast<unsigned char>(text[pos + n]) & 0xC0) == 0x80) ++n;
    return n;
}

// Greedy matching that backtracks only to the most recent star. For example, "ab.txt" against
// "*.txt": the star first takes nothing, "." fails against "a" and then "b", and each failure lets
// the star take one more character. At n=2 the rest ".txt" matches and p reaches the end, so the
// result is true.
bool GlobMatch(std::string_view name, std::string_view pattern) {
    std::size_t n = 0;
    std::size_t p = 0;
    // npos means no star has been seen yet, so any mismatch before the first star fails at once.
    std::size_t starPattern = std::string_view::npos;
    std::size_t starName = 0;
    while (n < name.size()) {
        // A star first matches zero characters. starName remembers where to resume if that turns
        // out too short.
        if (p < pattern.size() && pattern[p] == '*') {
            starPattern = p++;
            starName = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            // "?" takes one whole character, which may be several bytes, and never zero
            // characters, so "a?" does not match "a".
            n += CharLength(name, n);
        } else if (p < pattern.size() && LowerAscii(pattern[p]) == LowerAscii(name[n])) {
            ++p;
            ++n;
        } else if (starPattern != std::string_view::npos) {
            // Let the last star swallow one more character and try again from there.
            p = starPattern + 1;
            // Moves by a whole character so a star never stops inside a multi-byte sequence.
            starName += CharLength(name, starName);
            n = starName;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // The name is used up; trailing stars were skipped above, so any other pattern left means no
    // match.
    return p == pattern.size();
}

// Decides between enumerating the folder and describing one exact path.
bool HasWildcards(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }

// Local paths may use either separator.
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// dirFd is AT_FDCWD for a whole host path, or an open folder with path being a name in it. Links
// are followed first. On ENOENT or ELOOP, a second no-follow call checks for a dangling link. Any
// other failure returns nullopt with statx's errno.
std::optional<SearchEntry> DescribeAt(int dirFd, const char* path, std::string name) {
    SearchEntry entry;
    struct statx info {};
    // Birth time is asked for but may not come back; stx_mask is checked below.
    const unsigned wanted = STATX_BASIC_STATS | STATX_BTIME;
    bool dangling = false;
    if (::statx(dirFd, path, AT_STATX_SYNC_AS_STAT, wanted, &info) != 0) {
        const int err = errno;
        if (err != ENOENT && err != ELOOP) return std::nullopt;
        // A link whose target is gone (or loops) is still a name in the folder.
        if (::statx(dirFd, path, AT_STATX_SYNC_AS_STAT | AT_SYMLINK_NOFOLLOW, wanted, &info) != 0 ||
            !S_ISLNK(info.stx_mode)) {
            // Reports the original ENOENT or ELOOP rather than the second call's errno.
            errno = err;
            return std::nullopt;
        }
        dangling = true;
    }

    // A dangling link counts as a file of size 0; folders keep the default Size of 0.
    if (!dangling && S_ISDIR(info.stx_mode)) {
        entry.Attr = FileAttr::Directory;
    } else {
        entry.Attr = FileAttr::Archive;
        entry.Size = dangling ? 0 : static_cast<std::int64_t>(info.stx_size);
    }
    // Only the owner's write bit is checked. A dangling link is never ReadOnly, because info then
    // holds the link's own mode.
    if (!dangling && (info.stx_mode & S_IWUSR) == 0) entry.Attr |= FileAttr::ReadOnly;
    // "." and ".." begin with a dot but are never Hidden.
    if (!name.empty() && name.front() == '.' && name != "." && name != "..") entry.Attr |= FileAttr::Hidden;

    entry.ModifyTimeUnix.tv_sec = static_cast<std::time_t>(info.stx_mtime.tv_sec);
    entry.ModifyTimeUnix.tv_nsec = static_cast<long>(info.stx_mtime.tv_nsec);
    // Birth time is used only when the file system reported it and it is non-zero; otherwise it
    // falls back to the modification time.
    if ((info.stx_mask & STATX_BTIME) != 0 && info.stx_btime.tv_sec != 0) {
        entry.CreationTimeUnix.tv_sec = static_cast<std::time_t>(info.stx_btime.tv_sec);
        entry.CreationTimeUnix.tv_nsec = static_cast<long>(info.stx_btime.tv_nsec);
    } else {
        entry.CreationTimeUnix = entry.ModifyTimeUnix;
    }
    entry.Time = DateTimeFromTimespec(entry.ModifyTimeUnix);
    entry.Name = std::move(name);
    return entry;
}

// Splits a local pattern into its folder part (with its trailing separator, or just "X:") and its last
// component.
void SplitLocalPattern(std::string_view pattern, std::string_view& folder, std::string_view& last) {
    // The loop never inspects index 0 or 1, so the "X:" prefix is never split. "C:\dir\*.txt"
    // gives "C:\dir\" and "*.txt". "C:*.txt" has no separator, so it gives "C:" and "*.txt".
    std::size_t sep = std::string_view::npos;
    for (std::size_t i = pattern.size(); i > 2; --i) {
        if (IsSeparator(pattern[i - 1])) {
            sep = i - 1;
            break;
        }
    }
    const std::size_t cut = sep == std::string_view::npos ? std::min<std::size_t>(2, pattern.size()) : sep + 1;
    folder = pattern.substr(0, cut);
    last = pattern.substr(cut);
}

// The name the drive-letter search gives a path it was asked for exactly: its last component.
std::string LastComponent(std::string_view localPath) {
    // Trailing separators are dropped first, and neither index ever goes below 2. "C:\dir\name\"
    // gives "name", while "C:\" and "C:" give ".".
    std::size_t end = localPath.size();
    while (end > 2 && IsSeparator(localPath[end - 1])) --end;
    std::size_t begin = end;
    while (begin > 2 && !IsSeparator(localPath[begin - 1])) --begin;
    if (begin >= end) return ".";
    return std::string(localPath.substr(begin, end - begin));
}

// Drops the drive letter and colon, turns backslashes into slashes, and asks NormalizeHostPath
// whether what remains reduces to "/". Anything shorter than "X:" is not a root.
bool IsDriveRoot(std::string_view localFolder) {
    if (localFolder.size() < 2) return false;
    std::string rest(localFolder.substr(2));
    for (char& c : rest) {
        if (c == '\\') c = '/';
    }
    return NormalizeHostPath("/" + rest) == "/";
}

}  // namespace

// The retry applies only to names without a dot. "readme" fails "*.*" because no "." is present,
// then matches "*".
bool MatchesFileMask(std::string_view name, std::string_view pattern) {
    if (GlobMatch(name, pattern)) return true;
    // "name.*" also stands for "name" without any extension.
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" && name.find('.') == std::string_view::npos)
        return GlobMatch(name, pattern.substr(0, pattern.size() - 2));
    return false;
}

// An attribute from the excluding set that the entry has but the mask lacks rejects it. For
// example, a hidden file (0x22) with mask 0x10: 0x22 & 0x1E = 0x02, and 0x02 & ~0x10 = 0x02, so it
// is rejected.
bool PassesAttributeMask(std::uint32_t attr, std::uint32_t mask) {
    constexpr std::uint32_t excluding = FileAttr::Hidden | FileAttr::SysFile | FileAttr::VolumeId | FileAttr::Directory;
    return (attr & excluding & ~mask) == 0;
}

// AT_FDCWD makes a relative host path resolve against the process's working directory.
std::optional<SearchEntry> DescribeHostPath(const std::string& hostPath, std::string name) {
    return DescribeAt(AT_FDCWD, hostPath.c_str(), std::move(name));
}

void TFileSearch::DirCloser::operator()(DIR* dir) const { ::closedir(dir); }

TFileSearch::TFileSearch() = default;
TFileSearch::~TFileSearch() = default;

// With dir_ null, FindNext returns false. current_ keeps the last accepted entry.
void TFileSearch::Close() {
    dir_.reset();
    pendingDots_.clear();
    hostFolder_.clear();
    pattern_.clear();
}

// A rejected or missing entry leaves current_ unchanged.
bool TFileSearch::Accept(std::optional<SearchEntry> entry) {
    if (!entry || !PassesAttributeMask(entry->Attr, mask_)) return false;
    current_ = std::move(*entry);
    return true;
}

bool TFileSearch::FindFirst(std::string_view localPattern, std::uint32_t attrMask) {
    Close();
    mask_ = attrMask;
    std::string_view folder;
    std::string_view last;
    SplitLocalPattern(localPattern, folder, last);

    // Exact-path case: no folder is opened, so a following FindNext returns false.
    if (!HasWildcards(last)) {
        const auto hostPath = LocalToHost(localPattern);
        if (!hostPath) {
            errno = ENOENT;
            return false;
        }
        // Cleared so an entry that exists but fails the mask reports ENOENT, while a failed statx
        // keeps its own errno.
        errno = 0;
        const bool found = Accept(DescribeHostPath(*hostPath, LastComponent(localPattern)));
        if (!found && errno == 0) errno = ENOENT;
        return found;
    }

    const auto hostFolder = LocalToHost(folder);
    if (!hostFolder) {
        errno = ENOENT;
        return false;
    }
    hostFolder_ = *hostFolder;
    if (hostFolder_.empty() || hostFolder_.back() != '/') hostFolder_ += '/';
    dir_.reset(::opendir(hostFolder_.c_str()));
    // opendir leaves its own errno for the caller.
    if (!dir_) return false;
    pattern_ = std::string(last);
    // Popping from the back yields "." first, then "..".
    if (!IsDriveRoot(folder)) pendingDots_ = {"..", "."};  // taken from the back
    // The first entry comes from the same loop as every later one, so it gets the same filtering.
    return FindNext();
}

bool TFileSearch::FindNext() {
    if (!dir_) return false;
    // Entries are described relative to the open folder rather than by rebuilt paths.
    const int folderFd = ::dirfd(dir_.get());
    while (!pendingDots_.empty()) {
        std::string dots = std::move(pendingDots_.back());
        pendingDots_.pop_back();
        // A dot entry that fails the pattern or the mask is skipped and the next one is tried.
        if (MatchesFileMask(dots, pattern_) && Accept(DescribeAt(folderFd, dots.c_str(), dots))) return true;
    }
    for (;;) {
        // readdir leaves errno untouched at the end of the folder, so 0 here tells the end apart
        // from a read error.
        errno = 0;
        const dirent* item = ::readdir(dir_.get());
        if (item == nullptr) {
            const int err = errno;
            Close();
            // Saved before Close, whose closedir may change errno. A normal end reports ENOENT.
            errno = err == 0 ? ENOENT : err;
            return false;
        }
        const std::string_view name(item->d_name);
        // The host's own dot entries are skipped because pendingDots_ already covered them, or the
        // root has none.
        if (name == "." || name == ".." || !MatchesFileMask(name, pattern_)) continue;
        // An entry that cannot be described, for example one removed since readdir, is skipped
        // silently.
        if (Accept(DescribeAt(folderFd, item->d_name, std::string(name)))) return true;
    }
}

// The search is closed when it goes out of scope; the entry is returned by copy.
std::optional<SearchEntry> FindFirstEntry(std::string_view localPattern, std::uint32_t attrMask) {
    TFileSearch search;
    if (!search.FindFirst(localPattern, attrMask)) return std::nullopt;
    return search.Current();
}

// On return errno is ENOENT after a normal end, or else the error that stopped the search.
std::vector<SearchEntry> FindAllEntries(std::string_view localPattern, std::uint32_t attrMask) {
    std::vector<SearchEntry> entries;
    TFileSearch search;
    for (bool found = search.FindFirst(localPattern, attrMask); found; found = search.FindNext())
        entries.push_back(search.Current());
    return entries;
}

}  // namespace vftp
