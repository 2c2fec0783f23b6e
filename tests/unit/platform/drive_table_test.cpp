/*
 * Tests DriveTable, which maps drive-letter paths to absolute host paths and back. A fresh table
 * holds only C, mapped to the host root, and SetDrive adds more letters. The parameterized cases
 * check that separators, dots and doubled separators are normalized, that ".." stops at a drive's
 * folder, and that invalid input gives nullopt. HostToLocal must pick the longest mapped folder
 * that ends at a name boundary. The round-trip test ties both directions to NormalizeHostPath, and
 * the free functions are checked against the same default root.
 */
#include "platform/drive_table.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vftp {
namespace {

using namespace std::string_literals;

// Maps D to a folder with a trailing slash and E to a folder nested inside it, so paths under
// /data/d/e match two drives and the longest-folder rule is exercised. The letters are passed in
// different cases, and the cases below use both "D:" and "d:", so the letter's case is ignored.
DriveTable TableWithDrives() {
    DriveTable table;
    EXPECT_TRUE(table.SetDrive('d', "/data/d/"));
    EXPECT_TRUE(table.SetDrive('E', "/data/d/e"));
    return table;
}

// One row of a mapping table; an expected nullopt means the input must be rejected.
struct PathCase {
    std::string input;
    std::optional<std::string> expected;
};

class LocalToHostTest : public ::testing::TestWithParam<PathCase> {};

// Each case builds its own table, so no case sees state left by another; the input is printed on
// failure to name the failing row.
TEST_P(LocalToHostTest, Maps) {
    const DriveTable table = TableWithDrives();
    EXPECT_EQ(table.LocalToHost(GetParam().input), GetParam().expected) << GetParam().input;
}

INSTANTIATE_TEST_SUITE_P(Cases, LocalToHostTest,
                         ::testing::Values(PathCase{"C:\\srv\\ftp\\", "/srv/ftp/"},
                                           PathCase{"c:\\srv\\ftp", "/srv/ftp"}, PathCase{"C:", "/"},
                                           PathCase{"C:\\", "/"}, PathCase{"C:/mixed\\sep", "/mixed/sep"},
                                           PathCase{"C:\\Case\\File.TXT", "/Case/File.TXT"}, PathCase{"C:dir", "/dir"},
                                           PathCase{"C:\\a\\.\\b\\..\\c", "/a/c"}, PathCase{"C:\\a\\\\b", "/a/b"},
                                           PathCase{"C:\\..\\..\\etc", "/etc"}, PathCase{"D:", "/data/d"},
                                           PathCase{"D:\\", "/data/d/"}, PathCase{"d:\\x\\y.txt", "/data/d/x/y.txt"},
                                           // ".." never leaves a mapped drive.
                                           PathCase{"D:\\..\\..\\etc\\passwd", "/data/d/etc/passwd"},
                                           PathCase{"D:\\sub\\..\\..\\x", "/data/d/x"},
                                           PathCase{"E:\\f", "/data/d/e/f"}, PathCase{"F:\\x", std::nullopt},
                                           PathCase{"\\\\server\\share\\x", std::nullopt},
                                           PathCase{"relative\\x", std::nullopt}, PathCase{"\\x", std::nullopt},
                                           PathCase{"", std::nullopt}, PathCase{"C", std::nullopt},
                                           PathCase{"1:\\x", std::nullopt}, PathCase{"C:\\a\0b"s, std::nullopt}));

class HostToLocalTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(HostToLocalTest, Maps) {
    const DriveTable table = TableWithDrives();
    EXPECT_EQ(table.HostToLocal(GetParam().input), GetParam().expected) << GetParam().input;
}

INSTANTIATE_TEST_SUITE_P(Cases, HostToLocalTest,
                         ::testing::Values(PathCase{"/", "C:\\"}, PathCase{"/srv/ftp", "C:\\srv\\ftp"},
                                           PathCase{"/srv/ftp/", "C:\\srv\\ftp\\"},
                                           PathCase{"/Srv//Ftp", "C:\\Srv\\Ftp"}, PathCase{"/data/d", "D:\\"},
                                           PathCase{"/data/d/x", "D:\\x"},
                                           // A folder holds a path only at a name boundary.
                                           PathCase{"/data/dx", "C:\\data\\dx"},
                                           // The longest mapped folder wins.
                                           PathCase{"/data/d/e/f", "E:\\f"}, PathCase{"/data/d/x/../e", "E:\\"},
                                           PathCase{"relative", std::nullopt}, PathCase{"", std::nullopt},
                                           PathCase{"/a\0b"s, std::nullopt}));

// C is reserved for the root and cannot be remapped in either case. A digit letter and relative,
// empty or NUL-containing folders are refused too, and after all these failures the table still
// maps only C to /.
TEST(DriveTableTest, SetDriveRefusesRootLetterOthersAndBadFolders) {
    DriveTable table;
    EXPECT_FALSE(table.SetDrive('C', "/elsewhere"));
    EXPECT_FALSE(table.SetDrive('c', "/elsewhere"));
    EXPECT_FALSE(table.SetDrive('1', "/x"));
    EXPECT_FALSE(table.SetDrive('D', "relative"));
    EXPECT_FALSE(table.SetDrive('D', ""));
    EXPECT_FALSE(table.SetDrive('D', "/a\0b"s));
    EXPECT_EQ(table.LocalToHost("C:\\x"), "/x");
    EXPECT_EQ(table.DriveLetters(), std::vector<char>{'C'});
}

// DriveLetters lists upper-case letters in sorted order, whatever case was passed in. DriveFolder
// returns the folder as it was set. RemoveDrive on C is ignored, while removing Z makes its paths
// unmappable; Reset leaves C alone at /.
TEST(DriveTableTest, LettersListRemoveAndReset) {
    DriveTable table;
    ASSERT_TRUE(table.SetDrive('z', "/z"));
    ASSERT_TRUE(table.SetDrive('A', "/a"));
    EXPECT_EQ(table.DriveLetters(), (std::vector<char>{'A', 'C', 'Z'}));
    EXPECT_EQ(table.DriveFolder('z'), "/z");

    table.RemoveDrive('Z');
    table.RemoveDrive('C');  // stays
    EXPECT_EQ(table.DriveLetters(), (std::vector<char>{'A', 'C'}));
    EXPECT_EQ(table.LocalToHost("Z:\\x"), std::nullopt);

    table.Reset();
    EXPECT_EQ(table.DriveLetters(), std::vector<char>{'C'});
    EXPECT_EQ(table.DriveFolder('C'), "/");
}

// A second SetDrive for the same letter replaces its folder, so the old folder is then reached
// only through C.
TEST(DriveTableTest, RemappingALetterReplacesItsFolder) {
    DriveTable table;
    ASSERT_TRUE(table.SetDrive('D', "/one"));
    ASSERT_TRUE(table.SetDrive('D', "/two/"));
    EXPECT_EQ(table.LocalToHost("D:\\x"), "/two/x");
    EXPECT_EQ(table.HostToLocal("/one/x"), "C:\\one\\x");
}

// Each host path, sent through HostToLocal and then LocalToHost, must equal NormalizeHostPath of
// the original. /data/dx/y covers the C fallback for a name that only shares a prefix with D's
// folder.
TEST(DriveTableTest, HostPathsSurviveTheRoundTrip) {
    const DriveTable table = TableWithDrives();
    for (const char* host : {"/", "/srv/ftp/", "/data/d/", "/data/d/e/deep/file.txt", "/data/dx/y"}) {
        const auto local = table.HostToLocal(host);
        ASSERT_TRUE(local) << host;
        const auto back = table.LocalToHost(*local);
        ASSERT_TRUE(back) << *local;
        EXPECT_EQ(*back, NormalizeHostPath(host)) << host;
    }
}

// The free functions use a process-wide table; its default C-to-root mapping must give the same
// results as a fresh DriveTable.
TEST(DriveTableTest, ProcessWideTableStartsWithTheRoot) {
    EXPECT_EQ(LocalToHost("C:\\srv\\ftp\\"), "/srv/ftp/");
    EXPECT_EQ(HostToLocal("/srv/ftp"), "C:\\srv\\ftp");
}

}  // namespace
}  // namespace vftp
