/*
 * Checks the timestamp helpers: left zero padding, writing a TDateTime as the 18-character form
 * year, month, day, hour, minute, second, a dot and milliseconds, reading that form back, and the
 * round trip between the two. The parser's table shows which texts give a value, which give 0 and
 * which give -1.
 */
#include "ftp/ftp_time.h"

#include <gtest/gtest.h>

#include <string>

namespace vftp {
namespace {

// ZeroPadded pads on the left up to the width but never cuts digits off; a width of zero or less
// leaves the number as it is.
TEST(FtpTime, ZeroPadded) {
    EXPECT_EQ(ZeroPadded(5, 2), "05");
    EXPECT_EQ(ZeroPadded(0, 3), "000");
    EXPECT_EQ(ZeroPadded(123, 2), "123");
    EXPECT_EQ(ZeroPadded(65535, 0), "65535");
    EXPECT_EQ(ZeroPadded(7, -1), "7");
}

TEST(FtpTime, FormatterWritesEighteenCharacters) {
    struct Case {
        TDateTime value;
        const char* expected;
    };
    // Milliseconds are rounded: 86399999.6 ms after midnight rounds up to the next day and carries
    // into the next year, while 0.4 ms past the last millisecond of 9999 rounds down. A year below
    // 1000 is padded to four digits, and a value far below the range gives all zeros at the same
    // 18-character width.
    const Case cases[] = {
        {EncodeDateTime(2024, 3, 5, 7, 8, 9, 45), "20240305070809.045"},
        {EncodeDateTime(1999, 12, 31, 23, 59, 59, 999), "19991231235959.999"},
        {EncodeDateTime(999, 1, 2, 0, 0, 0, 0), "09990102000000.000"},
        {EncodeDate(2023, 12, 31) + 86399999.6 / 86400000.0, "20240101000000.000"},
        {EncodeDateTime(9999, 12, 31, 23, 59, 59, 999) + 0.4 / 86400000.0, "99991231235959.999"},
        {-1e9, "00000000000000.000"},
    };
    for (const Case& c : cases) {
        const std::string text = FormatTimeStamp(c.value);
        EXPECT_EQ(text, c.expected);
        EXPECT_EQ(text.size(), 18U);
    }
}

TEST(FtpTime, ParserTable) {
    const TDateTime noon = EncodeDateTime(2024, 3, 5, 12, 0, 0, 0);
    struct Case {
        const char* text;
        TDateTime expected;
    };
    // At least 14 characters are needed. Milliseconds are read only when all 18 characters are
    // present, and anything after them is ignored.
    const Case cases[] = {
        {"", 0},
        {"2024030512000", 0},  // 13 characters
        {"20240305120000", noon},
        {"20240305120000.", noon},
        {"20240305120000.5", noon},  // milliseconds need 18 characters
        {"20240305120000.50", noon},
        {"20240305120000.500", noon + 500 / 86400000.0},
        {"20240305120000.500 trailing", noon + 500 / 86400000.0},
        {"20240305071809", EncodeDateTime(2024, 3, 5, 7, 18, 9, 0)},
        {"20240229235959.999", EncodeDateTime(2024, 2, 29, 23, 59, 59, 999)},
        // Month and day out of any range give 0 ...
        {"20240005120000", 0},
        {"20241305120000", 0},
        {"20249905120000", 0},
        {"20240300120000", 0},
        {"20240332120000", 0},
        // ... an otherwise invalid date or time gives -1.
        {"20230229120000", -1},
        {"20240431120000", -1},
        {"00000305120000", -1},
        {"20240305240000", -1},
        {"20240305126000", -1},
        {"20240305120060", -1},
        {"20240305239999", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseTimeStamp(c.text), c.expected) << "'" << c.text << "'";
    }
}

TEST(FtpTime, FormatterAndParserRoundTrip) {
    for (const char* text : {"20240305070809.045", "19800101000000.000", "00010101000000.000", "99991231235959.999",
                             "20000229120000.001", "18991230000000.000", "18000615123015.250"}) {
        EXPECT_EQ(FormatTimeStamp(ParseTimeStamp(text)), text);
    }
    const TDateTime value = EncodeDateTime(2031, 8, 17, 4, 5, 6, 789);
    // Exact equality shows that the milliseconds survive the trip through text unchanged.
    EXPECT_EQ(ParseTimeStamp(FormatTimeStamp(value)), value);
}

}  // namespace
}  // namespace vftp
