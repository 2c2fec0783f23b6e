// Whole-file reads and replace-by-rename writes.
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vftp {

namespace {

// Writes "what: system text" only when the caller passed somewhere to put it; with a null pointer
// the error text is dropped.
void SetError(std::string* error, const std::string& what, int err) {
    if (error != nullptr) *error = what + ": " + std::strerror(err);
}

// Folder of a path, used to sync the directory after the rename: "name" gives ".", "/name" gives
// "/", "/srv/a.txt" gives "/srv".
std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// A symbolic link is replaced through to its target, so the link itself survives the write.
std::string ResolveLink(const std::string& path) {
    struct stat st {};
    // A path that is not a link, including one that does not exist, comes back unchanged, as does
    // a link that realpath cannot resolve.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) return path;
    return resolved;
}

// Loops because write may take fewer bytes than asked; an interrupted call is retried, and any
// other error returns false with errno left for the caller to read.
bool WriteAll(int fd, std::string_view content) {
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

// Reads in 64 KiB blocks until read returns 0 at end of file.
bool ReadWholeFile(const std::string& path, std::string& content, std::string* error) {
    content.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        SetError(error, path, errno);
        return false;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            // errno is saved before close, which may overwrite it.
            const int err = errno;
            ::close(fd);
            // Cleared so a failed read never hands back part of the file.
            content.clear();
            SetError(error, path, err);
            return false;
        }
        content.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

// Order: refuse folders and read-only files, create a temporary file beside the target so the
// rename stays in one file system, write, copy the old mode, fsync, close, rename. Any failure
// before the rename unlinks the temporary file and leaves the old file untouched.
bool ReplaceFileContent(const std::string& requested, std::string_view content, std::string* error) {
    const std::string path = ResolveLink(requested);
    struct stat old {};
    // stat follows links; a missing target is not an error, it is simply created.
    const bool existed = ::stat(path.c_str(), &old) == 0;
    if (existed) {
        if (S_ISDIR(old.st_mode)) {
            SetError(error, path, EISDIR);
            return false;
        }
        // The owner write bit decides, so a read-only file is refused even for a privileged user.
        if ((old.st_mode & S_IWUSR) == 0 || ::access(path.c_str(), W_OK) != 0) {
            SetError(error, path, EACCES);
            return false;
        }
    }

    // The pid and counter make the name; O_EXCL turns an existing name into EEXIST, which is
    // retried up to 100 times, while any other error such as an unwritable folder stops at once.
    static unsigned counter = 0;
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        SetError(error, path, errno);
        return false;
    }

    bool ok = WriteAll(fd, content);
    // Taken right after WriteAll so later calls cannot replace the write's error.
    int err = errno;
    // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type bits; a
    // new file keeps the mode open gave it.
    if (ok && existed && ::fchmod(fd, old.st_mode & 07777) != 0) {
        ok = false;
        err = errno;
    }
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        err = errno;
    }
    // close is checked too, as a write error may only be reported there.
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        SetError(error, path, err);
        return false;
    }
    // Make the rename itself durable; a failure here no longer endangers the content.
    const int dir = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool RenameNoReplace(const std::string& from, const std::string& to, std::string* error) {
    // RENAME_NOREPLACE checks and renames in one step; EINVAL or ENOSYS mean the flag or the call
    // is not supported here.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) {
        SetError(error, from, errno);
        return false;
    }
    // File systems without the no-replace flag: check, then rename.
    struct stat st {};
    // lstat, so a dangling link at the destination also counts as taken.
    if (::lstat(to.c_str(), &st) == 0) {
        // errno is set as renameat2 would set it, for callers that read errno.
        errno = EEXIST;
        SetError(error, to, EEXIST);
        return false;
    }
    if (::rename(from.c_str(), to.c_str()) != 0) {
        SetError(error, from, errno);
        return false;
    }
    return true;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    // stat follows links: a link to a file counts, a folder or a broken link does not.
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace vftp
