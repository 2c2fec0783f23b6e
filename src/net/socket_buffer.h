// TBuffer: one chunk of a socket's send queue. Owns its storage.
#pragma once

#include <cstdint>
#include <memory>

namespace vftp {

class TBuffer {
public:
    explicit TBuffer(int32_t capacity);            // 0 or less gives 1514
    int32_t Write(const void* data, int32_t len);  // copies what fits, returns the count taken
    // The unread part: pointer and count (0 when nothing is unread).
    const uint8_t* Peek(int32_t& count) const;
    int32_t Remove(int32_t n);  // drops up to n unread bytes from the front; empties back to 0/0
    int32_t Capacity() const { return capacity_; }
    int32_t WriteCount() const { return writeCount_; }
    int32_t ReadCount() const { return readCount_; }

private:
    std::unique_ptr<uint8_t[]> storage_;
    int32_t capacity_;
    int32_t writeCount_ = 0;
    int32_t readCount_ = 0;
};

}  // namespace vftp
