/*
 * Runs TSettingsStore over a temporary folder and checks the exact INI text it writes as well as
 * the values it reads back. Dialog controls are stored in vftp.ini, in the [Optionen] and
 * [language] sections, the list sections and the speed bar section. The window position and port
 * go to the file named when the store is built. Reading trims texts, matches section and key names
 * without regard to case, and keeps the current value when a key is missing or cannot be read.
 * Each save reports failure through its result and LastError. LoadDrives fills the global drive
 * table, which TearDown resets after every test.
 */
#include "config/settings_store.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "platform/drive_table.h"

#include "support/temp_folder.h"

namespace vftp {
namespace {

namespace fs = std::filesystem;

class SettingsStoreTest : public ::testing::Test {
protected:
    // The drive table is shared by the whole process, so each test must leave it empty for the
    // next one.
    void TearDown() override { Drives().Reset(); }

    void Put(const std::string& content, const std::string& name = "vftp.ini") {
        std::ofstream(home_ + "/" + name, std::ios::binary) << content;
    }
    std::string Get(const std::string& name = "vftp.ini") {
        std::ifstream in(home_ + "/" + name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool Has(const std::string& line, const std::string& name = "vftp.ini") {
        // The added newlines make only a whole line count as found, not part of a longer one.
        return ("\n" + Get(name)).find("\n" + line + "\n") != std::string::npos;
    }
    TSettingsStore Store(const std::string& iniFileName = "vftp.ini") { return TSettingsStore(home_, iniFileName); }

    test::TempFolder temp_{"vftp-settings"};
    std::string home_ = temp_.Path();
};

// A default TOptions holds the memo's design lines; this is the content expected whenever no
// usable Memo1 section is read.
const std::vector<std::string> kDesignMemo = TOptions{}.Memo1;

TEST_F(SettingsStoreTest, OptionsDialogIsWrittenWithItsKeysInOrderAndReadBack) {
    TOptions saved;
    saved.cb1 = true;
    saved.cb3 = false;
    saved.cb4 = true;
    // This text is written as "12": it is trimmed before it goes into the file.
    saved.Edit1 = "  12 ";
    saved.Edit2 = "5";
    saved.cb20 = true;
    saved.Edit3 = "Info";
    // The lines cover the quoting cases: leading or trailing spaces and quote pairs at both ends
    // are written wrapped in double quotes, and a lone quote is written bare, so every line reads
    // back exactly.
    saved.Memo1 = {"Hello", "", "  indented", "trailing  ", "\"quoted\"", "'single'", "\"", "a=b", "Grüße"};
    saved.cb6 = true;
    saved.ListBox1 = {".mp3", ".exe"};
    saved.cb201 = true;
    saved.ListBox2 = {"10.0.0.9"};
    saved.logev = true;
    ASSERT_TRUE(Store().SaveOptionsDialog(saved));

    // Every key of the dialog is written in a fixed order, unset booleans as False, each list in
    // its own section with Count and ItemN keys, and the sections separated by blank lines.
    EXPECT_EQ(Get(),
              "[Optionen]\n"
              "FormVersion=0\n"
              "cb1_Checked=True\n"
              "cb2_Checked=False\n"
              "cb3_Checked=False\n"
              "cb4_Checked=True\n"
              "cb5_Checked=False\n"
              "Edit1_Text=12\n"
              "Edit2_Text=5\n"
              "cb20_Checked=True\n"
              "Edit3_Text=Info\n"
              "cb6_Checked=True\n"
              "cb200_Checked=False\n"
              "cb201_Checked=True\n"
              "logev_Checked=True\n"
              "\n"
              "[Optionen.Memo1_Lines]\n"
              "Count=9\n"
              "Item0=Hello\n"
              "Item1=\n"
              "Item2=\"  indented\"\n"
              "Item3=\"trailing  \"\n"
              "Item4=\"\"quoted\"\"\n"
              "Item5=\"'single'\"\n"
              "Item6=\"\n"
              "Item7=a=b\n"
              "Item8=Grüße\n"
              "\n"
              "[Optionen.ListBox1_Items]\n"
              "Count=2\n"
              "Item0=.mp3\n"
              "Item1=.exe\n"
              "\n"
              "[Optionen.ListBox2_Items]\n"
              "Count=1\n"
              "Item0=10.0.0.9\n");

    TOptions loaded;
    Store().LoadOptionsDialog(loaded);
    EXPECT_TRUE(loaded.cb1);
    EXPECT_FALSE(loaded.cb2);
    EXPECT_FALSE(loaded.cb3);
    EXPECT_TRUE(loaded.cb4);
    EXPECT_FALSE(loaded.cb5);
    EXPECT_EQ(loaded.Edit1, "12");
    EXPECT_EQ(loaded.Edit2, "5");
    EXPECT_TRUE(loaded.cb20);
    EXPECT_EQ(loaded.Edit3, "Info");
    EXPECT_EQ(loaded.Memo1, saved.Memo1);  // lines come back untrimmed, quotes and all
    EXPECT_TRUE(loaded.cb6);
    EXPECT_EQ(loaded.ListBox1, saved.ListBox1);
    EXPECT_FALSE(loaded.cb200);
    EXPECT_TRUE(loaded.cb201);
    EXPECT_EQ(loaded.ListBox2, saved.ListBox2);
    EXPECT_TRUE(loaded.logev);
}

TEST_F(SettingsStoreTest, BooleansReadIgnoringCaseAndOtherTextLeavesTheValue) {
    const struct {
        const char* text;
        bool fromFalse, fromTrue;
    } cases[] = {
        {"True", true, true},    {"true", true, true},    {"TRUE", true, true},
        {"False", false, false}, {"fAlSe", false, false}, {"junk", false, true},
        {"1", false, true},      {"", false, true},       {"\"True\"", true, true},
    };
    // Each text is loaded once over false and once over true, so the cases show which texts set a
    // value and which leave it as it was.
    for (const auto& c : cases) {
        Put(std::string("[Optionen]\ncb1_Checked=") + c.text + "\n");
        TOptions options;
        options.cb1 = false;
        Store().LoadOptionsDialog(options);
        EXPECT_EQ(options.cb1, c.fromFalse) << c.text;
        options.cb1 = true;
        Store().LoadOptionsDialog(options);
        EXPECT_EQ(options.cb1, c.fromTrue) << c.text;
    }
}

TEST_F(SettingsStoreTest, TextsAreTrimmedWhenReadAndMissingKeysKeepTheTrimmedValue) {
    // The section and key names are in lower case here, and the file has no Edit1 key.
    Put("[optionen]\nedit2_text=   7  \nEdit3_Text=\n");
    TOptions options;
    options.Edit1 = "  3 ";
    Store().LoadOptionsDialog(options);
    EXPECT_EQ(options.Edit1, "3");  // no key: its own value, trimmed
    EXPECT_EQ(options.Edit2, "7");  // names ignore case
    EXPECT_EQ(options.Edit3, "");   // present but empty
}

TEST_F(SettingsStoreTest, EmptiedListsEraseTheirSectionsAndComeBackWithTheDesignContent) {
    TOptions options;
    options.ListBox1 = {".mp3", ".exe"};
    options.Memo1 = {"Custom"};
    ASSERT_TRUE(Store().SaveOptionsDialog(options));
    ASSERT_TRUE(Has("[Optionen.ListBox1_Items]"));

    options.ListBox1.clear();
    options.Memo1.clear();
    // A list that has become empty takes its section out of the file instead of writing Count=0.
    ASSERT_TRUE(Store().SaveOptionsDialog(options));
    EXPECT_EQ(Get().find("ListBox1_Items"), std::string::npos);
    EXPECT_EQ(Get().find("Memo1_Lines"), std::string::npos);

    TOptions restarted;
    Store().LoadOptionsDialog(restarted);
    EXPECT_TRUE(restarted.ListBox1.empty());
    // With its section gone, Memo1 comes back with its design lines, so an empty memo does not
    // survive a restart; ListBox1 has no design lines and comes back empty.
    EXPECT_EQ(restarted.Memo1, kDesignMemo);
}

TEST_F(SettingsStoreTest, TextListCountDecidesWhatIsLoaded) {
    const struct {
        const char* section;
        std::vector<std::string> expected;
    } cases[] = {
        {"", kDesignMemo},                      // no section
        {"Item0=x\n", kDesignMemo},             // no Count
        {"Count=abc\nItem0=x\n", kDesignMemo},  // Count no integer
        {"Count=0\nItem0=x\n", kDesignMemo},
        {"Count=-2\nItem0=x\n", kDesignMemo},
        {"Count=3\nItem0=a\nItem2=c\n", {"a", "", "c"}},       // a missing item is an empty line
        {"count=2\nitem1=b\nItem0=a\nItem5=z\n", {"a", "b"}},  // only Count items, in index order
        {"Count=2000000000\nItem0=a\n", {"a", ""}},            // a damaged count stays bounded
    };
    // Each case replaces the whole file, so no section from the previous case takes part.
    for (const auto& c : cases) {
        Put(std::string("[Optionen.Memo1_Lines]\n") + c.section);
        TOptions options;
        Store().LoadOptionsDialog(options);
        EXPECT_EQ(options.Memo1, c.expected) << c.section;
    }
}

TEST_F(SettingsStoreTest, NegativeFormVersionAppliesNothing) {
    // A negative FormVersion makes the load skip the [Optionen] section and the list sections
    // alike.
    Put("[Optionen]\nFormVersion=-1\ncb1_Checked=True\nEdit1_Text=9\n"
        "[Optionen.ListBox1_Items]\nCount=1\nItem0=.exe\n");
    TOptions options;
    Store().LoadOptionsDialog(options);
    EXPECT_FALSE(options.cb1);
    // Edit1 keeps the "0" of a fresh TOptions.
    EXPECT_EQ(options.Edit1, "0");
    EXPECT_TRUE(options.ListBox1.empty());
}

TEST_F(SettingsStoreTest, UserDialogSharesTheOptionsSection) {
    TOptions options;
    options.cb4 = true;
    ASSERT_TRUE(Store().SaveOptionsDialog(options));
    options.CheckBox1 = true;
    // Saving the user dialog adds its own key to [Optionen] and keeps the keys written by the
    // options dialog.
    ASSERT_TRUE(Store().SaveUserDialog(options));
    EXPECT_TRUE(Has("CheckBox1_Checked=True"));
    EXPECT_TRUE(Has("cb4_Checked=True"));

    TOptions loaded;
    Store().LoadUserDialog(loaded);
    EXPECT_TRUE(loaded.CheckBox1);
    EXPECT_FALSE(loaded.cb4);  // the user dialog's store reads only its own keys
}

TEST_F(SettingsStoreTest, LanguageDialogKeepsItsPlacementAndRadioButtons) {
    // Besides the radio buttons, the section holds the window placement: flags, show command,
    // pixels per inch and two groups of four coordinates.
    Put("[language]\n"
        "FormVersion=0\n"
        "Flags=2\n"
        "ShowCmd=3\n"
        "PixelsPerInch=120\n"
        "MinMaxPos=-1,-1,-8,-8\n"
        "NormPos=10,20,300,400\n"
        "Visible=1\n"
        "RadioButton1_Checked=False\n"
        "RadioButton2_Checked=True\n");
    TSettingsStore store = Store();
    TOptions options;
    store.LoadLanguageDialog(options);
    EXPECT_FALSE(options.RadioButton1);
    EXPECT_TRUE(options.RadioButton2);
    // The placement is kept by the store object that read it, and a save through the same store
    // writes it back.
    const TFormPlacement& placement = store.LanguagePlacement();
    EXPECT_EQ(placement.Flags, 2);
    EXPECT_EQ(placement.ShowCmd, 3);
    EXPECT_EQ(placement.PixelsPerInch, 120);
    EXPECT_EQ(placement.MinMaxPos, (std::array<int, 4>{-1, -1, -8, -8}));
    EXPECT_EQ(placement.NormPos, (std::array<int, 4>{10, 20, 300, 400}));

    // Written back unchanged by a run without windows; a close saves "Visible" as 0.
    ASSERT_TRUE(store.SaveLanguageDialog(options));
    EXPECT_EQ(Get(),
              "[language]\n"
              "FormVersion=0\n"
              "Flags=2\n"
              "ShowCmd=3\n"
              "PixelsPerInch=120\n"
              "MinMaxPos=-1,-1,-8,-8\n"
              "NormPos=10,20,300,400\n"
              "Visible=0\n"
              "RadioButton1_Checked=False\n"
              "RadioButton2_Checked=True\n");
}

TEST_F(SettingsStoreTest, LanguageRadioButtonsExcludeEachOther) {
    Put("[language]\nRadioButton2_Checked=True\n");
    // Reading RadioButton2 as True clears RadioButton1, even though RadioButton1 is checked by
    // design.
    TOptions options;  // RadioButton1 checked by design
    Store().LoadLanguageDialog(options);
    EXPECT_FALSE(options.RadioButton1);
    EXPECT_TRUE(options.RadioButton2);

    // An unreadable boolean keeps RadioButton1's design value, and unreadable placement entries
    // keep the TFormPlacement defaults.
    Put("[language]\nRadioButton1_Checked=junk\nNormPos=1,2,3\nFlags=x\n");
    TSettingsStore store = Store();
    TOptions fresh;
    store.LoadLanguageDialog(fresh);
    EXPECT_TRUE(fresh.RadioButton1);
    EXPECT_EQ(store.LanguagePlacement().NormPos, TFormPlacement{}.NormPos);  // three numbers do not parse
    EXPECT_EQ(store.LanguagePlacement().Flags, TFormPlacement{}.Flags);
}

TEST_F(SettingsStoreTest, MainWindowStoreKeepsTheSpeedBarLayout) {
    // Each button entry ends in two numbers, the left position and a third value. The name is
    // everything before them, commas included, so "Odd,name" parses while "Broken,x,3" does not.
    const std::string bar =
        "[Menu\\TFtpServerForm\\SpeedBar1]\n"
        "Position=1\n"
        "Width=29\n"
        "Version=0\n"
        "PixelsPerInch=96\n"
        "BtnWidth=24\n"
        "BtnHeight=23\n"
        "Button1=SpeedItem3,4,3\n"
        "Button2=Odd,name,40,3\n"
        "Button3=Broken,x,3\n"
        "Count=3\n";
    Put(bar);
    TSettingsStore store = Store();
    ASSERT_TRUE(store.RewriteMainWindowStore());
    // The rewrite leaves the speed bar section as it was and appends a [Menu] section holding
    // FormVersion=0.
    EXPECT_EQ(Get(), bar + "\n[Menu]\nFormVersion=0\n");

    const auto layout = store.LoadSpeedBarLayout();
    ASSERT_TRUE(layout.has_value());
    EXPECT_EQ(layout->Width, 29);
    ASSERT_EQ(layout->Buttons.size(), 2u);  // the broken one is left out
    EXPECT_EQ(layout->Buttons[0].Name, "SpeedItem3");
    EXPECT_EQ(layout->Buttons[1].Name, "Odd,name");
    EXPECT_EQ(layout->Buttons[1].Left, 40);

    TSpeedBarLayout mine;
    mine.Buttons = {{"SpeedItem1", 28, 3}};
    // Saving a layout of its own replaces the stored buttons; because this layout has no width,
    // none is read back.
    ASSERT_TRUE(store.SaveMainWindowStore(mine));
    const auto reread = store.LoadSpeedBarLayout();
    ASSERT_TRUE(reread.has_value());
    EXPECT_FALSE(reread->Width.has_value());
    ASSERT_EQ(reread->Buttons.size(), 1u);
    EXPECT_EQ(reread->Buttons[0].Name, "SpeedItem1");
    EXPECT_EQ(reread->Buttons[0].Left, 28);
    EXPECT_FALSE(Has("Button2=Odd,name,40,3"));
}

TEST_F(SettingsStoreTest, ReadOnlySettingsFileGivesTheWriteError) {
    Put("[Optionen]\ncb1_Checked=False\n");
    Put("[Window]\nTop=1\n", "a.ini");
    // Both files are made read-only, so saves to vftp.ini and to a.ini both fail.
    ASSERT_EQ(::chmod((home_ + "/vftp.ini").c_str(), 0444), 0);
    ASSERT_EQ(::chmod((home_ + "/a.ini").c_str(), 0444), 0);
    TSettingsStore store = Store("a.ini");
    TOptions options;
    options.cb1 = true;

    const struct {
        const char* what;
        std::function<bool()> save;
        const char* file;
    } cases[] = {
        {"options", [&] { return store.SaveOptionsDialog(options); }, "vftp.ini"},
        {"user", [&] { return store.SaveUserDialog(options); }, "vftp.ini"},
        {"language", [&] { return store.SaveLanguageDialog(options); }, "vftp.ini"},
        {"menu", [&] { return store.RewriteMainWindowStore(); }, "vftp.ini"},
        {"window", [&] { return store.WriteWindow({}); }, "a.ini"},
        {"port", [&] { return store.WritePort("21"); }, "a.ini"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(c.save()) << c.what;
        // The message names the exact file that could not be written, so each case also shows
        // which file its save goes to.
        EXPECT_EQ(store.LastError(), "In " + home_ + "/" + c.file + " kann nicht geschrieben werden") << c.what;
    }
    // The failed saves leave vftp.ini with the content it had.
    EXPECT_EQ(Get(), "[Optionen]\ncb1_Checked=False\n");
}

TEST_F(SettingsStoreTest, WindowAndDataLiveInTheExecutablesFile) {
    TSettingsStore store = Store("a.ini");
    // The values are Top, Left, Width, Height and RunMinimized, in that order, as the later checks
    // on the fields show.
    const TWindowSettings defaults{5, -650, 650, 361, 0};
    const TWindowSettings missing = store.ReadWindow(defaults);
    EXPECT_EQ(missing.Top, 5);
    EXPECT_EQ(missing.Left, -650);
    // Without a [Data] section the port reads as "21".
    EXPECT_EQ(store.ReadPort(), "21");

    ASSERT_TRUE(store.WriteWindow({10, 20, 400, 300, 1}));
    ASSERT_TRUE(store.WritePort("2121"));
    ASSERT_TRUE(store.SaveOptionsDialog(TOptions{}));
    // The window goes to [Window] and the port to [Data] in the store's own file, which holds
    // nothing of the options dialog.
    EXPECT_EQ(Get("a.ini"), "[Window]\nTop=10\nLeft=20\nWidth=400\nHeight=300\nRunMinimized=1\n\n[Data]\nPort=2121\n");
    EXPECT_TRUE(Has("[Optionen]"));  // the stored control values stay in vftp.ini

    const TWindowSettings read = store.ReadWindow(defaults);
    EXPECT_EQ(read.Top, 10);
    EXPECT_EQ(read.Left, 20);
    EXPECT_EQ(read.Width, 400);
    EXPECT_EQ(read.Height, 300);
    EXPECT_EQ(read.RunMinimized, 1);
    EXPECT_EQ(store.ReadPort(), "2121");

    // A value that is not a number falls back to its default, a number with spaces around it is
    // trimmed and read, and the port is kept as text once trimmed.
    Put("[Window]\nTop=abc\nWidth= 320 \n[Data]\nPort= ftp \n", "a.ini");
    const TWindowSettings odd = store.ReadWindow(defaults);
    EXPECT_EQ(odd.Top, 5);
    EXPECT_EQ(odd.Width, 320);
    EXPECT_EQ(store.ReadPort(), "ftp");  // a text, kept as it is
}

TEST_F(SettingsStoreTest, DateFormatsDefaultAndOverride) {
    TSettingsStore store = Store();
    // Without a [Data] section the short date is "dd.mm.yyyy" and the long time is "hh:nn:ss".
    EXPECT_EQ(store.ReadDateFormats().ShortDate, "dd.mm.yyyy");
    EXPECT_EQ(store.ReadDateFormats().LongTime, "hh:nn:ss");
    Put("[Data]\nDateFormat=m/d/yyyy\nTimeFormat=\n");
    EXPECT_EQ(store.ReadDateFormats().ShortDate, "m/d/yyyy");
    EXPECT_EQ(store.ReadDateFormats().LongTime, "hh:nn:ss");  // empty: the default
}

TEST_F(SettingsStoreTest, DrivesAreAppliedAndBadLinesReturned) {
    // A key must be a single drive letter, with or without a colon and in either case, and its
    // folder must be an absolute path. C cannot be mapped elsewhere, and an empty value is
    // refused.
    Put("[Drives]\nD=/srv/d\ne:=/srv/e/\nC=/other\nF=relative\nXY=/x\nG=\n");
    const std::vector<std::string> refused = Store().LoadDrives();
    // Refused lines come back as key=value in file order, so the caller can report them as
    // written.
    EXPECT_EQ(refused, (std::vector<std::string>{"C=/other", "F=relative", "XY=/x", "G="}));
    EXPECT_EQ(Drives().DriveFolder('D'), "/srv/d");
    // The trailing slash of "/srv/e/" is dropped, and C still maps to "/" after its line was
    // refused.
    EXPECT_EQ(Drives().DriveFolder('E'), "/srv/e");
    EXPECT_EQ(Drives().DriveFolder('C'), "/");
    EXPECT_FALSE(Drives().DriveFolder('F').has_value());
}

}  // namespace
}  // namespace vftp
