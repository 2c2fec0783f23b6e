// One user account as it lies in the user table and, byte for byte, in the user file.
//
// Strings are length-prefixed with a fixed capacity. Assigning a shorter value leaves the bytes
// beyond it as they were, and those bytes are written to the file as they lie, so a record read
// from the file and written back is the same 1152 bytes. Texts are opaque bytes (the file holds
// Windows-1252).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vftp {

template <std::size_t N>
struct ShortString {
    static_assert(N <= 255);
    static constexpr std::size_t kCapacity = N;

    // A length byte above the capacity (a damaged file) is kept for the write-back but reads as N.
    std::uint8_t Length = 0;
    std::array<char, N> Chars{};

    std::size_t size() const { return std::min<std::size_t>(Length, N); }
    std::string_view view() const { return std::string_view(Chars.data(), size()); }
    std::string str() const { return std::string(view()); }
    bool empty() const { return size() == 0; }

    // Keeps the first N bytes of `value`.
    ShortString& operator=(std::string_view value) {
        const std::size_t n = std::min(value.size(), N);
        std::copy_n(value.data(), n, Chars.data());
        Length = static_cast<std::uint8_t>(n);
        return *this;
    }

    friend bool operator==(const ShortString& s, std::string_view text) { return s.view() == text; }

    void Store(unsigned char* out) const {
        out[0] = Length;
        std::copy_n(Chars.data(), N, reinterpret_cast<char*>(out + 1));
    }
    void Load(const unsigned char* in) {
        Length = in[0];
        std::copy_n(reinterpret_cast<const char*>(in + 1), N, Chars.data());
    }
};

struct TUserRecord {
    ShortString<50> UserName;
    ShortString<50> Password;  // plain in memory
    ShortString<254> Path1;
    ShortString<254> Path2;
    ShortString<254> Path3;
    ShortString<254> Path4;
    ShortString<2> Rights;
    ShortString<10> Ratio;
    // True counts plus one, so 1 means nothing transferred.
    std::int32_t BytesIn = 0;
    std::int32_t BytesOut = 0;
    std::int32_t FilesIn = 0;
    std::int32_t FilesOut = 0;
};

// Offsets of the fields in the file record.
namespace user_record_layout {
inline constexpr std::size_t kUserName = 0;
inline constexpr std::size_t kPassword = 51;
inline constexpr std::size_t kPath1 = 102;
inline constexpr std::size_t kPath2 = 357;
inline constexpr std::size_t kPath3 = 612;
inline constexpr std::size_t kPath4 = 867;
inline constexpr std::size_t kRights = 1122;
inline constexpr std::size_t kRatio = 1125;
inline constexpr std::size_t kBytesIn = 1136;
inline constexpr std::size_t kBytesOut = 1140;
inline constexpr std::size_t kFilesIn = 1144;
inline constexpr std::size_t kFilesOut = 1148;
inline constexpr std::size_t kRecordSize = 1152;
}  // namespace user_record_layout

// Puts the empty record's values into `record`: no name, password or paths, rights "r",
// ratio "1/1", all counters 1.
void MakeEmptyUserRecord(TUserRecord& record);
// Sets the four transfer counters to 1: nothing transferred.
void ResetCounters(TUserRecord& record);

// The record's 1152 file bytes, counters little-endian; the password is written as it is held.
void StoreUserRecord(const TUserRecord& record, unsigned char* out);
void LoadUserRecord(TUserRecord& record, const unsigned char* in);

}  // namespace vftp
