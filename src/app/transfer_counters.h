// The session's transfer counters (BytesIn/BytesOut, FilesIn/FilesOut): each holds its true count plus one
// and stops at the largest 32-bit value instead of wrapping, so a ratio quotient never turns negative.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

namespace vftp {

inline void AddToCounter(std::int32_t& counter, std::int64_t amount) {
    const std::int64_t max = std::numeric_limits<std::int32_t>::max();
    const std::int64_t sum = static_cast<std::int64_t>(counter) + std::clamp<std::int64_t>(amount, 0, max);
    counter = static_cast<std::int32_t>(std::min(sum, max));
}

// Adds one completed transfer of `transferred` bytes to a bytes counter and its files counter.
inline void AddCompletedTransfer(std::int32_t& bytes, std::int32_t& files, std::int64_t transferred) {
    AddToCounter(bytes, transferred);
    AddToCounter(files, 1);
}

}  // namespace vftp
