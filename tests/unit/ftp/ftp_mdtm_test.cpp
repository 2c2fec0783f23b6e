/*
 * Checks ParseMdtmParameter, which splits an MDTM or MFMT parameter into an optional timestamp, a
 * zone flag and a file name, and FileUtcTimeStamp, which formats a file's modification time. A
 * parameterized table covers zones, where the name starts, impossible or too-early dates, and the
 * fallback where the whole text becomes the name. Two plain tests check the name length cap and
 * the timestamp format.
 */
#include "ftp/ftp_mdtm.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_folder.h"

namespace vftp {
namespace {

using Kind = MdtmParameter::TimeKind;

// mfmt selects the MFMT rules instead of the MDTM rules; time and utc are compared only for Valid
// results.
struct MdtmCase {
    const char* params;
    bool mfmt;
    Kind kind;
    TDateTime time;  // for Valid
    bool utc;        // for Valid
    const char* name;
};

// Every Valid case starts from 20200101120000. kMinute is one minute as a fraction of a TDateTime
// day, so a "+60" zone adds 60 * kMinute.
const TDateTime kNoon = EncodeDateTime(2020, 1, 1, 12, 0, 0, 0);
constexpr double kMinute = 1.0 / 1440.0;

class MdtmParameterTest : public ::testing::TestWithParam<MdtmCase> {};

TEST_P(MdtmParameterTest, Parses) {
    const MdtmCase& c = GetParam();
    const MdtmParameter p = ParseMdtmParameter(c.params, c.mfmt);
    EXPECT_EQ(p.Kind, c.kind);
    EXPECT_EQ(p.FileName, c.name);
    if (c.kind == Kind::Valid) {
        // A tolerance is used because adding zone minutes is floating-point arithmetic on day
        // fractions.
        EXPECT_NEAR(p.Time, c.time, 1e-9);
        EXPECT_EQ(p.Utc, c.utc);
    }
}

// Worked example: "+0100" is read as "+010", which adds 10 minutes and not an hour. A bare "-"
// adds nothing but still marks the time as UTC. Blanks after the time are skipped, while blanks
// inside and after the name are kept ("a b "). The valid range starts between 1900-01-08 23:59:59
// and 1900-01-09 00:00:00. Any digit run other than fourteen long gives Kind::None, with the
// parameter untouched as the name.
INSTANTIATE_TEST_SUITE_P(Cases, MdtmParameterTest,
                         ::testing::Values(
                             // A time without a zone is local for MDTM, UTC for MFMT.
                             MdtmCase{"20200101120000 file.txt", false, Kind::Valid, kNoon, false, "file.txt"},
                             MdtmCase{"20200101120000 file.txt", true, Kind::Valid, kNoon, true, "file.txt"},
                             // An MDTM zone makes the time UTC and adds its minutes; MFMT skips it.
                             MdtmCase{"20200101120000+60 f", false, Kind::Valid, kNoon + 60 * kMinute, true, "f"},
                             MdtmCase{"20200101120000-120 f", false, Kind::Valid, kNoon - 120 * kMinute, true, "f"},
                             MdtmCase{"20200101120000+60 f", true, Kind::Valid, kNoon, true, "f"},
                             // Only the zone's first four characters count.
                             MdtmCase{"20200101120000+0100 f", false, Kind::Valid, kNoon + 10 * kMinute, true, "f"},
                             MdtmCase{"20200101120000- f", false, Kind::Valid, kNoon, true, "f"},
                             // Name right behind the time or zone, several blanks, no name at all.
                             MdtmCase{"20200101120000f", false, Kind::Valid, kNoon, false, "f"},
                             MdtmCase{"20200101120000   a b ", false, Kind::Valid, kNoon, false, "a b "},
                             MdtmCase{"20200101120000", true, Kind::Valid, kNoon, true, ""},
                             // Times that do not exist, or too early to be told from a failure.
                             MdtmCase{"20200230120000 f", false, Kind::Invalid, 0, false, "f"},
                             MdtmCase{"20201301120000 f", true, Kind::Invalid, 0, false, "f"},
                             MdtmCase{"20200100120000 f", false, Kind::Invalid, 0, false, "f"},
                             MdtmCase{"20200101246000 f", false, Kind::Invalid, 0, false, "f"},
                             MdtmCase{"18991230000000 f", false, Kind::Invalid, 0, false, "f"},
                             MdtmCase{"19000108235959 f", false, Kind::Invalid, 0, false, "f"},
                             MdtmCase{"19000109000000 f", false, Kind::Valid, EncodeDate(1900, 1, 9), false, "f"},
                             // Any other count of leading digits: the whole parameter is the name.
                             MdtmCase{"2020010112 file", false, Kind::None, 0, false, "2020010112 file"},
                             MdtmCase{"202001011200001 f", false, Kind::None, 0, false, "202001011200001 f"},
                             MdtmCase{"file.txt", true, Kind::None, 0, false, "file.txt"},
                             MdtmCase{"", false, Kind::None, 0, false, ""}));

// The 999-character cap holds whether or not a timestamp comes first.
TEST(MdtmParameter, NameIsCutAt999Characters) {
    const std::string name(1200, 'n');
    EXPECT_EQ(ParseMdtmParameter(name, false).FileName, std::string(999, 'n'));
    EXPECT_EQ(ParseMdtmParameter("20200101120000 " + name, true).FileName, std::string(999, 'n'));
}

TEST(MdtmStamp, FileTimeInUtcWholeSeconds) {
    const test::TempFolder temp("vftp-mdtm");
    const std::string host = std::filesystem::canonical(temp.Path()).string();
    std::ofstream(host + "/f.txt") << "x";
    // The modification time is 1700000000.999999999 s; the stamp drops the fraction instead of
    // rounding up, and its milliseconds read .000.
    const timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 999999999}};
    ASSERT_EQ(utimensat(AT_FDCWD, (host + "/f.txt").c_str(), times, 0), 0);
    std::string local = "C:" + host + "/";
    std::replace(local.begin(), local.end(), '/', '\\');
    EXPECT_EQ(FileUtcTimeStamp(local + "f.txt"), "20231114221320.000");
    // A missing file gives an empty stamp, not an error.
    EXPECT_EQ(FileUtcTimeStamp(local + "missing.txt"), "");
}

}  // namespace
}  // namespace vftp
