// Byte streams that transfers read and write: files on the drive view and listings built in memory.
//
// TStream is the common interface (64-bit positions). TFileStream owns one file descriptor and moves blocks
// with plain read/write calls; TMemoryStream owns a growable buffer. Failures never throw: Read and Write
// return what they moved (-1 on error), Seek returns -1, and LastErrorText() says what went wrong.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vftp {

enum class SeekOrigin { Begin, Current, End };

class TStream {
public:
    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;
    virtual ~TStream() = default;

    // Reads up to count bytes; returns the count read (0 at the end), -1 on error.
    virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
    // Writes count bytes; returns the count written, less than count (or -1) on error.
    virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;
    // Returns the new position, -1 on error (a negative target is an error; beyond the end is allowed).
    virtual std::int64_t Seek(std::int64_t offset, SeekOrigin origin) = 0;
    virtual std::int64_t Size() = 0;
    // Cuts or extends the stream; the position stays unless it would lie beyond the new end.
    virtual bool SetSize(std::int64_t newSize) = 0;

    std::int64_t Position() { return Seek(0, SeekOrigin::Current); }
    // Convenience for listings: writes the text's bytes.
    bool WriteText(std::string_view text);

    const std::string& LastErrorText() const { return lastErrorText_; }

protected:
    void SetError(std::string text) { lastErrorText_ = std::move(text); }

private:
    std::string lastErrorText_;
};

// How a transfer opens its file, with the sharing it grants to other opens inside this process.
enum class FileOpenMode {
    ReadShared,          // download: read; others may read and write
    ReadDenyWrite,       // checksum: read; others may read, not write
    CreateExclusive,     // upload: create or empty, read and write; no sharing
    WriteDenyWrite,      // resume: existing file, write, length kept; others may read
    ReadWriteDenyWrite,  // append: existing file, read and write, length kept; others may read
};

class TFileStream final : public TStream {
public:
    // Opens a local path (C:\dir\file) through the drive table. nullptr on failure, errno set and errorText
    // set to "Cannot open file "<path>". <reason>" (or "Cannot create file ..." for CreateExclusive).
    // Only regular files are opened: a directory, a pipe or a device is refused.
    static std::unique_ptr<TFileStream> Open(std::string_view localPath, FileOpenMode mode, std::string& errorText);

    ~TFileStream() override;

    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    std::int64_t Size() override;
    bool SetSize(std::int64_t newSize) override;

private:
    TFileStream(int fd, std::uint64_t device, std::uint64_t inode, int shareSlot);
    // Open's work on the mapped host path; its failure text names the host path.
    static std::unique_ptr<TFileStream> OpenHost(const std::string& hostPath, FileOpenMode mode,
                                                 std::string& errorText);

    int fd_;
    std::uint64_t device_;
    std::uint64_t inode_;
    int shareSlot_;
};

class TMemoryStream final : public TStream {
public:
    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    std::int64_t Size() override { return static_cast<std::int64_t>(data_.size()); }
    bool SetSize(std::int64_t newSize) override;

    std::string_view View() const { return {data_.data(), data_.size()}; }

private:
    std::vector<char> data_;
    std::int64_t position_ = 0;
};

}  // namespace vftp
