// File and memory streams.
#include "platform/stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <utility>

#include "platform/drive_table.h"

namespace vftp {

namespace {

// Bit flags used in ShareRule: access is what an open does, share is what it lets other opens of
// the same file do.
constexpr unsigned kRead = 1;
constexpr unsigned kWrite = 2;

struct ShareRule {
    unsigned access;
    unsigned share;
};

// Maps each mode to the sharing listed in the FileOpenMode comments; e.g. ReadDenyWrite reads and
// lets others only read. The return after the switch covers values outside the enum.
ShareRule RuleOf(FileOpenMode mode) {
    switch (mode) {
        case FileOpenMode::ReadShared: return {kRead, kRead | kWrite};
        case FileOpenMode::ReadDenyWrite: return {kRead, kRead};
        case FileOpenMode::CreateExclusive: return {kRead | kWrite, 0};
        case FileOpenMode::WriteDenyWrite: return {kWrite, kRead};
        case FileOpenMode::ReadWriteDenyWrite: return {kRead | kWrite, kRead};
    }
    return {kRead, 0};
}

// The host has no share modes, so the opens of this process keep them among themselves: two sessions
// never write one file at the same time, and a checksum never reads a file that is being written.
class ShareTable {
public:
    // Returns a slot, or -1 when an open of the same file forbids this one.
    int Acquire(std::uint64_t device, std::uint64_t inode, ShareRule rule) {
        const std::lock_guard lock(mutex_);
        // operator[] creates the file's entry on first use; Release removes it when its last slot
        // goes.
        auto& opens = files_[{device, inode}];
        for (const auto& open : opens) {
            const ShareRule& other = open.second;
            // Two opens coexist only when each one's access lies within the other's share. With a
            // ReadShared open (access R, share RW) present, a ReadDenyWrite (R, R) passes both
            // tests. A CreateExclusive (RW, 0) fails, because the existing R is not within share
            // 0.
            if ((rule.access & ~other.share) != 0 || (other.access & ~rule.share) != 0) return -1;
        }
        // Slots count up across all files, so one number names one open.
        const int slot = ++lastSlot_;
        opens.emplace(slot, rule);
        return slot;
    }

    void Release(std::uint64_t device, std::uint64_t inode, int slot) {
        const std::lock_guard lock(mutex_);
        const auto it = files_.find({device, inode});
        if (it == files_.end()) return;
        it->second.erase(slot);
        // Dropping empty entries keeps the map to files that are open now.
        if (it->second.empty()) files_.erase(it);
    }

private:
    std::mutex mutex_;
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::map<int, ShareRule>> files_;
    int lastSlot_ = 0;
};

// One table for the whole process, built on first use; the local static makes its construction
// thread-safe.
ShareTable& Shares() {
    static ShareTable table;
    return table;
}

std::string OpenFailureText(FileOpenMode mode, std::string_view shownPath, int err) {
    std::string text = mode == FileOpenMode::CreateExclusive ? "Cannot create file \"" : "Cannot open file \"";
    text += shownPath;
    text += "\". ";
    text += std::strerror(err);
    return text;
}

// errno is set last because building the text can itself change errno; callers read errno after a
// nullptr return.
std::unique_ptr<TFileStream> Fail(FileOpenMode mode, std::string_view shownPath, int err, std::string& errorText) {
    errorText = OpenFailureText(mode, shownPath, err);
    errno = err;
    return nullptr;
}

}  // namespace

bool TStream::WriteText(std::string_view text) {
    return Write(text.data(), static_cast<std::int64_t>(text.size())) == static_cast<std::int64_t>(text.size());
}

// ---- TFileStream ----

std::unique_ptr<TFileStream> TFileStream::Open(std::string_view localPath, FileOpenMode mode, std::string& errorText) {
    const auto hostPath = LocalToHost(localPath);
    // A path the drive table cannot map is reported as not found, under the local path.
    if (!hostPath) return Fail(mode, localPath, ENOENT, errorText);
    auto stream = OpenHost(*hostPath, mode, errorText);
    if (!stream) {
        // Saved before OpenFailureText, whose calls may overwrite errno; the rewritten text names
        // the local path instead of the host path.
        const int err = errno;
        errorText = OpenFailureText(mode, localPath, err);
        errno = err;
    }
    return stream;
}

std::unique_ptr<TFileStream> TFileStream::OpenHost(const std::string& hostPath, FileOpenMode mode,
                                                   std::string& errorText) {
    // O_NONBLOCK keeps a FIFO from stalling the open; such files are refused below anyway.
    int flags = O_CLOEXEC | O_NONBLOCK;
    switch (mode) {
        case FileOpenMode::ReadShared:
        case FileOpenMode::ReadDenyWrite: flags |= O_RDONLY; break;
        case FileOpenMode::CreateExclusive:
            flags |= O_RDWR | O_CREAT;  // emptied only once the share check passed
            break;
        case FileOpenMode::WriteDenyWrite: flags |= O_WRONLY; break;
        case FileOpenMode::ReadWriteDenyWrite: flags |= O_RDWR; break;
    }

    int fd = -1;
    do {
        // Retried while a signal interrupts the open.
        fd = ::open(hostPath.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return Fail(mode, hostPath, errno, errorText);

    auto closeWith = [&](int err) {
        ::close(fd);
        return Fail(mode, hostPath, err, errorText);
    };

    struct stat info {};
    // Checked on the open descriptor, not the path, so the type tested is that of the file
    // actually opened.
    if (::fstat(fd, &info) != 0) return closeWith(errno);
    // EISDIR for a directory, EACCES for pipes, devices and any other non-regular file.
    if (S_ISDIR(info.st_mode)) return closeWith(EISDIR);
    if (!S_ISREG(info.st_mode)) return closeWith(EACCES);

    const int fileFlags = ::fcntl(fd, F_GETFL);
    // Blocking mode is restored, so Read and Write work on an ordinary blocking descriptor.
    if (fileFlags < 0 || ::fcntl(fd, F_SETFL, fileFlags & ~O_NONBLOCK) != 0) return closeWith(errno);

    const auto device = static_cast<std::uint64_t>(info.st_dev);
    const auto inode = static_cast<std::uint64_t>(info.st_ino);
    // The share check comes after the type check and before truncation, so a refused upload leaves
    // the existing content intact.
    const int slot = Shares().Acquire(device, inode, RuleOf(mode));
    // EBUSY reports a conflicting open within this process.
    if (slot < 0) return closeWith(EBUSY);

    // Only a non-empty file is truncated; if that fails, the slot is given back before closing, so
    // the table keeps no entry for a stream that never existed.
    if (mode == FileOpenMode::CreateExclusive && info.st_size != 0 && ::ftruncate(fd, 0) != 0) {
        const int err = errno;
        Shares().Release(device, inode, slot);
        return closeWith(err);
    }
    errorText.clear();
    return std::unique_ptr<TFileStream>(new TFileStream(fd, device, inode, slot));
}

TFileStream::TFileStream(int fd, std::uint64_t device, std::uint64_t inode, int shareSlot)
    : fd_(fd), device_(device), inode_(inode), shareSlot_(shareSlot) {}

// Frees the share slot, so later opens of the same file are judged without this one.
TFileStream::~TFileStream() {
    Shares().Release(device_, inode_, shareSlot_);
    ::close(fd_);
}

std::int64_t TFileStream::Read(void* buffer, std::int64_t count) {
    if (count < 0) {
        SetError("Stream read error");
        return -1;
    }
    auto* out = static_cast<char*>(buffer);
    std::int64_t done = 0;
    // Loops because read may return fewer bytes than asked, and stops at end of file; e.g. asking
    // for 100 bytes with 30 left returns 30 without an error.
    while (done < count) {
        const ssize_t n = ::read(fd_, out + done, static_cast<std::size_t>(count - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            SetError("Stream read error");
            // After a partial transfer the bytes already moved are returned with the error text
            // set; -1 only when nothing was read.
            return done > 0 ? done : -1;
        }
        if (n == 0) break;
        done += n;
    }
    return done;
}

std::int64_t TFileStream::Write(const void* buffer, std::int64_t count) {
    if (count < 0) {
        SetError("Stream write error");
        return -1;
    }
    const auto* in = static_cast<const char*>(buffer);
    std::int64_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd_, in + done, static_cast<std::size_t>(count - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            SetError("Stream write error");
            return done > 0 ? done : -1;
        }
        // A zero-byte write makes no progress, so it ends the loop with an error instead of
        // spinning.
        if (n == 0) {
            SetError("Stream write error");
            break;
        }
        done += n;
    }
    return done;
}

std::int64_t TFileStream::Seek(std::int64_t offset, SeekOrigin origin) {
    const int whence = origin == SeekOrigin::Begin ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
    const off_t position = ::lseek(fd_, static_cast<off_t>(offset), whence);
    if (position < 0) {
        SetError("Stream seek error");
        return -1;
    }
    return static_cast<std::int64_t>(position);
}

std::int64_t TFileStream::Size() {
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        SetError("Stream size error");
        return -1;
    }
    return static_cast<std::int64_t>(info.st_size);
}

bool TFileStream::SetSize(std::int64_t newSize) {
    // The position is pulled back only when it now lies past the new end; otherwise it stays where
    // it was.
    if (newSize < 0 || ::ftruncate(fd_, static_cast<off_t>(newSize)) != 0) {
        SetError("Stream size error");
        return false;
    }
    if (Position() > newSize) Seek(newSize, SeekOrigin::Begin);
    return true;
}

// ---- TMemoryStream ----

std::int64_t TMemoryStream::Read(void* buffer, std::int64_t count) {
    const auto size = static_cast<std::int64_t>(data_.size());
    // A position past the end, which Seek allows, reads nothing, as at the end of data.
    if (count <= 0 || position_ >= size) return 0;
    const std::int64_t n = std::min(count, size - position_);
    std::memcpy(buffer, data_.data() + position_, static_cast<std::size_t>(n));
    position_ += n;
    return n;
}

std::int64_t TMemoryStream::Write(const void* buffer, std::int64_t count) {
    if (count <= 0) return 0;
    // Guards position_ + count against overflowing int64.
    if (count > std::numeric_limits<std::int64_t>::max() - position_) {
        SetError("Stream write error");
        return -1;
    }
    const std::int64_t end = position_ + count;
    // Writing past the end grows the buffer first, and the gap becomes zeros: with size 4 and
    // position 10, writing 2 bytes resizes to 12 and zeros bytes 4 to 9.
    if (end > static_cast<std::int64_t>(data_.size())) {
        if (!SetSize(end)) return -1;
    }
    std::memcpy(data_.data() + position_, buffer, static_cast<std::size_t>(count));
    position_ = end;
    return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, SeekOrigin origin) {
    std::int64_t base = 0;
    if (origin == SeekOrigin::Current)
        base = position_;
    else if (origin == SeekOrigin::End)
        base = static_cast<std::int64_t>(data_.size());
    // Rejects a target below zero or above the int64 maximum, leaving the position unchanged; e.g.
    // base 5 with offset -6 would give -1 and fails.
    if ((offset < 0 && base + offset < 0) || (offset > 0 && offset > std::numeric_limits<std::int64_t>::max() - base)) {
        SetError("Stream seek error");
        return -1;
    }
    position_ = base + offset;
    return position_;
}

bool TMemoryStream::SetSize(std::int64_t newSize) {
    if (newSize < 0) {
        SetError("Stream size error");
        return false;
    }
    // resize may throw when the size cannot be allocated; the exception becomes a false return, so
    // TStream's callers never see a throw.
    try {
        data_.resize(static_cast<std::size_t>(newSize));
    } catch (const std::exception&) {
        SetError("Out of memory");
        return false;
    }
    // Keeps the position within the new end.
    if (position_ > newSize) position_ = newSize;
    return true;
}

}  // namespace vftp
