#include "app/uencrypt.h"

#include <gtest/gtest.h>

#include <string>

namespace vftp {
namespace {

TEST(SixBitEncodingTest, LowBitsComeFirstWithoutPadding) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"a", "hB"},
        {"ab", "hJG"},
        {"abc", "hJ2Y"},
        {"abca", "hJ2YhB"},
        {std::string("\0\0\0", 3), "AAAA"},
        {"\xff\xff\xff", "////"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(EncodeSixBit(bytes), text);
        EXPECT_EQ(DecodeSixBit(text), bytes);
    }
}

TEST(SixBitEncodingTest, DecodingToleratesForeignCharactersAndAStrayLastCharacter) {
    EXPECT_EQ(DecodeSixBit("hJ2YX"), "abc");  // a final single character is ignored
    EXPECT_EQ(DecodeSixBit("h"), "");
    EXPECT_EQ(DecodeSixBit("!B"), DecodeSixBit("AB"));  // outside the alphabet counts as 0
    EXPECT_EQ(DecodeSixBit("!B"), "\x40");
}

// Key 53819 = 0xD23B. Worked by hand:
//   'a' 0x61 ^ 0xD2 = 0xB3;  K = (0xB3 + 53819) * 73584 + 95955 mod 65536 = 0x90F3
//   'b' 0x62 ^ 0x90 = 0xF2;  K = (0xF2 + 0x90F3) * 73584 + 95955 mod 65536 = 0x0603
//   'c' 0x63 ^ 0x06 = 0x65
// B3 F2 65 encode as 51, 10, 31, 25 = "zKfZ"; B3 F2 as "zKP"; B3 as "zC";
// 'x' 0x78 ^ 0xD2 = 0xAA gives 42, 2 = "qC".
TEST(CipherTest, UserFileKeyVectorsWorkedByHand) {
    const std::pair<const char*, const char*> cases[] = {
        {"abc", "zKfZ"}, {"ab", "zKP"}, {"a", "zC"}, {"x", "qC"}, {"", ""},
    };
    for (const auto& [plain, cipher] : cases) {
        EXPECT_EQ(XorEncipher(plain, kUserFileKey), DecodeSixBit(cipher)) << plain;
        EXPECT_EQ(EncryptText(plain, kUserFileKey), cipher) << plain;
        EXPECT_EQ(DecryptText(cipher, kUserFileKey), plain) << plain;
    }
}

TEST(CipherTest, ThirtySevenCharactersFillTheFiftyCharacterField) {
    const std::string password = "0123456789abcdefghijklmnopqrstuvwxyzA";
    ASSERT_EQ(password.size(), 37u);
    const std::string cipher = EncryptText(password, kUserFileKey);
    EXPECT_EQ(cipher.size(), 50u);
    EXPECT_EQ(DecryptText(cipher, kUserFileKey), password);
    // The key stream depends only on what came before, so a prefix enciphers to a prefix.
    EXPECT_EQ(cipher.substr(0, 48), EncryptText(password.substr(0, 36), kUserFileKey));
    EXPECT_EQ(DecryptText(cipher.substr(0, 48), kUserFileKey), password.substr(0, 36));
    // 38 characters no longer fit: cut to 50, only 37 come back.
    const std::string longer = password + "B";
    EXPECT_EQ(DecryptText(EncryptText(longer, kUserFileKey).substr(0, 50), kUserFileKey), password);
}

TEST(CipherTest, RoundTripsAllByteValuesUnderAnyKey) {
    std::string all;
    for (int b = 255; b >= 0; --b) all += static_cast<char>(b);
    for (const std::uint16_t key : {std::uint16_t{0}, std::uint16_t{1}, kUserFileKey, std::uint16_t{65535}}) {
        for (std::size_t length : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{256}}) {
            const std::string plain = all.substr(0, length);
            const std::string cipher = EncryptText(plain, key);
            EXPECT_EQ(cipher.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"),
                      std::string::npos);
            EXPECT_EQ(DecryptText(cipher, key), plain) << key << " " << length;
        }
    }
    EXPECT_NE(EncryptText("abc", 1), EncryptText("abc", 2));
}

}  // namespace
}  // namespace vftp
