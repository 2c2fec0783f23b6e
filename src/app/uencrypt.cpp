// Password cipher of the user file.
#include "app/uencrypt.h"

#include <algorithm>

namespace vftp {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The next key depends on the enciphered byte, not the plain one, so XorEncipher and XorDecipher
// step through the same key sequence; the cast keeps the result modulo 65536.
std::uint16_t NextKey(unsigned char enciphered, std::uint16_t key) {
    return static_cast<std::uint16_t>((enciphered + key) * 73584u + 95955u);
}

// Gives the character's position in the alphabet, 0 to 63; any character outside it, "=" included,
// gives 0.
unsigned Digit(char c) {
    const auto at = kAlphabet.find(c);
    return at == std::string_view::npos ? 0u : static_cast<unsigned>(at);
}

}  // namespace

std::string XorEncipher(std::string_view plain, std::uint16_t key) {
    std::string out(plain.size(), '\0');
    for (std::size_t i = 0; i < plain.size(); ++i) {
        // Only the key's high byte masks the input byte.
        const auto c = static_cast<unsigned char>(static_cast<unsigned char>(plain[i]) ^ (key >> 8));
        out[i] = static_cast<char>(c);
        key = NextKey(c, key);
    }
    return out;
}

std::string XorDecipher(std::string_view cipher, std::uint16_t key) {
    std::string out(cipher.size(), '\0');
    for (std::size_t i = 0; i < cipher.size(); ++i) {
        const auto c = static_cast<unsigned char>(cipher[i]);
        out[i] = static_cast<char>(c ^ (key >> 8));
        // Feeds back the cipher byte c, just as the enciphering side feeds back its output.
        key = NextKey(c, key);
    }
    return out;
}

std::string EncodeSixBit(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    // Packs up to three bytes into v, first byte lowest, and writes n+1 digits, low six bits
    // first: 3 bytes give 4 digits, a tail of 2 bytes gives 3, a tail of 1 byte gives 2, so 5
    // bytes become 4+3 = 7 characters.
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t v = 0;
        for (std::size_t j = 0; j < n; ++j) v |= std::uint32_t{static_cast<unsigned char>(bytes[i + j])} << (8 * j);
        for (std::size_t j = 0; j <= n; ++j) out += kAlphabet[(v >> (6 * j)) & 63u];
    }
    return out;
}

std::string DecodeSixBit(std::string_view text) {
    std::string out;
    out.reserve(text.size() / 4 * 3 + 2);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const std::size_t m = std::min<std::size_t>(4, text.size() - i);
        // A group of m digits yields m-1 bytes; a lone last digit holds fewer than 8 bits, so no
        // byte comes from it.
        if (m < 2) break;
        std::uint32_t v = 0;
        for (std::size_t j = 0; j < m; ++j) v |= Digit(text[i + j]) << (6 * j);
        for (std::size_t j = 0; j + 1 < m; ++j) out += static_cast<char>((v >> (8 * j)) & 0xFFu);
    }
    return out;
}

std::string EncryptText(std::string_view text, std::uint16_t key) { return EncodeSixBit(XorEncipher(text, key)); }

// The stages run in the reverse order of EncryptText.
std::string DecryptText(std::string_view text, std::uint16_t key) { return XorDecipher(DecodeSixBit(text), key); }

}  // namespace vftp
