// The options dialog over a real application in a temporary home folder: the text rules of its fields and
// buttons, its controls editing the option model live, its two reset buttons, "Ok" and Esc, and the stored
// values it loads when shown and saves when closed.
#include "ui/options_dialog.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ftp/ftp_text.h"
#include "ui/ftp_server_form.h"
#include "ui/options_rules.h"
#include "unit/app/app_fixture.h"

namespace vftp {
namespace {

// The dialog shows these two messages through InformationBox when it refuses an address. The tests
// compare them word for word, so any change to the dialog's wording must be made here as well.
const std::string kBadAddress = "Falsches IP Format. Geben Sie die zu sperrende Ip wie folgt ein: xxx.xxx.xxx.xxx";
const std::string kAlreadyBlocked = "Diese IP Nummer ist bereits gesperrt.";

// --- Text rules ------------------------------------------------------------------------------------------

TEST(OptionsRules, ForbiddenTypeIsTheExtensionFromTheLastDot) {
    struct Case {
        const char* typed;
        const char* extension;
    };
    // The last dot decides: "a.tar.gz" gives ".gz" and "." alone is its own extension. A backslash
    // or colon after the last dot, as in "x.y\\z" or "a.b:c", leaves no extension, while
    // "c:\\dir.d\\f.exe" still gives ".exe".
    const Case cases[] = {
        {"*.mp3", ".mp3"}, {"a.tar.gz", ".gz"}, {"mp3", ""},   {"", ""},
        {".", "."},        {"x.y\\z", ""},      {"a.b:c", ""}, {"c:\\dir.d\\f.exe", ".exe"},
    };
    // Streaming c.typed puts the failing input into the failure message.
    for (const Case& c : cases) EXPECT_EQ(FileExtensionOf(c.typed), c.extension) << c.typed;
}

// Only the extension is stored, so "*.mp3" and "song.mp3" both become ".mp3" and the second of
// them is refused as a duplicate.
TEST(OptionsRules, AddingTypesKeepsOneLinePerExactExtension) {
    std::vector<std::string> list;
    EXPECT_TRUE(AddForbiddenType(list, "*.mp3"));
    EXPECT_FALSE(AddForbiddenType(list, "*.mp3"));
    EXPECT_FALSE(AddForbiddenType(list, "song.mp3"));
    EXPECT_TRUE(AddForbiddenType(list, ".MP3"));  // letter case counts
    EXPECT_FALSE(AddForbiddenType(list, "mp3"));  // no extension
    EXPECT_FALSE(AddForbiddenType(list, ""));
    // A refused add leaves the list untouched, and accepted lines keep the order they were added
    // in.
    EXPECT_EQ(list, (std::vector<std::string>{".mp3", ".MP3"}));
}

TEST(OptionsRules, BlockedAddressNeedsThreeDotsAndIsNotListedTwice) {
    struct Case {
        const char* typed;
        TAddressVerdict verdict;
    };
    const Case cases[] = {
        {"", TAddressVerdict::Empty},
        {"10.0.0", TAddressVerdict::BadFormat},
        {"localhost", TAddressVerdict::BadFormat},
        {"10.0.0.1", TAddressVerdict::AlreadyBlocked},
        {"10.0.0.1 ", TAddressVerdict::AlreadyBlocked},
        {" 10.0.0.1", TAddressVerdict::AlreadyBlocked},
        {"a.b.c.d", TAddressVerdict::Added},
        {"10.0.0.10", TAddressVerdict::Added},
        {" 10.0.0.5 ", TAddressVerdict::Added},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh list, so every verdict is judged against the same single entry.
        std::vector<std::string> list = {" 10.0.0.1"};
        EXPECT_EQ(AddBlockedAddress(list, c.typed), c.verdict) << '"' << c.typed << '"';
        const bool added = c.verdict == TAddressVerdict::Added;
        // An ASSERT here stops the case before list.back() is read from a list that did not grow.
        ASSERT_EQ(list.size(), added ? 2u : 1u) << c.typed;
        // Stored trimmed, so the admission's whole-text comparison can match it.
        if (added) {
            EXPECT_EQ(list.back(), TrimBlanksAndControls(c.typed));
        }
    }
}

// The limit is 30: 30 'x' pass and 31 fail. Thirty "ä" are 60 UTF-8 bytes but still pass, and one
// more character tips them over.
TEST(OptionsRules, FieldLimitCountsCharactersNotBytes) {
    EXPECT_FALSE(ExceedsFieldLimit(std::string(30, 'x')));
    EXPECT_TRUE(ExceedsFieldLimit(std::string(31, 'x')));
    std::string umlauts;
    for (int i = 0; i < 30; ++i) umlauts += "ä";
    EXPECT_FALSE(ExceedsFieldLimit(umlauts));
    EXPECT_TRUE(ExceedsFieldLimit(umlauts + "a"));
}

// Indices outside 0..size-1, here -1 and 2 on a two-line list, return false and change nothing.
TEST(OptionsRules, RemoveLineOnlyRemovesAnExistingLine) {
    std::vector<std::string> list = {"a", "b"};
    EXPECT_FALSE(RemoveLine(list, -1));
    EXPECT_FALSE(RemoveLine(list, 2));
    EXPECT_TRUE(RemoveLine(list, 0));
    EXPECT_EQ(list, std::vector<std::string>{"b"});
}

// A trailing newline adds no final empty line, so "a\n" gives one line and "\n" gives a single
// empty line. Empty text gives no lines at all.
TEST(OptionsRules, MemoTextSplitsIntoLines) {
    EXPECT_EQ(LinesOf(""), std::vector<std::string>{});
    EXPECT_EQ(LinesOf("a\n\nb"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(LinesOf("a\n"), std::vector<std::string>{"a"});
    EXPECT_EQ(LinesOf("\n"), std::vector<std::string>{""});
}

// --- The dialog ------------------------------------------------------------------------------------------

class OptionsDialogTest : public test::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // FormCreate and FormShow run before the dialog is built, and the reset-button case needs
        // the table FormShow makes.
        app->FormCreate();
        app->FormShow();  // makes the brute force table; the start-up message stays unread
        // The dialog works on *app, so its edits land directly in app->Options, which the cases
        // read back.
        dialog = std::make_unique<TOptionen>(*app, nullptr);
        // Messages are recorded in boxes instead of being shown, so nothing blocks and their texts
        // can be compared.
        dialog->InformationBox = [this](const std::string& text) { boxes.push_back(text); };
    }
    void TearDown() override {
        // The dialog is destroyed before the application fixture tears down, because it was built
        // on *app.
        dialog.reset();
        AppTest::TearDown();
    }

    // Control finds a child by object name. A missing name records a failure naming it, and null
    // is returned.
    template <typename T>
    T* Control(const char* name) {
        T* control = dialog->findChild<T*>(name);
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    // setText emits the edit's change signals, which is how the dialog's live reactions are
    // triggered here without typing keys.
    void Type(const char* edit, const std::string& text) {
        Control<QLineEdit>(edit)->setText(QString::fromStdString(text));
    }
    void Click(const char* button) { Control<QPushButton>(button)->click(); }
    std::vector<std::string> Items(const char* list) {
        std::vector<std::string> items;
        auto* widget = Control<QListWidget>(list);
        for (int row = 0; row < widget->count(); ++row) items.push_back(widget->item(row)->text().toStdString());
        return items;
    }
    // Select only marks the row as selected; the remove buttons act on the selected row.
    void Select(const char* list, int row) { Control<QListWidget>(list)->item(row)->setSelected(true); }
    void PressEscape(QWidget* target) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // sendEvent delivers the key press synchronously, so the dialog has reacted by the time
        // PressEscape returns.
        QCoreApplication::sendEvent(target, &press);
    }
    // What a fresh read of vftp.ini gives.
    TOptions Stored() {
        TOptions stored;
        // The three text fields are preset so that a field the load leaves alone stands out as
        // "unset".
        stored.Edit1 = stored.Edit2 = stored.Edit3 = "unset";
        // A new store on the same folder and file reads only what is on disk, apart from the
        // dialog and app->Options.
        TSettingsStore(home.Path(), "vftp.ini").LoadOptionsDialog(stored);
        return stored;
    }

    std::unique_ptr<TOptionen> dialog;
    std::vector<std::string> boxes;
};

// Button3 adds the type in Edit4. The second "*.mp3" click and "mp3" without an extension add
// nothing.
TEST_F(OptionsDialogTest, TypesAreAddedOnceAndTheSelectedOneRemoved) {
    dialog->ShowModal();
    Type("Edit4", "*.mp3");
    Click("Button3");
    Click("Button3");
    Type("Edit4", ".MP3");
    Click("Button3");
    Type("Edit4", "mp3");
    Click("Button3");
    const std::vector<std::string> both = {".mp3", ".MP3"};
    EXPECT_EQ(Items("ListBox1"), both);
    EXPECT_EQ(app->Options.ListBox1, both);

    Click("Button4");  // nothing selected: nothing removed
    EXPECT_EQ(app->Options.ListBox1, both);
    Select("ListBox1", 0);
    Click("Button4");
    EXPECT_EQ(Items("ListBox1"), std::vector<std::string>{".MP3"});
    EXPECT_EQ(app->Options.ListBox1, std::vector<std::string>{".MP3"});
    // Refused types are dropped without a message, unlike refused addresses.
    EXPECT_TRUE(boxes.empty());
}

TEST_F(OptionsDialogTest, AddressesAreCheckedWithTheirMessagesAndRemoved) {
    dialog->ShowModal();
    Type("Edit5", "10.0.0.1");
    Click("Button5");
    Type("Edit5", "10.0.0.1 ");
    Click("Button5");
    Type("Edit5", "10.0.0");
    Click("Button5");
    Type("Edit5", "a.b.c.d");
    Click("Button5");
    EXPECT_EQ(boxes, (std::vector<std::string>{kAlreadyBlocked, kBadAddress}));
    const std::vector<std::string> listed = {"10.0.0.1", "a.b.c.d"};
    EXPECT_EQ(Items("ListBox2"), listed);
    EXPECT_EQ(app->Options.ListBox2, listed);

    // Row 1 is "a.b.c.d"; Button6 removes the selected row from both the widget and the model.
    Select("ListBox2", 1);
    Click("Button6");
    EXPECT_EQ(app->Options.ListBox2, std::vector<std::string>{"10.0.0.1"});
    EXPECT_EQ(Items("ListBox2"), std::vector<std::string>{"10.0.0.1"});
}

// The dialog is not shown here, so the length rule runs on an unshown dialog. At 31 characters the
// field is emptied, not cut to 30.
TEST_F(OptionsDialogTest, ThirtyOneCharactersEmptyTheTypeAndAddressFields) {
    for (const char* edit : {"Edit4", "Edit5"}) {
        Type(edit, std::string(30, '1'));
        EXPECT_EQ(Control<QLineEdit>(edit)->text().size(), 30) << edit;
        Type(edit, std::string(31, '1'));
        EXPECT_TRUE(Control<QLineEdit>(edit)->text().isEmpty()) << edit;
    }
}

TEST_F(OptionsDialogTest, VirtualFileNameWithADotBecomesWelcomeAfterOneMessage) {
    dialog->ShowModal();
    Type("Edit3", "Info");
    EXPECT_EQ(app->Options.Edit3, "Info");
    // A dot in the virtual file name gives one message, and "WELCOME" replaces the text in both
    // the field and the model.
    Type("Edit3", "Info.txt");
    EXPECT_EQ(boxes, std::vector<std::string>{"Bitte keine Dateierweiterung mit angeben"});
    EXPECT_EQ(Control<QLineEdit>("Edit3")->text(), "WELCOME");
    EXPECT_EQ(app->Options.Edit3, "WELCOME");
}

TEST_F(OptionsDialogTest, ControlsReachTheOptionsAtOnceAndTheFileOnClose) {
    dialog->ShowModal();
    ASSERT_TRUE(dialog->isVisible());
    Control<QCheckBox>("cb1")->setChecked(true);
    Control<QCheckBox>("cb3")->setChecked(false);
    Control<QCheckBox>("cb201")->setChecked(true);
    Control<QCheckBox>("logev")->setChecked(true);
    Control<QPlainTextEdit>("Memo1")->setPlainText("Hallo\n\nWelt");
    Type("Edit5", "192.168.1.9");
    Click("Button5");
    // In force while the dialog is still open.
    EXPECT_TRUE(app->Options.cb1);
    EXPECT_FALSE(app->Options.cb3);
    EXPECT_TRUE(app->Options.cb201);
    EXPECT_TRUE(app->Options.logev);
    EXPECT_EQ(app->Options.Memo1, (std::vector<std::string>{"Hallo", "", "Welt"}));
    EXPECT_FALSE(Stored().cb1);  // not yet saved

    dialog->close();  // the window's close button
    EXPECT_FALSE(dialog->isVisible());
    // Closing through the window's close button writes the changes to vftp.ini, including the
    // address added with Button5.
    const TOptions stored = Stored();
    EXPECT_TRUE(stored.cb1);
    EXPECT_FALSE(stored.cb3);
    EXPECT_TRUE(stored.cb201);
    EXPECT_TRUE(stored.logev);
    EXPECT_EQ(stored.Memo1, (std::vector<std::string>{"Hallo", "", "Welt"}));
    EXPECT_EQ(stored.ListBox2, std::vector<std::string>{"192.168.1.9"});
}

TEST_F(OptionsDialogTest, ShowingLoadsTheStoredValuesIntoTheControls) {
    TOptions edited = app->Options;
    edited.cb4 = true;
    edited.Edit2 = "25";
    edited.ListBox1 = {".exe"};
    // The file is written before ShowModal, so the matching controls and app->Options can only
    // have taken these values from it. ASSERT stops the case if the save failed.
    ASSERT_TRUE(TSettingsStore(home.Path(), "vftp.ini").SaveOptionsDialog(edited));
    dialog->ShowModal();
    EXPECT_TRUE(Control<QCheckBox>("cb4")->isChecked());
    EXPECT_EQ(Control<QLineEdit>("Edit2")->text(), "25");
    EXPECT_EQ(Items("ListBox1"), std::vector<std::string>{".exe"});
    EXPECT_TRUE(app->Options.cb4);
}

TEST_F(OptionsDialogTest, OkAppliesTheLimitsAndAnUnreadableIdleTimeGives59) {
    dialog->ShowModal();
    Type("Edit1", "7");
    Type("Edit2", "5m");
    // Button1 is "Ok": it closes the dialog, takes Edit1 as MaxClients and Edit2 as the idle
    // minutes. "5m" is no number, so 59 is used and written back to both the field and the file.
    Click("Button1");
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(app->IdleMinutes, 59);
    EXPECT_EQ(Control<QLineEdit>("Edit2")->text(), "59");
    EXPECT_EQ(app->FtpServer1().MaxClients, 7);
    EXPECT_EQ(Stored().Edit2, "59");
    EXPECT_EQ(Stored().Edit1, "7");

    dialog->ShowModal();
    // A second round: "x" cannot be read as a number either.
    Type("Edit1", "x");
    Click("Button1");
    EXPECT_EQ(app->FtpServer1().MaxClients, 0);  // not a number: unlimited
}

TEST_F(OptionsDialogTest, EscapeClosesAndKeepsTheFormerMaximumUntilTheNextOk) {
    dialog->ShowModal();
    // The first "Ok" puts 3 in force as the maximum that Escape must keep.
    Type("Edit1", "3");
    Click("Button1");
    ASSERT_EQ(app->FtpServer1().MaxClients, 3);

    dialog->ShowModal();
    Type("Edit1", "9");
    Type("Edit2", "12");
    // Escape closes the dialog and stores both fields, but MaxClients stays 3 and IdleMinutes
    // stays 10. The 9 and 12 typed here are not applied.
    PressEscape(Control<QLineEdit>("Edit1"));  // from inside a field
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(app->FtpServer1().MaxClients, 3);
    EXPECT_EQ(app->IdleMinutes, 10);
    EXPECT_EQ(Stored().Edit1, "9");  // stored, for the next "Ok"

    dialog->ShowModal();
    // Reopening reloads "9" from the file, so this "Ok" brings 9 clients and 12 minutes into
    // force.
    EXPECT_EQ(Control<QLineEdit>("Edit1")->text(), "9");
    Click("Button1");
    EXPECT_EQ(app->FtpServer1().MaxClients, 9);
    EXPECT_EQ(app->IdleMinutes, 12);
}

TEST_F(OptionsDialogTest, ResetButtonsFreeBlockedAddressesAndSetEveryCounterToOne) {
    ASSERT_NE(app->ProtectServer(), nullptr);
    for (int i = 0; i < 3; ++i) app->ProtectServer()->AddFailure("10.1.1.1");
    ASSERT_TRUE(app->ProtectServer()->IsBlocked("10.1.1.1"));
    Click("Button2");
    EXPECT_FALSE(app->ProtectServer()->IsBlocked("10.1.1.1"));

    // The first and last records are set to different values, including 0. Button7 must leave all
    // four counters at 1 in every record, with no message.
    auto& table = app->Users().UserTable();
    table[0].BytesIn = 500;
    table[0].FilesOut = 4;
    table[table.size() - 1].BytesOut = 77;
    table[table.size() - 1].FilesIn = 0;
    Click("Button7");
    for (const auto& record : table) {
        ASSERT_EQ(record.BytesIn, 1);
        ASSERT_EQ(record.BytesOut, 1);
        ASSERT_EQ(record.FilesIn, 1);
        ASSERT_EQ(record.FilesOut, 1);
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(OptionsDialogTest, EnglishCaptionsAndGermanBoxes) {
    // setspeak('E') switches captions to English, but the refused address below still gets the
    // German message. setspeak('G') switches the captions back.
    dialog->setspeak('E');
    EXPECT_EQ(dialog->windowTitle(), "Options");
    EXPECT_EQ(Control<QPushButton>("Button7")->text(), "Restore ratio default");
    auto* tabs = Control<QTabWidget>("PageControl1");
    EXPECT_EQ(tabs->tabText(3), "Block IP");
    EXPECT_EQ(tabs->tabText(0), "FTP-Optionen");  // not in the table: keeps its design text
    Type("Edit5", "1.2");
    Click("Button5");
    EXPECT_EQ(boxes, std::vector<std::string>{kBadAddress});
    dialog->setspeak('G');
    // The caption contains "ß", so the expected text is built from UTF-8.
    EXPECT_EQ(Control<QCheckBox>("cb2")->text(), QString::fromUtf8("Automatische Gegenmaßnamen aktivieren"));
}

// The main window's menu item and speed-bar button open the dialog.
TEST_F(OptionsDialogTest, MainWindowOpensItFromMenuAndSpeedBar) {
    // Only the menu item carries Ctrl+O; the speed-bar action has no shortcut. Both open the
    // dialog named "Optionen" as a child of the form.
    TFtpServerForm form(loop);
    form.Attach(*app);
    for (const char* name : {"ErwiterteOptionen1", "SpeedItem10"}) {
        QAction* action = form.findChild<QAction*>(name);
        ASSERT_NE(action, nullptr) << name;
        EXPECT_TRUE(action->isEnabled()) << name;
        EXPECT_EQ(action->shortcut().toString().toStdString(), name == std::string("SpeedItem10") ? "" : "Ctrl+O");
        action->trigger();
        auto* shown = form.findChild<QDialog*>("Optionen");
        ASSERT_NE(shown, nullptr) << name;
        EXPECT_TRUE(shown->isVisible()) << name;
        // Closing it first means the next action's visibility check shows that this action opened
        // it again.
        shown->close();
    }
    form.Detach();
    // Detach leaves the form without the dialog.
    EXPECT_EQ(form.findChild<QDialog*>("Optionen"), nullptr);
}

}  // namespace
}  // namespace vftp
