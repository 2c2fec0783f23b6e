/*
 * Tests TDateTime as a day count where 0 is 1899-12-30 and the fraction is the time of day. The
 * tests cover checked encoding, decoding that rounds to the millisecond, format tokens, local and
 * UTC conversion under fixed POSIX zones, and a replaceable clock behind Now. TimeZoneTest
 * switches zones through a guard and puts the real clock back after each test.
 */
#include "platform/date_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "support/time_zone.h"

namespace vftp {
namespace {

// A day has 86400000 ms, so this constant is one millisecond as a fraction of a day.
constexpr double kOneMs = 1.0 / 86400000.0;

void ExpectParts(const DateTimeParts& p, int y, int mo, int d, int h, int mi, int s, int ms) {
    EXPECT_EQ(p.year, y);
    EXPECT_EQ(p.month, mo);
    EXPECT_EQ(p.day, d);
    EXPECT_EQ(p.hour, h);
    EXPECT_EQ(p.minute, mi);
    EXPECT_EQ(p.second, s);
    EXPECT_EQ(p.msec, ms);
}

// Runs a test in a fixed time zone (POSIX rules, so no zone database is needed)
// and puts the previous one back.
class TimeZoneTest : public ::testing::Test {
protected:
    void UseZone(const char* tz) { zone_.Use(tz); }
    // Passing an empty function restores the real clock, as the last test shows, so a fake clock
    // cannot leak into later tests.
    void TearDown() override { SetClockForTesting({}); }

private:
    test::TimeZoneGuard zone_;
};

// POSIX offsets are written west-positive, so CET-1 means UTC+1. Both zones change at the listed
// Sundays of March and October or November, with the European change back at 03:00.
constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";
constexpr const char* kUsEastern = "EST5EDT,M3.2.0,M11.1.0";

TEST(DateTimeEncode, KnownDayNumbers) {
    struct Case {
        int y, m, d;
        double expected;
    };
    // For example, 1970-01-01 is 25569 days after day 0, and 1899-12-29 gives -1. The -12345
    // starting value catches a success that never writes its result.
    const Case cases[] = {
        {1899, 12, 30, 0},    {1899, 12, 31, 1},  {1900, 1, 1, 2},         {1970, 1, 1, 25569}, {2000, 1, 1, 36526},
        {2024, 2, 29, 45351}, {1, 1, 1, -693593}, {9999, 12, 31, 2958465}, {1899, 12, 29, -1},
    };
    for (const Case& c : cases) {
        TDateTime value = -12345;
        ASSERT_TRUE(TryEncodeDate(c.y, c.m, c.d, value)) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(value, c.expected) << c.y << "-" << c.m << "-" << c.d;
        ExpectParts(DecodeDateTime(value), c.y, c.m, c.d, 0, 0, 0, 0);
    }
}

TEST(DateTimeEncode, InvalidDatesAndTimesAreRefused) {
    struct DateCase {
        int y, m, d;
    };
    // 2023 is not a leap year and neither is 1900, a century year, while 2000 is accepted just
    // below. Years outside 1..9999 are refused, and a failed call must leave the value at 7.
    const DateCase dates[] = {{2023, 2, 29}, {1900, 2, 29}, {2024, 4, 31}, {2024, 13, 1}, {2024, 0, 1}, {2024, 1, 0},
                              {2024, 1, 32}, {0, 1, 1},     {10000, 1, 1}, {-5, 1, 1},    {2024, -1, 1}};
    for (const DateCase& c : dates) {
        TDateTime value = 7;
        EXPECT_FALSE(TryEncodeDate(c.y, c.m, c.d, value)) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(value, 7);  // untouched
    }
    TDateTime leap = 0;
    EXPECT_TRUE(TryEncodeDate(2000, 2, 29, leap));

    struct TimeCase {
        int h, mi, s, ms;
    };
    const TimeCase times[] = {{24, 0, 0, 0},   {0, 60, 0, 0}, {0, 0, 60, 0},
                              {0, 0, 0, 1000}, {-1, 0, 0, 0}, {0, 0, 0, -1}};
    for (const TimeCase& c : times) {
        TDateTime value = 7;
        EXPECT_FALSE(TryEncodeTime(c.h, c.mi, c.s, c.ms, value)) << c.h << ":" << c.mi << ":" << c.s;
    }
    EXPECT_THROW(EncodeDateTime(2023, 2, 29, 0, 0, 0, 0), std::invalid_argument);
    EXPECT_THROW(EncodeDateTime(2024, 1, 1, 24, 0, 0, 0), std::invalid_argument);
}

TEST(DateTimeDecode, EveryMillisecondValueSurvivesTheRoundTrip) {
    // A decoder that truncates instead of rounding loses a millisecond on many of these.
    const TDateTime day = EncodeDate(2024, 6, 30);
    // The step of 7 s over 86400 s gives 12343 seconds, each with 5 millisecond values, about
    // 61700 round trips. ASSERT stops at the first mismatch.
    for (int second = 0; second < 86400; second += 7) {
        for (int ms : {0, 1, 499, 998, 999}) {
            const int h = second / 3600;
            const int mi = second / 60 % 60;
            const int s = second % 60;
            const TDateTime value = EncodeDateTime(2024, 6, 30, h, mi, s, ms);
            ASSERT_GE(value, day);
            const DateTimeParts p = DecodeDateTime(value);
            ASSERT_EQ(p.day, 30);
            ASSERT_EQ(p.hour, h);
            ASSERT_EQ(p.minute, mi);
            ASSERT_EQ(p.second, s);
            ASSERT_EQ(p.msec, ms);
        }
    }
}

TEST(DateTimeDecode, RoundsToTheNearestMillisecondWithCarry) {
    const TDateTime lastOfYear = EncodeDate(2023, 12, 31);
    // 23:59:59.9996 is closer to midnight than to .999: the carry goes into the next year.
    const TDateTime almostMidnight = lastOfYear + (86399999.6 * kOneMs);
    ExpectParts(DecodeDateTime(almostMidnight), 2024, 1, 1, 0, 0, 0, 0);
    ExpectParts(DecodeDateTime(lastOfYear + 86399999.4 * kOneMs), 2023, 12, 31, 23, 59, 59, 999);
    ExpectParts(DecodeDateTime(lastOfYear + 59999.7 * kOneMs), 2023, 12, 31, 0, 1, 0, 0);
    // The very last instant cannot be carried out of the valid range.
    ExpectParts(DecodeDateTime(2958466.0 - kOneMs / 4), 9999, 12, 31, 23, 59, 59, 999);
}

TEST(DateTimeDecode, NegativeValuesAndUnusableValues) {
    // The day is the floor of the value, so the time of day still adds forward.
    ExpectParts(DecodeDateTime(-1.25), 1899, 12, 28, 18, 0, 0, 0);
    const TDateTime old = EncodeDateTime(1800, 6, 15, 12, 30, 15, 250);
    ExpectParts(DecodeDateTime(old), 1800, 6, 15, 12, 30, 15, 250);

    // -693594 is one day before 0001-01-01 and 2958466 one day after 9999-12-31. These values,
    // like NaN and the infinities, decode to all-zero parts.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity(), -693594.0, 2958466.0, 1e300}) {
        ExpectParts(DecodeDateTime(bad), 0, 0, 0, 0, 0, 0, 0);
    }
}

TEST(DateTimeFormat, TokensAndLiterals) {
    const TDateTime value = EncodeDateTime(2024, 3, 5, 7, 8, 9, 45);
    struct Case {
        const char* format;
        const char* expected;
    };
    // Tokens are case-insensitive. The value is 2024-03-05 07:08:09.045, so "z" gives 45 and "zzz"
    // gives 045, and "m" right after an hour token means minutes. Quotes are not special and are
    // copied like any other character.
    const Case cases[] = {
        {"dd.mm.yyyy", "05.03.2024"},
        {"hh:nn:ss", "07:08:09"},
        {"d.m.yy", "5.3.24"},
        {"h:n:s.z", "7:8:9.45"},
        {"zzz", "045"},
        {"DD.MM.YYYY HH:NN:SS", "05.03.2024 07:08:09"},
        {"Dd.mM.yYyY", "05.03.2024"},
        {"yyyymmdd-hhnnss", "20240305-070809"},
        {"hh:mm", "07:08"},  // minutes after an hour
        {"mm/dd hh:mm", "03/05 07:08"},
        {"[ ]-_,;!", "[ ]-_,;!"},  // everything else is copied
        {"", ""},
        {"yyyy'T'", "2024'T'"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatDateTime(c.format, value), c.expected) << c.format;
    }
    // yyyy pads year 999 to four digits, and yy keeps only the last two digits of 2005.
    EXPECT_EQ(FormatDateTime("dd.mm.yyyy hh:nn:ss", EncodeDateTime(999, 12, 31, 23, 59, 59, 0)), "31.12.0999 23:59:59");
    EXPECT_EQ(FormatDateTime("yy", EncodeDate(2005, 1, 1)), "05");
}

TEST_F(TimeZoneTest, LocalConversionsFollowTheZoneAndDaylightSaving) {
    UseZone(kCentralEurope);
    // In CET, time_t 0 is 01:00 local. 12:34:56 summer time is 10:34:56 UTC, which is 1721039696.
    // The bias is the number of minutes added to local time to get UTC: -60 in winter and -120 in
    // summer.
    EXPECT_EQ(DateTimeFromTimeT(0), EncodeDateTime(1970, 1, 1, 1, 0, 0, 0));
    const TDateTime summer = EncodeDateTime(2024, 7, 15, 12, 34, 56, 0);
    EXPECT_EQ(DateTimeToTimeT(summer), 1721039696);  // 10:34:56 UTC
    EXPECT_EQ(DateTimeFromTimeT(1721039696), summer);

    const TDateTime withMs = EncodeDateTime(2024, 1, 15, 8, 0, 0, 123);
    const timespec ts = DateTimeToTimespec(withMs);
    EXPECT_EQ(ts.tv_nsec, 123000000L);
    ExpectParts(DecodeDateTime(DateTimeFromTimespec(ts)), 2024, 1, 15, 8, 0, 0, 123);

    EXPECT_EQ(TimeZoneBiasMinutesAt(EncodeDateTime(2024, 1, 15, 12, 0, 0, 0)), -60);
    EXPECT_EQ(TimeZoneBiasMinutesAt(summer), -120);
    EXPECT_EQ(TimeZoneBiasMinutesAtUtc(EncodeDateTime(2024, 1, 15, 12, 0, 0, 0)), -60);
    EXPECT_EQ(TimeZoneBiasMinutesAtUtc(summer), -120);

    UseZone(kUsEastern);
    EXPECT_EQ(TimeZoneBiasMinutesAt(EncodeDateTime(2024, 1, 15, 12, 0, 0, 0)), 300);
    EXPECT_EQ(TimeZoneBiasMinutesAt(summer), 240);

    UseZone("UTC0");
    EXPECT_EQ(TimeZoneBiasMinutesAt(summer), 0);
    // In UTC0 the same wall time is 2 hours later in UTC than it is in summer-time CET, hence
    // +7200 s.
    EXPECT_EQ(DateTimeToTimeT(summer), 1721039696 + 2 * 3600);
}

TEST_F(TimeZoneTest, UtcConversionsIgnoreTheZone) {
    UseZone(kUsEastern);
    EXPECT_EQ(UtcDateTimeFromTimeT(1721039696), EncodeDateTime(2024, 7, 15, 10, 34, 56, 0));
    // A time_t of -1 is one second before the epoch. A NaN value cannot convert and gives nullopt.
    EXPECT_EQ(UtcDateTimeFromTimeT(-1), EncodeDateTime(1969, 12, 31, 23, 59, 59, 0));
    EXPECT_EQ(UtcDateTimeToTimeT(EncodeDateTime(2024, 7, 15, 10, 34, 56, 0)), 1721039696);
    EXPECT_EQ(UtcDateTimeToTimeT(std::numeric_limits<double>::quiet_NaN()), std::nullopt);
}

TEST_F(TimeZoneTest, ReplaceableClockDrivesNowAndTheCurrentBias) {
    UseZone(kCentralEurope);
    TDateTime fake = EncodeDateTime(2024, 7, 1, 12, 0, 0, 0);
    // fake is captured by reference, so assigning it changes what Now returns. TimeZoneBiasMinutes
    // follows the clock: -120 in July and -60 in December.
    SetClockForTesting([&fake] { return fake; });
    EXPECT_EQ(Now(), fake);
    EXPECT_EQ(TimeZoneBiasMinutes(), -120);
    fake = EncodeDateTime(2024, 12, 1, 12, 0, 0, 0);
    EXPECT_EQ(Now(), fake);
    EXPECT_EQ(TimeZoneBiasMinutes(), -60);

    SetClockForTesting({});
    const TDateTime real = DateTimeFromTimeT(std::time(nullptr));
    EXPECT_NE(Now(), fake);
    // TDateTime counts days, so a difference below 1.0 means Now is within a day of the real time.
    EXPECT_LT(std::fabs(Now() - real), 1.0);  // the real clock again, not the fake one
}

}  // namespace
}  // namespace vftp
