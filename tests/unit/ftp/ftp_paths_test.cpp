/*
 * Checks the text-only path rules the server applies to CWD and to file names:
 * ChangeDirectoryText, ResolvePathText and DrivePart, where refusals are thrown as exceptions. Two
 * helpers repeat the preparation the commands do before calling these functions, so the tables can
 * use client-style parameters with forward slashes. The tables show that a new directory always
 * ends in a backslash, that the current directory or its drive fills in for relative and
 * drive-relative names, and which forms (UNC, dot segments, stray colons, drive-relative on
 * another drive) are refused, and with which message.
 */
#include "ftp/ftp_paths.h"

#include <gtest/gtest.h>

#include <string>

#include "ftp/ftp_errors.h"
#include "ftp/ftp_text.h"

namespace vftp {
namespace {

const std::string kPub = "C:\\virtual\\pub\\";

// What CWD hands over: slashes turned into backslashes, then trimmed.
std::string Cwd(const std::string& current, const std::string& parameter) {
    // Trimming removes leading blanks and trailing CR LF, as the "  sub\r\n" case shows.
    return ChangeDirectoryText(current, TrimBlanksAndControls(SlashesToBackslashes(parameter)));
}

// What the file commands hand over: slashes turned, a slash before a drive removed.
std::string Resolve(const std::string& dir, const std::string& clientName) {
    std::string name = SlashesToBackslashes(clientName);
    // Turns "\C:\x" into "C:\x", so "/C:/x/a.txt" lands on C: itself and not under the current
    // drive's root.
    StripSlashBeforeDrive(name);
    return ResolvePathText(dir, name);
}

struct CwdCase {
    const char* current;
    const char* parameter;
    // For refused cases this holds the expected exception message instead of a path.
    const char* expected;  // the new directory, or the message of the refusal
    bool refused;
};

class ChangeDirectory : public ::testing::TestWithParam<CwdCase> {};

TEST_P(ChangeDirectory, FollowsTheDirectoryRule) {
    const CwdCase& c = GetParam();
    if (c.refused) {
        // Only FtpPathError is caught, so any other exception type escapes and fails the case; an
        // accepted parameter is reported by name.
        try {
            Cwd(c.current, c.parameter);
            ADD_FAILURE() << "accepted '" << c.parameter << "'";
        } catch (const FtpPathError& e) {
            EXPECT_STREQ(e.what(), c.expected) << c.parameter;
        }
    } else {
        EXPECT_EQ(Cwd(c.current, c.parameter), c.expected) << c.parameter;
    }
}

// Short aliases for the refusal messages keep the table rows on one line.
const char* const kUnc = kUncPathRefused;
const char* const kSyntax = kInvalidDirectorySyntax;
const char* const kNotRelative = kPathNotRelative;
const char* const kDots = kDotNotationRefused;

// A leading slash goes to the drive root, and ".." climbs one level and stops at "C:\". "D:\data"
// is absolute, "D:data" is refused, and a bare "D:" means its root. The current drive's "C:" or
// "C:sub" works relative to the current folder, keeping the letter case given ("c:sub"). Dot
// segments are refused unless ".." follows a name, as in "a/..", which is kept literally. Doubled
// slashes count as UNC, and a colon anywhere but after a drive letter is a syntax error.
INSTANTIATE_TEST_SUITE_P(
    FromVirtualPub, ChangeDirectory,
    ::testing::Values(
        CwdCase{"C:\\virtual\\pub\\", "sub", "C:\\virtual\\pub\\sub\\", false},
        CwdCase{"C:\\virtual\\pub\\", "sub/deeper/", "C:\\virtual\\pub\\sub\\deeper\\", false},
        CwdCase{"C:\\virtual\\pub\\", "  sub\r\n", "C:\\virtual\\pub\\sub\\", false},
        CwdCase{"C:\\virtual\\pub\\", "/other", "C:\\other\\", false},
        CwdCase{"C:\\virtual\\pub\\", "/", "C:\\", false}, CwdCase{"C:\\virtual\\pub\\", "..", "C:\\virtual\\", false},
        CwdCase{"C:\\virtual\\", "..", "C:\\", false}, CwdCase{"C:\\", "..", "C:\\", false},
        CwdCase{"C:\\virtual\\pub\\", "D:\\data", "D:\\data\\", false},
        CwdCase{"C:\\virtual\\pub\\", "D:/data/", "D:\\data\\", false},
        CwdCase{"C:\\virtual\\pub\\", "D:data", kNotRelative, true}, CwdCase{"C:\\virtual\\pub\\", "D:", "D:\\", false},
        CwdCase{"C:\\virtual\\pub\\", "C:", "C:\\virtual\\pub\\", false},
        CwdCase{"C:\\virtual\\pub\\", "C:sub", "C:\\virtual\\pub\\sub\\", false},
        CwdCase{"C:\\virtual\\pub\\", "c:sub", "c:\\virtual\\pub\\sub\\", false},
        CwdCase{"C:\\virtual\\pub\\", "./x", kDots, true}, CwdCase{"C:\\virtual\\pub\\", "../x", kDots, true},
        CwdCase{"C:\\virtual\\pub\\", "x/./y", kDots, true}, CwdCase{"C:\\virtual\\pub\\", "/../x", kDots, true},
        CwdCase{"C:\\virtual\\pub\\", "D:/../x", kDots, true},
        CwdCase{"C:\\virtual\\pub\\", "a/..", "C:\\virtual\\pub\\a\\..\\", false},
        CwdCase{"C:\\virtual\\pub\\", "//server/share", kUnc, true},
        CwdCase{"C:\\virtual\\pub\\", "//server/share/dir", kUnc, true},
        CwdCase{"C:\\virtual\\pub\\", "//", kUnc, true}, CwdCase{"C:\\virtual\\pub\\", "x:y:z", kSyntax, true},
        CwdCase{"C:\\virtual\\pub\\", "sub:x", kSyntax, true},
        CwdCase{"C:\\virtual\\pub\\", ".", "C:\\virtual\\pub\\", false},
        CwdCase{"C:\\virtual\\pub\\", "", "C:\\virtual\\pub\\", false},
        CwdCase{"C:\\virtual\\pub\\", " \t ", "C:\\virtual\\pub\\", false},
        CwdCase{"C:\\virtual\\pub\\", "/C:/dir", "C:\\dir\\", false},
        CwdCase{"C:\\virtual\\pub\\", "/D:", "D:\\", false},
        // A slash before the bare drive of the current directory names its root too, not its current folder.
        CwdCase{"C:\\virtual\\pub\\", "/C:", "C:\\", false},
        CwdCase{"C:\\virtual\\pub\\", "C:\\virtual\\pub\\", "C:\\virtual\\pub\\", false},
        // PASS hands over the home directory as the application set it.
        CwdCase{"C:\\TEMP\\", "C:\\srv\\ftp", "C:\\srv\\ftp\\", false},
        CwdCase{"C:\\TEMP\\", "\\\\nas\\ftp\\", kUnc, true}));

// Even a directory without a trailing backslash comes back unchanged when the parameter equals it.
TEST(ChangeDirectoryText, TheSameTextIsKeptAsItIs) {
    // Restoring the old directory after a refusal hands it over unchanged.
    EXPECT_EQ(ChangeDirectoryText("C:\\odd", "C:\\odd"), "C:\\odd");
    EXPECT_EQ(ChangeDirectoryText(kPub, kPub), kPub);
}

// Short inputs give plain results: "" with "sub" gives "sub\", "C" with ".." gives "\", and "C:"
// with ".." gives "C:\".
TEST(ChangeDirectoryText, ShortCurrentDirectoriesAreSafe) {
    EXPECT_EQ(ChangeDirectoryText("", "sub"), "sub\\");
    EXPECT_EQ(ChangeDirectoryText("C", ".."), "\\");
    EXPECT_EQ(ChangeDirectoryText("C:", ".."), "C:\\");
    EXPECT_EQ(ChangeDirectoryText("", ""), "");
}

// The result is a letter and colon, or for UNC the "\\server\share" prefix, or as much of that
// prefix as is present; anything else gives an empty string.
TEST(DrivePart, DriveLettersAndUncPrefixes) {
    struct Case {
        const char* path;
        const char* drive;
    };
    const Case cases[] = {
        {"C:\\x\\", "C:"},
        {"d:", "d:"},
        {"\\\\srv\\share\\dir\\", "\\\\srv\\share"},
        {"\\\\srv\\share", "\\\\srv\\share"},
        {"\\\\srv", "\\\\srv"},
        {"\\\\", "\\\\"},
        {"\\x", ""},
        {"x", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DrivePart(c.path), c.drive) << c.path;
    }
}

// A relative name is appended to the directory with no separator added ("C" with "a" gives "Ca").
// A leading slash goes to the root of the directory's drive or share. A name on another drive is
// absolute with its letter upper-cased ("d:/a.txt" gives "D:\a.txt"). Unlike CWD, ".." and UNC
// names pass through literally, and under a UNC directory "D:a.txt" is simply appended.
TEST(ResolvePathText, NamesRelativeToTheDirectory) {
    struct Case {
        const char* dir;
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"C:\\virtual\\pub\\", "a.txt", "C:\\virtual\\pub\\a.txt"},
        {"C:\\virtual\\pub\\", "sub/a.txt", "C:\\virtual\\pub\\sub\\a.txt"},
        {"C:\\virtual\\pub\\", "/a.txt", "C:\\a.txt"},
        {"C:\\virtual\\pub\\", "D:\\a.txt", "D:\\a.txt"},
        {"C:\\virtual\\pub\\", "d:/a.txt", "D:\\a.txt"},
        {"C:\\virtual\\pub\\", "/C:/x/a.txt", "C:\\x\\a.txt"},
        {"C:\\virtual\\pub\\", "C:a.txt", "C:\\virtual\\pub\\a.txt"},
        {"C:\\virtual\\pub\\", "c:a.txt", "C:\\virtual\\pub\\a.txt"},
        {"C:\\virtual\\pub\\", "../a.txt", "C:\\virtual\\pub\\..\\a.txt"},
        {"C:\\virtual\\pub\\", "", "C:\\virtual\\pub\\"},
        {"C:\\virtual\\pub\\", "//srv/share/f", "\\\\srv\\share\\f"},
        {"\\\\srv\\share\\dir\\", "/a.txt", "\\\\srv\\share\\a.txt"},
        {"\\\\srv\\share\\dir\\", "a.txt", "\\\\srv\\share\\dir\\a.txt"},
        {"\\\\srv\\share\\dir\\", "D:a.txt", "\\\\srv\\share\\dir\\D:a.txt"},
        {"", "a.txt", "a.txt"},
        {"C", "a", "Ca"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Resolve(c.dir, c.name), c.expected) << c.dir << " + " << c.name;
    }
}

// A drive-relative name on a drive other than the directory's is refused with the message "No
// current dir for 'D:'". "c:a.txt" is accepted under "C:\...", but "C:a.txt" under "c:\..." is
// refused.
TEST(ResolvePathText, DriveRelativeNameOnAnotherDriveIsRefused) {
    for (const char* name : {"D:a.txt", "d:a.txt", "D:", "D:sub/a.txt"}) {
        try {
            Resolve(kPub, name);
            ADD_FAILURE() << "accepted " << name;
        } catch (const FtpServerException& e) {
            EXPECT_STREQ(e.what(), "No current dir for 'D:'") << name;
        }
    }
    // The drive of the directory is compared exactly as stored.
    EXPECT_THROW(Resolve("c:\\virtual\\", "C:a.txt"), FtpServerException);
}

}  // namespace
}  // namespace vftp
