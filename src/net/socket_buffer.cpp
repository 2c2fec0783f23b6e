/*
 * Holds a fixed-capacity byte chunk. Write appends at writeCount_, Peek exposes the bytes from
 * readCount_ to writeCount_, and Remove advances readCount_. Space is reclaimed only when the
 * chunk drains completely.
 */
#include "net/socket_buffer.h"

#include <algorithm>
#include <cstring>

namespace vftp {

namespace {
constexpr int32_t kDefaultCapacity = 1514;
}

TBuffer::TBuffer(int32_t capacity)
    : storage_(new uint8_t[static_cast<size_t>(capacity > 0 ? capacity : kDefaultCapacity)]),
      capacity_(capacity > 0 ? capacity : kDefaultCapacity) {}

int32_t TBuffer::Write(const void* data, int32_t len) {
    if (data == nullptr || len <= 0) return 0;
    // Free space exists only after writeCount_. Example: capacity 1514 and writeCount_ 1500 with
    // len 100 copies 14 bytes and returns 14. Bytes already removed from the front stay unusable
    // until the chunk empties.
    int32_t n = std::min(len, capacity_ - writeCount_);
    if (n <= 0) return 0;
    std::memcpy(storage_.get() + writeCount_, data, static_cast<size_t>(n));
    writeCount_ += n;
    return n;
}

const uint8_t* TBuffer::Peek(int32_t& count) const {
    count = writeCount_ - readCount_;
    return storage_.get() + readCount_;
}

int32_t TBuffer::Remove(int32_t n) {
    if (n <= 0) return 0;
    int32_t removed = std::min(n, writeCount_ - readCount_);
    readCount_ += removed;
    // An emptied chunk is filled again from its start.
    if (readCount_ == writeCount_) readCount_ = writeCount_ = 0;
    return removed;
}

}  // namespace vftp
