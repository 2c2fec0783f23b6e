/*
 * Checks the listing text the FTP server writes for a directory: long Unix-style lines, bare
 * names, fact lines, the MLST reply and the not-found line. The File and Folder helpers build
 * SearchEntry values by hand, so most cases format entries without touching the disk. The
 * ListingClock fixture pins the program clock so the long format's choice between a time and a
 * year is fixed. ChooseListingPattern is driven with a recording resolver to show which parameters
 * become which search pattern and attribute mask. The BuildListingTest fixture creates real
 * entries in a temporary folder and runs BuildListing, splitting its CR LF output into a set so
 * that order does not matter.
 */
#include "ftp/ftp_listing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/date_time.h"
#include "platform/stream.h"

#include "support/temp_folder.h"

namespace vftp {
namespace {

// Archive is always set and any extra flag (ReadOnly, VolumeId) is ORed in, so a case can change
// one attribute at a time.
SearchEntry File(std::string name, std::int64_t size, TDateTime time, std::uint32_t extra = 0) {
    SearchEntry e;
    e.Name = std::move(name);
    e.Attr = FileAttr::Archive | extra;
    e.Size = size;
    e.Time = time;
    return e;
}

// Only Directory is set and Size keeps its default; the expected lines show 0 as a folder's size.
SearchEntry Folder(std::string name, TDateTime time) {
    SearchEntry e;
    e.Name = std::move(name);
    e.Attr = FileAttr::Directory;
    e.Time = time;
    return e;
}

// The listing decides between time and year by the program's clock.
class ListingClock : public ::testing::Test {
protected:
    void SetUp() override {
        // Now is 2024-01-01 00:30, half an hour into the year, so an entry from the last minutes
        // of 2023 lies just across the year boundary.
        SetClockForTesting([] { return EncodeDateTime(2024, 1, 1, 0, 30, 0, 0); });
    }
    // Clears the override set in SetUp so that the fixed clock is tied to this fixture's tests.
    void TearDown() override { SetClockForTesting(nullptr); }
};

TEST_F(ListingClock, LongLinesShowTimeInTheCurrentYearAndTheYearOtherwise) {
    // Guards that the pinned clock is in effect before any year-dependent line is compared.
    const int year = CurrentListingYear();
    ASSERT_EQ(year, 2024);
    struct Case {
        SearchEntry entry;
        const char* expected;
    };
    // The cases show the rule is by calendar year, not by age: Dec 09 2024 is after "now" but
    // still gets HH:MM, while Dec 31 2023 23:59, only 31 minutes earlier, gets its year. Feb 29
    // exists because 2024 is a leap year. A day always has two digits ("Mar 07"), and each line
    // ends in CR LF.
    const Case cases[] = {
        {File("report.doc", 123456, EncodeDateTime(2024, 3, 7, 14, 5, 59, 0)),
         "-rw-rw-rw-   1 ftp      ftp       123456 Mar 07 14:05 report.doc\r\n"},
        // Half an hour before "now", but in the year before: the year, right-aligned in five places.
        {File("old.txt", 0, EncodeDateTime(2023, 12, 31, 23, 59, 0, 0)),
         "-rw-rw-rw-   1 ftp      ftp            0 Dec 31  2023 old.txt\r\n"},
        {File("future.txt", 7, EncodeDateTime(2031, 11, 1, 8, 0, 0, 0)),
         "-rw-rw-rw-   1 ftp      ftp            7 Nov 01  2031 future.txt\r\n"},
        {File("big.iso", 5368709120LL, EncodeDateTime(2024, 12, 9, 0, 0, 0, 0)),
         "-rw-rw-rw-   1 ftp      ftp   5368709120 Dec 09 00:00 big.iso\r\n"},
        // Wider than the column: not cut.
        {File("huge", 123456789012LL, EncodeDateTime(2024, 5, 1, 9, 7, 0, 0)),
         "-rw-rw-rw-   1 ftp      ftp  123456789012 May 01 09:07 huge\r\n"},
        {Folder("sub", EncodeDateTime(2020, 6, 15, 1, 2, 0, 0)),
         "drw-rw-rw-   1 ftp      ftp            0 Jun 15  2020 sub\r\n"},
        {File("setup.exe", 10, EncodeDateTime(2024, 2, 29, 23, 1, 0, 0)),
         "-rwxrwxrwx   1 ftp      ftp           10 Feb 29 23:01 setup.exe\r\n"},
        {File("ro.txt", 1, EncodeDateTime(2024, 8, 2, 12, 0, 0, 0), FileAttr::ReadOnly),
         "-r--r--r--   1 ftp      ftp            1 Aug 02 12:00 ro.txt\r\n"},
    };
    // Each entry is formatted against the pinned year, not against the real clock.
    for (const Case& c : cases) EXPECT_EQ(LongLine(c.entry, year), c.expected);
}

// Folders get "d" and files "-". ReadOnly removes every "w". Only the last extension decides the
// "x" bits, in any letter case: "setup.exe.txt" has none, and neither does a bare "exe" or an
// empty name.
TEST(ListingLines, PermissionText) {
    struct Case {
        SearchEntry entry;
        const char* expected;
    };
    const Case cases[] = {
        {File("a.txt", 0, 0), "-rw-rw-rw-"},
        {Folder("dir", 0), "drw-rw-rw-"},
        {File("ro", 0, 0, FileAttr::ReadOnly), "-r--r--r--"},
        {File("setup.exe", 0, 0), "-rwxrwxrwx"},
        {File("SETUP.BAT", 0, 0), "-rwxrwxrwx"},
        {File("cmd.Com", 0, 0), "-rwxrwxrwx"},
        {File("setup.exe.txt", 0, 0), "-rw-rw-rw-"},
        {File("exe", 0, 0), "-rw-rw-rw-"},
        {File("tool.exe", 0, 0, FileAttr::ReadOnly), "-r-xr-xr-x"},
        {File("", 0, 0), "-rw-rw-rw-"},
    };
    for (const Case& c : cases) EXPECT_EQ(PermissionText(c.entry), c.expected) << c.entry.Name;
}

TEST(ListingLines, FactsCarryTypePermissionsAndUtcTimes) {
    // Both Unix times are set on a copy, so each fact line below carries the same create and
    // modify text.
    auto withTimes = [](SearchEntry e) {
        e.CreationTimeUnix = {1700000000, 999999999};  // 2023-11-14 22:13:20.999 UTC: never rounded up
        e.ModifyTimeUnix = {86399, 0};                 // 1970-01-01 23:59:59 UTC
        return e;
    };
    // Times are written as YYYYMMDDHHMMSS in UTC with no fraction, and a single blank separates
    // the last fact from the name.
    const std::string times = "create=20231114221320;modify=19700101235959; ";
    // "." is typed cdir, ".." pdir and any other folder dir; all folders get perm fdelcmp.
    EXPECT_EQ(FactsText(withTimes(Folder(".", 0))), "size=0;type=cdir;perm=fdelcmp;" + times + ".");
    EXPECT_EQ(FactsText(withTimes(Folder("..", 0))), "size=0;type=pdir;perm=fdelcmp;" + times + "..");
    EXPECT_EQ(FactsText(withTimes(Folder("sub", 0))), "size=0;type=dir;perm=fdelcmp;" + times + "sub");
    // A writable file gets fdrwa, and the size is not limited to 32 bits (5368709120 is more than
    // 4 GiB).
    EXPECT_EQ(FactsText(withTimes(File("a b.txt", 5368709120LL, 0))),
              "size=5368709120;type=file;perm=fdrwa;" + times + "a b.txt");
    EXPECT_EQ(FactsText(withTimes(File("ro", 3, 0, FileAttr::ReadOnly))), "size=3;type=file;perm=rw;" + times + "ro");
    // With the Facts kind, ListingLine gives the same text as FactsText followed by CR LF.
    EXPECT_EQ(ListingLine(withTimes(File("x", 1, 0)), ListingKind::Facts, 2024),
              "size=1;type=file;perm=fdrwa;" + times + "x\r\n");
}

TEST(ListingLines, NamesNotFoundVolumeAndMlst) {
    // The Names kind is just the entry's name and CR LF.
    EXPECT_EQ(ListingLine(File("a.txt", 1, 0), ListingKind::Names, 2024), "a.txt\r\n");
    // The pattern is echoed exactly as given, backslashes and wildcards included.
    EXPECT_EQ(NotFoundLine("C:\\ftp\\empty\\*.*"), "C:\\ftp\\empty\\*.* not found\r\n");
    // A volume label yields an empty line for both Long and Facts, so it never shows up in a
    // listing.
    SearchEntry label = File("LABEL", 0, 0, FileAttr::VolumeId);
    EXPECT_EQ(ListingLine(label, ListingKind::Long, 2024), "");
    EXPECT_EQ(ListingLine(label, ListingKind::Facts, 2024), "");

    SearchEntry dot = Folder(".", 0);
    dot.CreationTimeUnix = dot.ModifyTimeUnix = {0, 0};
    // The reply is a "250-Listing <pattern>" line, the facts line indented by one blank, then "250
    // END" with no CR LF of its own. Time zero formats as 19700101000000.
    EXPECT_EQ(MlstReply("*.*", dot),
              "250-Listing *.*\r\n size=0;type=cdir;perm=fdelcmp;create=19700101000000;modify=19700101000000; .\r\n"
              "250 END");
}

// An empty parameter gives the current folder plus "*.*". A parameter that is only an option word
// containing a or A (any case, with l) gives the same pattern with the all-attributes mask. "-l"
// alone, or options followed by a name, is treated as a name. A trailing backslash gets "*.*"
// appended, while "sub" without one is kept as it is.
TEST(ListingPatternChoice, Table) {
    const std::string cwd = "C:\\ftp\\pub\\";
    std::vector<std::string> resolved;
    // Records every name it is asked about and imitates the path rule: a name with a drive letter
    // is kept, any other is put after cwd.
    auto resolve = [&](const std::string& name) {
        resolved.push_back(name);
        return name.size() > 1 && name[1] == ':' ? name : cwd + name;
    };
    struct Case {
        const char* params;
        const char* pattern;
        std::uint32_t mask;
    };
    const Case cases[] = {
        {"", "C:\\ftp\\pub\\*.*", kListingAttrMask},        {"-la", "C:\\ftp\\pub\\*.*", kListingAllAttrMask},
        {"-AL", "C:\\ftp\\pub\\*.*", kListingAllAttrMask},  {"-aL", "C:\\ftp\\pub\\*.*", kListingAllAttrMask},
        {"-l", "C:\\ftp\\pub\\-l", kListingAttrMask},       {"-la sub", "C:\\ftp\\pub\\-la sub", kListingAttrMask},
        {"*.txt", "C:\\ftp\\pub\\*.txt", kListingAttrMask}, {"sub\\", "C:\\ftp\\pub\\sub\\*.*", kListingAttrMask},
        {"sub", "C:\\ftp\\pub\\sub", kListingAttrMask},     {"D:\\", "D:\\*.*", kListingAttrMask},
    };
    for (const Case& c : cases) {
        const ListingPattern p = ChooseListingPattern(cwd, c.params, resolve);
        EXPECT_EQ(p.Pattern, c.pattern) << c.params;
        EXPECT_EQ(p.AttrMask, c.mask) << c.params;
    }
    // The path rule is not asked for the current folder's own listings.
    EXPECT_EQ(resolved, (std::vector<std::string>{"-l", "-la sub", "*.txt", "sub\\", "sub", "D:\\"}));
}

// Real folders for the one function that searches.
class BuildListingTest : public ::testing::Test {
protected:
    // canonical resolves links in the temporary path, so the host path used below has a single
    // form. The tree has two folders, a plain file, a dot-named file and an empty file whose last
    // extension is .txt.
    void SetUp() override {
        host_ = std::filesystem::canonical(temp_.Path()).string();
        std::filesystem::create_directory(host_ + "/sub");
        std::filesystem::create_directory(host_ + "/empty");
        std::ofstream(host_ + "/a.txt") << "hello";
        std::ofstream(host_ + "/.hidden") << "x";
        std::ofstream(host_ + "/setup.exe.txt") << "";
    }
    // Turns a host path into the server's drive form, e.g. host "/tmp/x" with rel "a.txt" becomes
    // "C:\tmp\x\a.txt".
    std::string Local(const std::string& rel = "") const {
        std::string path = "C:" + host_ + "/" + rel;
        std::replace(path.begin(), path.end(), '/', '\\');
        return path;
    }
    // Output left after the last CR LF fails the test. The set sorts the lines and would merge
    // duplicate lines into one.
    std::set<std::string> Lines(const ListingPattern& pattern, ListingKind kind) {
        TMemoryStream out;
        BuildListing(out, pattern, kind, 2024);
        std::set<std::string> lines;
        std::string text(out.View());
        for (std::size_t pos = 0; pos < text.size();) {
            const auto end = text.find("\r\n", pos);
            if (end == std::string::npos) {
                ADD_FAILURE() << "line without CR LF: " << text.substr(pos);
                break;
            }
            lines.insert(text.substr(pos, end - pos));
            pos = end + 2;
        }
        return lines;
    }

    test::TempFolder temp_{"vftp-listing"};
    std::string host_;
};

// "." and ".." appear with either mask; ".hidden" appears only with the all-attributes mask.
TEST_F(BuildListingTest, HiddenEntriesOnlyWithTheAllOption) {
    EXPECT_EQ(Lines({Local("*.*"), kListingAttrMask}, ListingKind::Names),
              (std::set<std::string>{".", "..", "a.txt", "empty", "setup.exe.txt", "sub"}));
    EXPECT_EQ(Lines({Local("*.*"), kListingAllAttrMask}, ListingKind::Names),
              (std::set<std::string>{".", "..", ".hidden", "a.txt", "empty", "setup.exe.txt", "sub"}));
}

// The same single not-found line is expected for all three kinds, with the full pattern echoed.
TEST_F(BuildListingTest, PatternThatMatchesNothingWritesOneNotFoundLine) {
    const std::string empty = Local("empty\\nothing*");
    for (ListingKind kind : {ListingKind::Names, ListingKind::Long, ListingKind::Facts})
        EXPECT_EQ(Lines({empty, kListingAttrMask}, kind), (std::set<std::string>{empty + " not found"}));
    // A folder that does not exist at all is answered the same way.
    const std::string missing = Local("missing\\*.*");
    EXPECT_EQ(Lines({missing, kListingAttrMask}, ListingKind::Long), (std::set<std::string>{missing + " not found"}));
    // Only hidden entries match: without the option, nothing is found.
    EXPECT_EQ(Lines({Local(".h*"), kListingAttrMask}, ListingKind::Names),
              (std::set<std::string>{Local(".h*") + " not found"}));
}

TEST_F(BuildListingTest, LongAndFactsLinesOfRealEntries) {
    // UTIME_OMIT leaves the access time alone while the modification time becomes 1700000000,
    // which the facts line shows as 20231114221320.
    const timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (host_ + "/a.txt").c_str(), times, 0), 0);
    // Mode 0444 removes every write bit; the listing shows this as perm=rw and "-r--r--r--".
    ASSERT_EQ(chmod((host_ + "/a.txt").c_str(), 0444), 0);

    const auto facts = Lines({Local("a.txt"), kListingAttrMask}, ListingKind::Facts);
    ASSERT_EQ(facts.size(), 1u);
    const std::string line = *facts.begin();
    // Only the start of the creation fact is checked, because its value comes from the file system
    // rather than from this test.
    EXPECT_EQ(line.rfind("size=5;type=file;perm=rw;create=", 0), 0u) << line;
    EXPECT_NE(line.find(";modify=20231114221320; a.txt"), std::string::npos) << line;

    const auto longLines = Lines({Local("*.txt"), kListingAttrMask}, ListingKind::Long);
    // Only a.txt and setup.exe.txt match "*.txt"; the sorted set puts a.txt first.
    ASSERT_EQ(longLines.size(), 2u);
    EXPECT_EQ(longLines.begin()->substr(0, 10), "-r--r--r--");  // a.txt
    EXPECT_EQ(longLines.begin()->substr(longLines.begin()->size() - 6), " a.txt");
    // setup.exe.txt has no x bits, because its last extension is .txt.
    EXPECT_EQ(std::next(longLines.begin())->substr(0, 10), "-rw-rw-rw-");  // setup.exe.txt
}

}  // namespace
}  // namespace vftp
