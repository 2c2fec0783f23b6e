// TInstanceLock: one running server per home folder. An advisory lock on a file in the home folder, held
// while the object lives and released by the system when the process ends, however it ends.
#pragma once

#include <string>

namespace vftp {

class TInstanceLock {
public:
    static constexpr const char* kFileName = "vftp.lock";

    explicit TInstanceLock(std::string homeFolder);
    ~TInstanceLock();
    TInstanceLock(const TInstanceLock&) = delete;
    TInstanceLock& operator=(const TInstanceLock&) = delete;

    // Takes the lock; false when another process holds it (or the file cannot be opened).
    bool Acquire();
    bool Held() const { return fd_ >= 0; }
    // True when another process holds the lock of this home folder right now.
    static bool HeldElsewhere(const std::string& homeFolder);

private:
    std::string path_;
    int fd_ = -1;
};

}  // namespace vftp
