/*
 * Allows one server per home folder through a flock on a lock file there. Acquire creates the file
 * if needed, takes an exclusive non-blocking lock and keeps the descriptor until destruction.
 * HeldElsewhere tries a shared lock on a fresh descriptor, then closes it, which drops that lock.
 */
#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vftp {

namespace {
// An empty home folder gives the bare file name, relative to the working directory.
std::string LockPath(const std::string& homeFolder) {
    std::string path = homeFolder;
    if (!path.empty() && path.back() != '/') path += '/';
    return path + TInstanceLock::kFileName;
}
}  // namespace

TInstanceLock::TInstanceLock(std::string homeFolder) : path_(LockPath(homeFolder)) {}

TInstanceLock::~TInstanceLock() {
    if (fd_ >= 0) close(fd_);
}

bool TInstanceLock::Acquire() {
    if (fd_ >= 0) return true;
    int fd = open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

bool TInstanceLock::HeldElsewhere(const std::string& homeFolder) {
    int fd = open(LockPath(homeFolder).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool held = flock(fd, LOCK_SH | LOCK_NB) != 0;
    close(fd);
    return held;
}

}  // namespace vftp
