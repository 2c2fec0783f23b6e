#include "ftp/ftp_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "support/time_zone.h"

namespace vftp {
namespace {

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
    EXPECT_EQ(ParseTimeStamp(FormatTimeStamp(value)), value);
}

class FtpTimeZone : public ::testing::Test {
protected:
    void SetUp() override { zone_.Use("CET-1CEST,M3.5.0,M10.5.0/3"); }

private:
    test::TimeZoneGuard zone_;
};

TEST_F(FtpTimeZone, LocalAndUtcUseTheOffsetOfTheirOwnDate) {
    const TDateTime winter = EncodeDateTime(2024, 1, 15, 12, 0, 0, 250);
    const TDateTime summer = EncodeDateTime(2024, 7, 15, 12, 0, 0, 250);
    EXPECT_EQ(FormatTimeStamp(LocalToUtc(winter)), "20240115110000.250");
    EXPECT_EQ(FormatTimeStamp(LocalToUtc(summer)), "20240715100000.250");
    EXPECT_EQ(FormatTimeStamp(UtcToLocal(ParseTimeStamp("20240115110000.250"))), "20240115120000.250");
    EXPECT_EQ(FormatTimeStamp(UtcToLocal(ParseTimeStamp("20240715100000.250"))), "20240715120000.250");
    // Across the change to summer time: 00:59:59 UTC is still winter, 01:00:00 UTC is summer.
    EXPECT_EQ(FormatTimeStamp(UtcToLocal(ParseTimeStamp("20240331005959"))), "20240331015959.000");
    EXPECT_EQ(FormatTimeStamp(UtcToLocal(ParseTimeStamp("20240331010000"))), "20240331030000.000");
}

TEST(FtpTime, ExplicitBias) {
    const TDateTime noon = EncodeDateTime(2024, 1, 15, 12, 0, 0, 0);
    EXPECT_EQ(FormatTimeStamp(LocalToUtc(noon, -60)), "20240115110000.000");
    EXPECT_EQ(FormatTimeStamp(LocalToUtc(noon, 300)), "20240115170000.000");
    EXPECT_EQ(FormatTimeStamp(UtcToLocal(noon, 300)), "20240115070000.000");
    EXPECT_EQ(FormatTimeStamp(LocalToUtc(EncodeDateTime(2024, 1, 15, 23, 30, 0, 0), 120)), "20240116013000.000");
}

TEST(FtpTime, DosResolution) {
    EXPECT_EQ(DateTimeToDos(EncodeDateTime(2024, 3, 5, 7, 8, 9, 999)), 0x58653904U);
    EXPECT_EQ(DateTimeToDos(EncodeDate(1980, 1, 1)), 0x00210000U);
    EXPECT_EQ(DosToDateTime(0x58653904U), EncodeDateTime(2024, 3, 5, 7, 8, 8, 0));

    struct Case {
        TDateTime in;
        std::optional<TDateTime> out;
    };
    const Case cases[] = {
        {EncodeDateTime(2024, 3, 5, 7, 8, 9, 999), EncodeDateTime(2024, 3, 5, 7, 8, 8, 0)},
        {EncodeDateTime(2024, 3, 5, 7, 8, 10, 500), EncodeDateTime(2024, 3, 5, 7, 8, 10, 0)},
        {EncodeDateTime(2024, 12, 31, 23, 59, 59, 0), EncodeDateTime(2024, 12, 31, 23, 59, 58, 0)},
        {EncodeDateTime(2107, 12, 31, 23, 59, 59, 0), EncodeDateTime(2107, 12, 31, 23, 59, 58, 0)},
        {EncodeDateTime(1979, 12, 31, 23, 59, 59, 0), std::nullopt},
        {EncodeDate(2108, 1, 1), std::nullopt},
        {-1e9, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RoundToDosTime(c.in), c.out) << FormatTimeStamp(c.in);
    }
    // Fields that no date can have.
    EXPECT_EQ(DosToDateTime(0), std::nullopt);                              // month 0, day 0
    EXPECT_EQ(DosToDateTime((0x0021U << 16) | (24U << 11)), std::nullopt);  // hour 24
    EXPECT_EQ(DosToDateTime((0x0021U << 16) | 30U), std::nullopt);          // second 60
}

}  // namespace
}  // namespace vftp
