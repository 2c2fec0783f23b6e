// The user file's password cipher: a running XOR under a 16-bit key, then a 6-bit text encoding.
//
// Pure functions on byte strings. The encoding uses the Base64 alphabet with its own bit order
// (least significant bits first) and no padding; the output of EncryptText therefore only holds
// letters, digits, "+" and "/".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vftp {

// The key the user file is written and read with.
inline constexpr std::uint16_t kUserFileKey = 53819;

std::string EncryptText(std::string_view text, std::uint16_t key);
std::string DecryptText(std::string_view text, std::uint16_t key);

// The two stages on their own.
std::string XorEncipher(std::string_view plain, std::uint16_t key);
std::string XorDecipher(std::string_view cipher, std::uint16_t key);
std::string EncodeSixBit(std::string_view bytes);
// Characters outside the alphabet count as 0; a final group of one character is ignored.
std::string DecodeSixBit(std::string_view text);

}  // namespace vftp
