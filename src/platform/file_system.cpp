// File operations of the drive view; system calls on host paths made from local paths.
#include "platform/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>

#include "platform/atomic_file.h"
#include "platform/drive_table.h"

namespace vftp {

namespace {

// Maps a local path; ENOENT for a path outside every drive.
std::optional<std::string> Host(std::string_view localPath) {
    // errno is set only when the mapping fails; a mapped path leaves errno alone.
    auto host = LocalToHost(localPath);
    if (!host) errno = ENOENT;
    return host;
}

// stat follows links, so a dangling link gives nullopt with stat's errno.
std::optional<struct stat> StatFollow(std::string_view localPath) {
    const auto host = Host(localPath);
    struct stat info {};
    if (!host || ::stat(host->c_str(), &info) != 0) return std::nullopt;
    return info;
}

// Cuts a date-time to what a DOS date holds: even seconds, no milliseconds, years 1980 to 2107.
std::optional<TDateTime> ToDosResolution(TDateTime value) {
    // Clearing the low bit rounds seconds down to even, so 37 becomes 36. A year outside 1980 to
    // 2107, or a failed re-encode, gives nullopt.
    DateTimeParts parts = DecodeDateTime(value);
    if (parts.year < 1980 || parts.year > 2107) return std::nullopt;
    parts.second &= ~1;
    parts.msec = 0;
    TDateTime result = 0;
    if (!TryEncodeDateTime(parts, result)) return std::nullopt;
    return result;
}

bool SetModificationTime(std::string_view localPath, std::time_t when) {
    const auto host = Host(localPath);
    if (!host) return false;
    // Opening for writing is the permission check: a read-only file keeps its time.
    const int fd = ::open(host->c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0;
    if (ok && !S_ISREG(info.st_mode)) {
        errno = EACCES;
        ok = false;
    }
    if (ok) {
        // The access time is left as it is (UTIME_OMIT); the modification time is set to when with
        // zero nanoseconds.
        const timespec times[2] = {{0, UTIME_OMIT}, {when, 0}};
        ok = ::futimens(fd, times) == 0;
    }
    // Saved so close cannot replace the reason for a failure.
    const int err = errno;
    ::close(fd);
    errno = err;
    return ok;
}

// Uppercase with no leading zeros: 10 gives "A" and 0xFFFF gives "FFFF".
std::string Hex(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
}

}  // namespace

bool PathExists(std::string_view localPath) {
    const auto host = Host(localPath);
    struct stat info {};
    // lstat, so a dangling link still counts as present.
    return host && ::lstat(host->c_str(), &info) == 0;
}

bool FileExists(std::string_view localPath) {
    const auto info = StatFollow(localPath);
    return info && !S_ISDIR(info->st_mode);
}

bool IsDirectory(std::string_view localPath) {
    const auto info = StatFollow(localPath);
    return info && S_ISDIR(info->st_mode);
}

std::int64_t FileSize(std::string_view localPath) {
    const auto info = StatFollow(localPath);
    if (!info || S_ISDIR(info->st_mode)) return -1;
    return static_cast<std::int64_t>(info->st_size);
}

bool SetFileDateLocal(std::string_view localPath, TDateTime localTime) {
    const auto value = ToDosResolution(localTime);
    if (!value) {
        errno = EINVAL;
        return false;
    }
    const std::time_t when = DateTimeToTimeT(*value);
    // -1 from the conversion is treated as a date that cannot be represented.
    if (when == -1) {
        errno = EINVAL;
        return false;
    }
    return SetModificationTime(localPath, when);
}

bool SetFileDateUtc(std::string_view localPath, TDateTime utcTime) {
    const auto value = ToDosResolution(utcTime);
    // A date outside the DOS range leaves when empty, so both failures report EINVAL.
    const auto when = value ? UtcDateTimeToTimeT(*value) : std::nullopt;
    if (!when) {
        errno = EINVAL;
        return false;
    }
    return SetModificationTime(localPath, *when);
}

bool RenameFile(std::string_view fromLocalPath, std::string_view toLocalPath) {
    const auto from = Host(fromLocalPath);
    // The second mapping is skipped when the first fails, so errno stays ENOENT from the first.
    const auto to = from ? Host(toLocalPath) : std::nullopt;
    return from && to && RenameNoReplace(*from, *to);
}

bool DeleteFile(std::string_view localPath) {
    const auto host = Host(localPath);
    if (!host) return false;
    struct stat info {};
    // lstat, so a link is judged, and deleted, as itself; a link to a folder is not refused here.
    if (::lstat(host->c_str(), &info) != 0) return false;
    if (S_ISDIR(info.st_mode)) {
        errno = EISDIR;
        return false;
    }
    // A read-only file is protected from deletion, as listings announce it (no delete permission).
    if (!S_ISLNK(info.st_mode) && (info.st_mode & S_IWUSR) == 0) {
        errno = EACCES;
        return false;
    }
    return ::unlink(host->c_str()) == 0;
}

bool CreateDirectory(std::string_view localPath) {
    const auto host = Host(localPath);
    // The 0777 mode is further reduced by the process umask.
    return host && ::mkdir(host->c_str(), 0777) == 0;
}

bool RemoveDirectory(std::string_view localPath) {
    const auto host = Host(localPath);
    return host && ::rmdir(host->c_str()) == 0;
}

std::optional<std::string> CreateUniqueFile(std::string_view localFolder, std::string_view prefix) {
    constexpr unsigned kNames = 0xFFFF;  // 1 to FFFF
    // One counter, seeded from the clock and the process id and shared by every call; fetch_add
    // gives concurrent callers different numbers.
    static std::atomic<unsigned> next{static_cast<unsigned>(
        std::chrono::steady_clock::now().time_since_epoch().count() ^ static_cast<unsigned>(::getpid()))};

    const auto hostFolder = Host(localFolder);
    if (!hostFolder) return std::nullopt;
    std::string hostBase = *hostFolder;
    if (hostBase.empty() || hostBase.back() != '/') hostBase += '/';
    std::string localBase(localFolder);
    if (localBase.empty() || (localBase.back() != '\\' && localBase.back() != '/')) localBase += '\\';

    for (unsigned attempt = 0; attempt < kNames; ++attempt) {
        // Maps the counter into 1 to FFFF: 0xFFFE gives 0xFFFF, and 0xFFFF wraps to 1.
        const unsigned number = next.fetch_add(1) % kNames + 1;
        const std::string name = std::string(prefix) + Hex(number);
        const std::string hostName = hostBase + name;
        struct stat info {};
        // A name whose bare form exists is skipped so that the upload's final rename cannot hit
        // it.
        if (::lstat(hostName.c_str(), &info) == 0) continue;
        // O_EXCL makes creating the ".TMP" file the claim on the name.
        const int fd = ::open((hostName + ".TMP").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            // Only a taken name moves on to the next number; any other error gives up with open's
            // errno.
            if (errno == EEXIST) continue;
            return std::nullopt;
        }
        ::close(fd);
        return localBase + name + ".TMP";
    }
    // Every one of the 0xFFFF numbers was tried and found taken.
    errno = EEXIST;
    return std::nullopt;
}

}  // namespace vftp
