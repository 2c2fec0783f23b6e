// The user dialog over a real application in a temporary home folder: the row checks and their stop rule,
// search, emptying all rows, the folder picker, the grid model under QAbstractItemModelTester and "OK"
// saving the user file. Boxes, the question and the picker are answered by the test.
#include "ui/user_dialog.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/ftp_server_app.h"
#include "ui/ftp_server_form.h"
#include "ui/user_grid_model.h"
#include "unit/app/app_fixture.h"

namespace vftp {
namespace {

using test::TempFolder;

// Update (BitBtn1) uses the text with two blanks after the first sentence, and OK (BitBtn3) the
// one with a single blank.
const char* const kRatioUpdate =
    " hat eine falsche Syntax (schreibweise).  Ändern Sie bitte den Wert. Vorgang abgebrochen!";
const char* const kRatioOk = " hat eine falsche Syntax (schreibweise). Ändern Sie bitte den Wert. Vorgang abgebrochen!";

// The dialog over an application in a temporary home folder with an empty user table.
class UserDialogTest : public test::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        dialog = std::make_unique<Tverwaltung>(*app);
        dialog->InformationBox = [this](const std::string& text) { boxes.push_back(text); };
        // The question is answered synchronously with answerYes, so its effect is visible as soon
        // as the click returns.
        dialog->WarningQuestion = [this](const std::string& text, std::function<void(bool)> answer) {
            questions.push_back(text);
            answer(answerYes);
        };
        // The picker calls back only when pickedFolder is set; otherwise it chooses nothing.
        dialog->FolderPicker = [this](std::function<void(const std::string&)> chosen) {
            if (pickedFolder) chosen(*pickedFolder);
        };
        // FormShow fills the grid from the application's user table.
        dialog->FormShow();
    }
    void TearDown() override {
        dialog.reset();
        AppTest::TearDown();
    }

    TUserGridModel& Grid() { return dialog->Grid(); }
    // Grid row n is copied to slot n of the user table.
    TUserRecord& Slot(int slot) { return app->Users().UserTable()[static_cast<std::size_t>(slot)]; }
    // Cells are set from column 0; a short vector leaves the later columns as they were.
    void SetRow(int row, const std::vector<std::string>& cells) {
        for (std::size_t c = 0; c < cells.size(); ++c)
            Grid().SetCell(row, static_cast<int>(c), QString::fromStdString(cells[c]));
    }
    QTableView* View() { return dialog->findChild<QTableView*>("StringGrid1"); }
    bool UserFileExists() { return std::filesystem::exists(home.HostPath(kUserFileName)); }

    std::unique_ptr<Tverwaltung> dialog;
    std::vector<std::string> boxes;
    std::vector<std::string> questions;
    bool answerYes = false;
    std::optional<std::string> pickedFolder;
};

// One faulty row between two good ones; `refusal` empty means all three rows pass.
struct RowCase {
    const char* what;
    std::vector<std::string> row;  // name, password, path 1-4, rights, ratio
    bool okButton;
    std::string refusal;
};

// The parameter supplies the faulty middle row, the button to press and the expected refusal.
class UserDialogRowTest : public UserDialogTest, public ::testing::WithParamInterface<RowCase> {};

TEST_P(UserDialogRowTest, StopsAtTheFaultyRowAfterCopyingTheRowsAboveIt) {
    const RowCase& c = GetParam();
    std::vector<std::string> row = c.row;
    // The placeholders become paths in the temporary home folder. "<HOME>" is its upper-case form,
    // checking that the comparison ignores case.
    for (std::string& cell : row)
        if (cell == "<home>")
            cell = home.Local();
        else if (cell == "<HOME>")
            cell = QString::fromStdString(home.Local()).toUpper().toStdString();
        else if (cell == "<home-sub>")
            cell = home.Local("sub");
    SetRow(0, {"alice", "a", "C:\\srv\\a\\", "", "", "", "r", "1/1"});
    SetRow(1, row);
    SetRow(2, {"carol", "c", "C:\\srv\\c\\", "", "", "", "a", "2/1"});
    // Slot 1 is preset so the case can tell whether a refused row was copied.
    Slot(1).UserName = "old";

    // BitBtn3 is OK and BitBtn1 is Update; both return whether every row passed.
    const bool passed = c.okButton ? dialog->BitBtn3Click() : dialog->BitBtn1Click();

    EXPECT_EQ(Slot(0).UserName.str(), "alice");
    if (c.refusal.empty()) {
        EXPECT_TRUE(passed);
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(Slot(1).UserName.str(), row[0]);
        EXPECT_EQ(Slot(2).UserName.str(), "carol");
        return;
    }
    EXPECT_FALSE(passed);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], c.refusal);
    EXPECT_EQ(Slot(1).UserName.str(), "old");  // the faulty row and the rows below it stay as they were
    // Slot 2 stays empty because checking stopped at row 1, before carol's row was reached.
    EXPECT_EQ(Slot(2).UserName.str(), "");
    // A refused row also means no user file is written.
    EXPECT_FALSE(UserFileExists());
}

// A 37-character password passes and a 38-character one is refused.
const std::string kPw37(37, 'p');
const std::string kPw38(38, 'p');

// An empty row is checked too: its empty ratio is refused with an empty user name in the message.
// A subfolder of the home folder is allowed as a path.
INSTANTIATE_TEST_SUITE_P(
    Rows, UserDialogRowTest,
    ::testing::Values(
        RowCase{"NoMainPath",
                {"bob", "b", "", "C:\\x\\", "", "", "r", "1/1"},
                false,
                "Der Pfad des Users bob enthält keine Daten. Tragen Sie hier unbedingt den Hauptpfad des Users ein."
                " Vorgang abgebrochen!"},
        RowCase{"ProgramFolderAsMainPath",
                {"bob", "b", "<home>", "", "", "", "r", "1/1"},
                false,
                "Der Pfad des Users bob verweist auf den eigenen Programmordner. Da hier auch die Steuerdateien"
                " liegen stellt dies ein Sicherheitsrisiko dar. Ändern Sie bitte den Pfad. Vorgang abgebrochen!"},
        RowCase{"ProgramFolderInOtherCaseAsPath3",
                {"bob", "b", "C:\\srv\\b\\", "", "<HOME>", "", "r", "1/1"},
                true,
                "Der Pfad 3 des Users bob verweist auf den eigenen Programmordner. Da hier auch die Steuerdateien"
                " liegen stellt dies ein Sicherheitsrisiko dar. Ändern Sie bitte den Pfad. Vorgang abgebrochen!"},
        RowCase{"SubfolderOfTheProgramFolder", {"bob", "b", "<home-sub>", "", "", "", "r", "1/1"}, false, ""},
        RowCase{"RatioWithoutSlash",
                {"bob", "b", "C:\\srv\\b\\", "", "", "", "r", "11"},
                false,
                std::string("Das Ratio des Users bob") + kRatioUpdate},
        RowCase{"RatioWithoutSlashOnOk",
                {"bob", "b", "C:\\srv\\b\\", "", "", "", "r", "11"},
                true,
                std::string("Das Ratio des Users bob") + kRatioOk},
        RowCase{"EmptyRowWithEmptyRatio",
                {"", "", "", "", "", "", "r", ""},
                false,
                std::string("Das Ratio des Users ") + kRatioUpdate},
        RowCase{"PasswordOf38",
                {"bob", kPw38, "C:\\srv\\b\\", "", "", "", "r", "1/1"},
                true,
                "Das Passwort des Users bob ist länger als 37 Zeichen. Vorgang abgebrochen!"},
        RowCase{"PasswordOf37", {"bob", kPw37, "C:\\srv\\b\\", "", "", "", "r", "1/1"}, false, ""}),
    [](const ::testing::TestParamInfo<RowCase>& p) { return std::string(p.param.what); });

TEST_F(UserDialogTest, FinalBackslashIsAddedInTheGridAndTheTable) {
    // The picker's host folder becomes its local form, without the final backslash.
    View()->setCurrentIndex(Grid().index(0, 3));
    pickedFolder = "/srv/ftp/share/";
    dialog->StringGrid1DblClick();
    EXPECT_EQ(Grid().Cell(0, 3), "C:\\srv\\ftp\\share");
    // Not a path column: no picker.
    View()->setCurrentIndex(Grid().index(0, 1));
    dialog->StringGrid1DblClick();
    EXPECT_EQ(Grid().Cell(0, 1), "");

    SetRow(0, {"bob", "b", "C:\\srv\\b"});
    // Row 249 is the last of the 250 rows, so the copy reaches the end of the table.
    Grid().SetCell(249, 0, "last");
    Grid().SetCell(249, 2, "D:\\last");
    ASSERT_TRUE(dialog->BitBtn1Click());
    // Update adds the final backslash in both the grid and the table.
    EXPECT_EQ(Grid().Cell(0, 2), "C:\\srv\\b\\");
    EXPECT_EQ(Slot(0).Path1.str(), "C:\\srv\\b\\");
    EXPECT_EQ(Slot(0).Path2.str(), "C:\\srv\\ftp\\share\\");
    EXPECT_EQ(Slot(249).UserName.str(), "last");
    EXPECT_EQ(Slot(249).Path1.str(), "D:\\last\\");
    EXPECT_FALSE(UserFileExists());  // "Aktualisieren" writes nothing
}

TEST_F(UserDialogTest, LongCellsAreCutAndCountersKept) {
    Slot(0).BytesIn = 7;
    // The name is cut to 50 characters and "rwx" to "rw", while the ten-character ratio is kept
    // whole.
    SetRow(0, {std::string(60, 'n'), "b", "C:\\srv\\b\\", "", "", "", "rwx", "1000/10000"});
    ASSERT_TRUE(dialog->BitBtn1Click());
    EXPECT_EQ(Slot(0).UserName.str(), std::string(50, 'n'));
    EXPECT_EQ(Slot(0).Rights.str(), "rw");
    EXPECT_EQ(Slot(0).Ratio.str(), "1000/10000");
    // Counters have no grid column, so updating leaves BytesIn at 7.
    EXPECT_EQ(Slot(0).BytesIn, 7);
}

TEST_F(UserDialogTest, SearchSelectsTheFirstRowWithTheNameIgnoringCase) {
    Grid().SetCell(4, 0, "username");
    Grid().SetCell(7, 0, "UserName");
    auto* edit = dialog->findChild<QLineEdit*>("Edit1");
    edit->setText("USERNAME");
    dialog->show();
    QTest::keyClick(edit, Qt::Key_Return);
    // The search ignores case and picks the first match, row 4 rather than row 7.
    EXPECT_EQ(View()->currentIndex().row(), 4);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(dialog->isVisible());  // Enter searches; it presses no button

    edit->setText("nobody");
    // Calling Edit1KeyPress directly runs the same search without a key event. A miss shows a
    // message and keeps the current row.
    dialog->Edit1KeyPress();
    EXPECT_EQ(boxes, std::vector<std::string>{"Username nicht gefunden."});
    EXPECT_EQ(View()->currentIndex().row(), 4);
    dialog->reject();
}

TEST_F(UserDialogTest, EmptyAllAsksAndChangesOnlyTheGrid) {
    Slot(3).UserName = "dave";
    Slot(3).Path1 = "C:\\d\\";
    Slot(3).Rights = "a";
    dialog->FormShow();

    // With "no" the grid keeps dave. With "yes" columns 0 to 5 are emptied, and rights and ratio
    // are reset to "r" and "1/1" down to the last row.
    answerYes = false;
    dialog->SpeedButton1Click();
    EXPECT_EQ(questions, std::vector<std::string>{"Möchten Sie wirklich alle User löschen?"});
    EXPECT_EQ(Grid().Cell(3, 0), "dave");

    answerYes = true;
    dialog->SpeedButton1Click();
    for (int c = 0; c < 6; ++c) EXPECT_EQ(Grid().Cell(3, c), "") << c;
    EXPECT_EQ(Grid().Cell(3, 6), "r");
    EXPECT_EQ(Grid().Cell(249, 7), "1/1");
    // Left with Esc: the table keeps its rows, and the next show brings them back.
    dialog->show();
    // Escape leaves the table as it was, and the next FormShow refills the grid from it.
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(Slot(3).UserName.str(), "dave");
    dialog->FormShow();
    EXPECT_EQ(Grid().Cell(3, 0), "dave");
}

TEST_F(UserDialogTest, OkSavesTheUserFileStoresTheCheckboxAndCloses) {
    dialog->show();
    dialog->findChild<QCheckBox*>("CheckBox1")->setChecked(true);
    // Ticking the box alone does not reach the application; only OK hands it over.
    EXPECT_FALSE(app->AnonymousAllowed);  // only a confirm hands it to the server
    SetRow(0, {"anonymous", "", "C:\\pub"});
    ASSERT_TRUE(dialog->BitBtn3Click());
    EXPECT_TRUE(app->AnonymousAllowed);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);

    // A new TUserStore reads the file on disk, showing that OK wrote it with the final backslash
    // added.
    TUserStore reread(home.Path());
    ASSERT_TRUE(reread.LoadUserFile().ok);
    EXPECT_EQ(reread.UserTable()[0].UserName.str(), "anonymous");
    EXPECT_EQ(reread.UserTable()[0].Path1.str(), "C:\\pub\\");
    TSettingsStore settings(home.Path(), "vftp.ini");
    TOptions stored;
    settings.LoadUserDialog(stored);
    EXPECT_TRUE(stored.CheckBox1);
}

TEST_F(UserDialogTest, HeadingsFollowTheLanguage) {
    dialog->setspeak('E');
    EXPECT_EQ(dialog->windowTitle(), "FTP Users");
    EXPECT_EQ(Grid().headerData(1, Qt::Horizontal).toString(), "Password");
    EXPECT_EQ(Grid().headerData(3, Qt::Horizontal).toString(), "Path 2(option)");
    dialog->setspeak('G');
    EXPECT_EQ(dialog->windowTitle(), "FTP User");
    EXPECT_EQ(Grid().headerData(6, Qt::Horizontal).toString(), "Rechte");
    EXPECT_EQ(Grid().headerData(7, Qt::Horizontal).toString(), "Ratio(in/out)");
    // Even rows counted from 1 are silver.
    EXPECT_EQ(Grid().data(Grid().index(1, 0), Qt::BackgroundRole).value<QBrush>().color(), QColor(192, 192, 192));
    EXPECT_EQ(Grid().data(Grid().index(0, 0), Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::white));
}

// A Qt message handler is a plain function that cannot capture, so it reaches the vector through
// this pointer.
std::vector<QString>* g_warnings = nullptr;
void CollectWarnings(QtMsgType type, const QMessageLogContext&, const QString& text) {
    // Debug and info messages are ignored; warnings and anything worse are collected.
    if (g_warnings != nullptr && type != QtDebugMsg && type != QtInfoMsg) g_warnings->push_back(text);
}

TEST_F(UserDialogTest, GridModelPassesTheModelTester) {
    std::vector<QString> warnings;
    g_warnings = &warnings;
    QtMessageHandler previous = qInstallMessageHandler(CollectWarnings);
    {
        // In Warning mode the tester reports through qWarning, which CollectWarnings catches while
        // the tester lives in this scope.
        QAbstractItemModelTester tester(&Grid(), QAbstractItemModelTester::FailureReportingMode::Warning);
        Grid().SetCell(10, 5, "C:\\x");
        Grid().SetLanguage('E');
        Grid().EmptyAll();
        Grid().Load(app->Users().UserTable());
        dialog->BitBtn1Click();
    }
    // The former handler is restored before the vector goes out of scope.
    qInstallMessageHandler(previous);
    g_warnings = nullptr;
    // The streamed message is evaluated only when the expectation fails, so front() is never read
    // on an empty vector.
    EXPECT_TRUE(warnings.empty()) << warnings.front().toStdString();
    EXPECT_EQ(Grid().rowCount(), 250);
    EXPECT_EQ(Grid().columnCount(), 8);
}

TEST(UserDialogWiring, BenutzerverwaltungOpensTheDialogWithTheTable) {
    TempFolder home("vftp-usr");
    EventLoop loop;
    TFtpServerForm form(loop);
    TAppStartup startup;
    // This case builds its own application in its own temporary folder rather than using the
    // fixture.
    startup.HomeFolder = home.Path();
    TFtpServerApp app(loop, form, startup);
    app.Users().ClearUserTable();
    // Slot 2 is filled after the table is cleared, so "carol" in grid row 2 shows the dialog
    // loaded the table when it opened.
    app.Users().UserTable()[2].UserName = "carol";
    form.Attach(app);
    for (const char* name : {"Verwaltung1", "SpeedItem5"})
        EXPECT_TRUE(form.findChild<QAction*>(name)->isEnabled()) << name;
    form.findChild<QAction*>("SpeedItem5")->trigger();
    auto* dialog = form.findChild<Tverwaltung*>("verwaltung");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->Grid().Cell(2, 0), "carol");
    dialog->reject();
    form.Detach();
}

}  // namespace
}  // namespace vftp
