/*
 * Unit tests for IniFile and IniEdit, run against real files in a fresh temporary folder for each
 * test. Each test writes raw bytes with Put, builds an IniFile from a bare name and the folder,
 * then checks reads against expected values and checks writes against the exact bytes that Get
 * reads back. The cases cover lookup rules (case, trimming, quotes, repeated names), integer
 * parsing, in-place editing that keeps each file's line ends, refused writes that must leave the
 * disk untouched, and IniEdit batches whose committed bytes must equal those left by separate
 * calls.
 */
#include "platform/ini_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/temp_folder.h"

namespace vftp {
namespace {

namespace fs = std::filesystem;

class IniFileTest : public ::testing::Test {
protected:
    // Writes in binary mode so CR LF and a missing final line end reach the file unchanged; the
    // temporary stream flushes and closes at the end of the statement.
    void Put(const std::string& name, const std::string& content) {
        std::ofstream(home_ + "/" + name, std::ios::binary) << content;
    }
    // Reads the whole file in binary mode so comparisons see every byte, including each CR.
    std::string Get(const std::string& name) {
        std::ifstream in(home_ + "/" + name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Collects plain file names; the only caller compares against a single name, so the order of
    // the directory iteration does not matter.
    std::vector<std::string> Files() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(home_)) names.push_back(entry.path().filename());
        return names;
    }

    test::TempFolder temp_{"vftp-ini"};
    // Members initialise in declaration order, so temp_ must stay declared before home_, which
    // takes its path.
    std::string home_ = temp_.Path();
};

// Each line exercises one parsing rule: a comment, a padded key and value, double and single
// quotes, an unclosed quote, an empty value, a second spelling of Top, a value holding '=', a line
// without '=', and a later section whose name differs only in case.
const char* const kSample =
    "; settings\n"
    "[Window]\n"
    "Top=10\n"
    "  Left =  20  \n"
    "Caption=\"  quoted  \"\n"
    "Single='x'\n"
    "Half=\"open\n"
    "Empty=\n"
    "top=99\n"
    "\n"
    "[Data]\n"
    "Port=2121\n"
    "Eq=a=b\n"
    "junk line without equals\n"
    "[window]\n"
    "Late=1\n";

TEST_F(IniFileTest, ReadsValuesAsThePrivateProfileFunctionsDo) {
    Put("vftp.ini", kSample);
    const IniFile ini("vftp.ini", home_);
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"Window", "Top", "10"},
        {"WINDOW", "top", "10"},       // first key wins, names ignore case
        {"window", "LEFT", "20"},      // key and value trimmed
        {" Window ", " Left ", "20"},  // names looked up trimmed
        {"Window", "Caption", "  quoted  "},
        {"Window", "Single", "x"},
        {"Window", "Half", "\"open"},  // unmatched quote stays
        {"Window", "Empty", ""},       // present but empty: not the default
        {"Window", "Late", "dflt"},    // a later section of the same name is not searched
        {"Data", "Port", "2121"},
        {"Data", "Eq", "a=b"},
        {"Data", "junk line without equals", "dflt"},
        {"Data", "Top", "dflt"},  // keys belong to their own section
        {"Nothing", "Top", "dflt"},
    };
    // The section and key are streamed into the failure message so a failing row can be told
    // apart.
    for (const auto& c : cases) {
        EXPECT_EQ(ini.ReadString(c.section, c.key, "dflt"), c.expected) << c.section << "/" << c.key;
    }
    // The default is trimmed as well: "trail  " comes back as "trail".
    EXPECT_EQ(ini.ReadString("Nothing", "x", "trail  "), "trail");
}

// With no file on disk, each read returns the caller's default and the section queries report
// nothing.
TEST_F(IniFileTest, MissingFileGivesDefaults) {
    const IniFile ini("vftp.ini", home_);
    EXPECT_EQ(ini.ReadString("Data", "Port", "21"), "21");
    EXPECT_EQ(ini.ReadInteger("Window", "Top", -7), -7);
    EXPECT_FALSE(ini.SectionExists("Data"));
    EXPECT_TRUE(ini.ReadSection("Data").empty());
}

TEST_F(IniFileTest, ReadIntegerFallsBackWhenTheTextIsNoInteger) {
    const std::pair<const char*, int> cases[] = {
        {"12", 12}, {" -5 ", -5}, {"+3", 3},   {"0", 0},    {"2147483647", 2147483647}, {"abc", 42},
        {"", 42},   {"12x", 42},  {"1 2", 42}, {"+-3", 42}, {"99999999999", 42},        {"-", 42},
    };
    std::string content = "[S]\n";
    // Each text gets its own key (k0, k1, ...) so one file holds the whole table; 99999999999 does
    // not fit 32 bits and falls back to 42 just as non-numeric text does, while 2147483647 is
    // still accepted.
    for (std::size_t i = 0; i < std::size(cases); ++i) content += "k" + std::to_string(i) + "=" + cases[i].first + "\n";
    Put("n.ini", content);
    const IniFile ini("n.ini", home_);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(ini.ReadInteger("S", "k" + std::to_string(i), 42), cases[i].second) << cases[i].first;
    }
}

TEST_F(IniFileTest, WriteKeepsEverythingElseAndTheFirstSpelling) {
    Put("vftp.ini", kSample);
    IniFile ini("vftp.ini", home_);
    ASSERT_TRUE(ini.WriteString("WINDOW", "TOP", "11"));      // replaced in place, spelt as in the file
    ASSERT_TRUE(ini.WriteString("window", "Width", "300"));   // new key after the section's last line
    ASSERT_TRUE(ini.WriteInteger("Menu", "FormVersion", 0));  // new section at the end
    // Top is replaced, but top=99 stays; Width lands after top=99 and before the blank line; the
    // later [window] section is untouched; and a blank line is put before the new [Menu].
    EXPECT_EQ(Get("vftp.ini"),
              "; settings\n"
              "[Window]\n"
              "Top=11\n"
              "  Left =  20  \n"
              "Caption=\"  quoted  \"\n"
              "Single='x'\n"
              "Half=\"open\n"
              "Empty=\n"
              "top=99\n"
              "Width=300\n"
              "\n"
              "[Data]\n"
              "Port=2121\n"
              "Eq=a=b\n"
              "junk line without equals\n"
              "[window]\n"
              "Late=1\n"
              "\n"
              "[Menu]\n"
              "FormVersion=0\n");
    // A read through the same object, with other casing, sees its own write.
    EXPECT_EQ(ini.ReadInteger("window", "top", 0), 11);
    EXPECT_EQ(Files(), std::vector<std::string>{"vftp.ini"});  // no temporary file left behind
}

// A file that does not exist yet is created with LF line ends, and the value is stored with its
// spaces even though a read trims them.
TEST_F(IniFileTest, NewFileIsCreatedWithLf) {
    IniFile ini("new.ini", home_);
    ASSERT_TRUE(ini.WriteString("Data", "Port", "21"));
    ASSERT_TRUE(ini.WriteString("Data", "Host", " spaced "));
    EXPECT_EQ(Get("new.ini"), "[Data]\nPort=21\nHost= spaced \n");
    EXPECT_EQ(ini.ReadString("Data", "Host", ""), "spaced");
}

TEST_F(IniFileTest, CrLfFileIsReadAndWrittenWithCrLf) {
    Put("w.ini", "[A]\r\nx=1\r\n\r\n[B]\r\ny=2");
    IniFile ini("w.ini", home_);
    EXPECT_EQ(ini.ReadString("A", "x", ""), "1");
    EXPECT_EQ(ini.ReadString("B", "y", ""), "2");
    ASSERT_TRUE(ini.WriteString("A", "z", "3"));
    // Line ends follow the existing file: z=3 gets CR LF, and the last line, which had none, gains
    // one when rewritten.
    EXPECT_EQ(Get("w.ini"), "[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\ny=2\r\n");
}

TEST_F(IniFileTest, EraseSectionRemovesOnlyThatSection) {
    Put("e.ini",
        "[Optionen]\ncb1_Checked=True\n\n[Optionen.Memo1_Lines]\nCount=2\nItem0=a\nItem1=b\n\n[language]\nx=1\n");
    IniFile ini("e.ini", home_);
    // Section names match without case, and a dotted name is a whole name of its own: [Optionen]
    // survives, and one blank line goes along with the erased section.
    ASSERT_TRUE(ini.EraseSection("optionen.memo1_lines"));
    EXPECT_EQ(Get("e.ini"), "[Optionen]\ncb1_Checked=True\n\n[language]\nx=1\n");
    EXPECT_FALSE(ini.SectionExists("Optionen.Memo1_Lines"));
    // Erasing an absent section counts as success and changes no bytes.
    EXPECT_TRUE(ini.EraseSection("absent"));
    EXPECT_EQ(Get("e.ini"), "[Optionen]\ncb1_Checked=True\n\n[language]\nx=1\n");
    // Only the key line goes; the header and the blank line after it stay.
    ASSERT_TRUE(ini.DeleteKey("OPTIONEN", "CB1_CHECKED"));
    EXPECT_EQ(Get("e.ini"), "[Optionen]\n\n[language]\nx=1\n");
}

TEST_F(IniFileTest, ReadSectionListsKeysInFileOrder) {
    Put("d.ini", "[Drives]\nD=/srv/d\n; comment\nE = \"/srv/e\"\nd=/dup\n[Other]\nF=/x\n");
    const IniFile ini("d.ini", home_);
    // Each key is listed once, in file order: d=/dup repeats D when case is ignored and is
    // skipped, the comment is not a key, and values come back trimmed and unquoted.
    EXPECT_EQ(ini.ReadSection("drives"), (std::vector<std::string>{"D", "E"}));
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(ini.ReadSectionValues("DRIVES"), (Pairs{{"D", "/srv/d"}, {"E", "/srv/e"}}));
    // ValueExists ignores case, but looks only inside the named section.
    EXPECT_TRUE(ini.ValueExists("drives", "e"));
    EXPECT_FALSE(ini.ValueExists("drives", "F"));
}

TEST_F(IniFileTest, WritesThatCannotSucceedReturnFalseAndKeepTheFile) {
    Put("ro.ini", "[A]\nx=1\n");
    ::chmod((home_ + "/ro.ini").c_str(), 0444);
    IniFile readOnly("ro.ini", home_);
    // A read-only file makes both writing and erasing return false, and the bytes stay as they
    // were.
    EXPECT_FALSE(readOnly.WriteString("A", "x", "2"));
    EXPECT_FALSE(readOnly.EraseSection("A"));
    EXPECT_EQ(Get("ro.ini"), "[A]\nx=1\n");

    // The folder does not exist, so the file cannot be created.
    IniFile noFolder("x.ini", home_ + "/missing");
    EXPECT_FALSE(noFolder.WriteString("A", "x", "1"));

    // Texts that would be read back as other lines are refused.
    IniFile ini("v.ini", home_);
    EXPECT_FALSE(ini.WriteString("A", "x", "1\n[B]\ny=2"));
    EXPECT_FALSE(ini.WriteString("A", "k=v", "1"));
    EXPECT_FALSE(ini.WriteString("A]", "x", "1"));
    EXPECT_FALSE(ini.WriteString("A", "", "1"));
    // None of the refused writes created the file.
    EXPECT_FALSE(fs::exists(home_ + "/v.ini"));
}

// The same changes as one edit and as separate calls; the edit must leave the same bytes.
TEST_F(IniFileTest, EditLeavesWhatSeparateCallsLeave) {
    // A generic lambda, so the same sequence runs on IniFile and on IniEdit; return values are
    // ignored because only the final bytes are compared.
    const auto changes = [](auto& ini) {
        ini.EraseSection("A");
        ini.WriteString("b", "y", "3");
        ini.WriteString("New", "k", " v ");
        ini.DeleteKey("B", "z");
        ini.WriteInteger("A", "x", 7);
        ini.EraseSection("absent");
    };
    const char* const starts[] = {
        "",                                     // no file yet
        "; c\n[A]\nx=1\n\n[B]\ny=2\nz=0\n",     // LF
        "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\nz=0",  // CR LF, no final line end
        "[A]\nx=1\n[B]\r\r\ny=2\r\r\nz=0\n",    // stray CRs, which a reread takes apart
    };
    for (const char* start : starts) {
        // For the empty start nothing is written, so both objects begin without a file.
        if (*start != '\0') {
            Put("single.ini", start);
            Put("edit.ini", start);
        }
        IniFile single("single.ini", home_);
        changes(single);
        // The edit's changes reach the disk only at Commit, so the comparison runs after it.
        IniEdit edit(IniFile("edit.ini", home_));
        changes(edit);
        ASSERT_TRUE(edit.Commit());
        EXPECT_EQ(Get("edit.ini"), Get("single.ini")) << start;
        // Both files are removed so the next start, including the empty one, begins without
        // leftovers.
        fs::remove(home_ + "/single.ini");
        fs::remove(home_ + "/edit.ini");
    }
}

TEST_F(IniFileTest, EditWritesOnlyOnCommitAndOnlyWhatChanged) {
    Put("e.ini", "[A]\nx=1\n");
    IniEdit edit(IniFile("e.ini", home_));
    ASSERT_TRUE(edit.WriteString("A", "x", "2"));
    // Before Commit the file still holds its old bytes.
    EXPECT_EQ(Get("e.ini"), "[A]\nx=1\n");
    // A refused write changes nothing; what came before it is still written.
    EXPECT_FALSE(edit.WriteString("A", "y", "1\n[B]"));
    ASSERT_TRUE(edit.Commit());
    EXPECT_EQ(Get("e.ini"), "[A]\nx=2\n");

    // Removing what is not there writes nothing: no file appears.
    IniEdit nothing(IniFile("none.ini", home_));
    // Removing what is absent succeeds, and with nothing changed Commit creates no file.
    EXPECT_TRUE(nothing.EraseSection("A"));
    EXPECT_TRUE(nothing.DeleteKey("A", "x"));
    EXPECT_TRUE(nothing.Commit());
    EXPECT_FALSE(fs::exists(home_ + "/none.ini"));

    ::chmod((home_ + "/e.ini").c_str(), 0444);
    IniEdit readOnly(IniFile("e.ini", home_));
    // The edit accepts the write; only Commit meets the read-only file, fails, and leaves the
    // bytes unchanged.
    ASSERT_TRUE(readOnly.WriteString("A", "x", "3"));
    EXPECT_FALSE(readOnly.Commit());
    EXPECT_EQ(Get("e.ini"), "[A]\nx=2\n");
}

TEST_F(IniFileTest, BareNamesLiveInTheHomeFolderOtherNamesAsGiven) {
    // A bare name is joined to the home folder, with or without a trailing slash there.
    EXPECT_EQ(IniFile("vftp.ini", home_).FileName(), home_ + "/vftp.ini");
    EXPECT_EQ(IniFile("vftp.ini", home_ + "/").FileName(), home_ + "/vftp.ini");
    const std::string elsewhere = home_ + "/sub.ini";
    // A full path ignores the home folder, here one that does not exist.
    IniFile ini(elsewhere, "/nonexistent");
    EXPECT_EQ(ini.FileName(), elsewhere);
    ASSERT_TRUE(ini.WriteString("A", "x", "1"));
    EXPECT_EQ(Get("sub.ini"), "[A]\nx=1\n");
}

TEST_F(IniFileTest, WriteThroughSymlinkKeepsTheLink) {
    Put("real.ini", "[A]\nx=1\n");
    fs::create_symlink(home_ + "/real.ini", home_ + "/link.ini");
    IniFile ini("link.ini", home_);
    // The new content lands in real.ini, and link.ini stays a symlink instead of becoming a
    // regular file.
    ASSERT_TRUE(ini.WriteString("A", "x", "2"));
    EXPECT_TRUE(fs::is_symlink(home_ + "/link.ini"));
    EXPECT_EQ(Get("real.ini"), "[A]\nx=2\n");
}

}  // namespace
}  // namespace vftp
