// The main window over a real application in a temporary home folder, its loop driven through the bridge
// from Qt's loop, the server listening on 127.0.0.1 with an ephemeral port.
#include "ui/ftp_server_form.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSystemTrayIcon>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/ftp_server_app.h"
#include "gui_fixture.h"
#include "ui/event_loop_bridge.h"

namespace vftp {
namespace {

class FormTest : public test::GuiWindowTest {
protected:
    // isVisibleTo asks only whether the image would show once the form is shown, so the check
    // holds on the offscreen platform without the form being on screen.
    void SetUp() override {
        StartWindow();
        ASSERT_TRUE(WaitFor([&] { return Green()->isVisibleTo(form.get()); }));
    }
    // Lets pending Qt work run (batched log lines, deferred closes) without waiting for anything.
    void Settle() {
        // processEvents returns when the queue is empty, but work posted during a pass may need
        // another pass; five passes cover such chains without any timeout.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }

    QLabel* Green() { return form->findChild<QLabel*>("GreenImage"); }
    QLabel* Red() { return form->findChild<QLabel*>("RedImage"); }
    QString Log() { return form->findChild<QPlainTextEdit*>("InfoMemo")->toPlainText(); }
    QListWidget* UserList() { return form->findChild<QListWidget*>("ListBox1"); }
};

TEST_F(FormTest, StartsListeningAndShowsAClientInTheListAndTheLog) {
    // The fixture's LanguageQuestion counts its calls; one call shows the question was asked on
    // this first start, and the next line shows the answer was stored.
    EXPECT_EQ(languageQuestions, 1);  // no "init.spk" in a new home folder
    EXPECT_TRUE(std::filesystem::exists(home_ + "/init.spk"));
    EXPECT_FALSE(Red()->isVisibleTo(form.get()));
    EXPECT_FALSE(form->findChild<QLabel*>("StatusBarPanel0")->text().isEmpty());
    // Turns counts turns of the program's loop run through the bridge, so a positive count shows
    // that Qt's loop is driving it.
    EXPECT_TRUE(form->Bridge().Turns() > 0);

    ASSERT_NE(Connect(), nullptr);
    // Connect has already read the 220 greeting, but the list fills through the form, so the count
    // is waited for rather than checked at once.
    ASSERT_TRUE(WaitFor([&] { return UserList()->count() == 1; }));
    EXPECT_EQ(UserList()->item(0)->text(), "127.0.0.1");
    ASSERT_TRUE(WaitFor([&] { return Log().contains("127.0.0.1 verbunden"); }));
    EXPECT_TRUE(WaitFor([&] { return form->findChild<QLabel*>("ClientCountLabel")->text().startsWith("1"); }));

    // The client leaves: its address leaves the list.
    clients_.back()->Close();
    EXPECT_TRUE(WaitFor([&] { return UserList()->count() == 0; }));
}

TEST_F(FormTest, MenuCommandsDisconnectAllRestoreAndQuit) {
    test::ScriptedClient* client = Connect();
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(WaitFor([&] { return UserList()->count() == 1; }));

    // After the disconnect-all action, the test checks the list, the log line and the socket's
    // end; the final check shows that the listener stays up.
    Action("LschealleUser1")->trigger();
    ASSERT_TRUE(WaitFor([&] { return UserList()->count() == 0; }));
    EXPECT_TRUE(WaitFor([&] { return Log().contains("Alle aktiven Verbindungen werden getrennt"); }));
    // The client's connection really ends.
    EXPECT_TRUE(WaitClosed(*client)) << client->Received();
    EXPECT_TRUE(app->FtpServer1().IsListening());

    // Minimising and then triggering ZeigeServer1 tests the restore path; each Settle lets the
    // deferred window-state changes apply before the checks.
    form->showMinimized();
    Settle();
    Action("ZeigeServer1")->trigger();
    Settle();
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->isMinimized());

    // Quitting runs the application's close path; TearDown's StopWindow closes the form again and
    // expects Closed to still be true.
    Action("MnuQuit")->trigger();
    Settle();
    EXPECT_TRUE(app->Closed());
    EXPECT_FALSE(app->FtpServer1().IsListening());
}

TEST_F(FormTest, PingUserHandsTheSelectedAddressToThePingWindow) {
    auto* ping = form->findChild<QDialog*>("PingTstForm");
    ASSERT_NE(ping, nullptr);
    auto* host = ping->findChild<QLineEdit*>("HostEdit");
    // A marker text shows whether the action wrote into HostEdit; without a selection it must
    // remain.
    host->setText("before");
    test::ScriptedClient* client = Connect();
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(WaitFor([&] { return UserList()->count() == 1; }));

    // Without a selection the window opens as it was.
    Action("PingUser1")->trigger();
    EXPECT_TRUE(ping->isVisible());
    EXPECT_EQ(host->text(), "before");
    ping->close();

    UserList()->item(0)->setSelected(true);
    Action("PingUser1")->trigger();
    EXPECT_TRUE(ping->isVisible());
    EXPECT_EQ(host->text(), "127.0.0.1");
    // Opened, not executed: the server goes on answering while the window is up.
    ASSERT_TRUE(client->Send("NOOP\r\n"));
    // ReadLine runs Qt's loop while it waits, so a 200 reply shows that the server kept turning
    // while the ping window was up.
    EXPECT_EQ(ReadLine(*client).substr(0, 4), "200 ");
    ping->close();
}

TEST_F(FormTest, StatusImageFollowsStopAndStartAndTheDoubleClick) {
    // Each state change is waited for, because the images switch only after the server's loop has
    // handled the command.
    Action("MnuStopServer")->trigger();
    ASSERT_TRUE(WaitFor([&] { return Red()->isVisibleTo(form.get()); }));
    EXPECT_FALSE(Green()->isVisibleTo(form.get()));
    EXPECT_FALSE(app->FtpServer1().IsListening());

    Action("SpeedItem1")->trigger();  // "Starte Server" on the speed bar
    ASSERT_TRUE(WaitFor([&] { return Green()->isVisibleTo(form.get()); }));
    EXPECT_FALSE(Red()->isVisibleTo(form.get()));

    // A double click on the picture toggles the server.
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                            Qt::NoModifier);
    // The event goes straight to the green image, which is the visible one while the server
    // listens.
    QApplication::sendEvent(Green(), &doubleClick);
    EXPECT_TRUE(WaitFor([&] { return Red()->isVisibleTo(form.get()); }));
    EXPECT_FALSE(app->FtpServer1().IsListening());
}

TEST_F(FormTest, SetspeakSwitchesCaptionsBothWays) {
    struct Case {
        const char* control;
        bool isMenu;
        const char* english;
        const char* german;
    };
    // Each case names a control, whether its caption is a menu title or an action text, and both
    // captions; the expected strings pass through QString::fromUtf8 so that the umlauts compare
    // correctly.
    const Case cases[] = {
        {"File1", true, "File", "Datei"},
        {"Tools1", true, "Options", "Optionen"},
        {"About1", true, "About", "Über"},
        {"MnuQuit", false, "Close", "Beenden"},
        {"LschealleUser1", false, "Disconnect all Users", "Alle Verbindungen trennen"},
        {"SpeedItem8", false, "German language", "Sprache: Deutsch"},
        {"EditiereSpeedbar1", false, "Edit Menubar", "Editiere Menüleiste"},
        {"Schliessen1", false, "Close Server", "Server beenden"},
        {"MehrInformationen1", false, "Want to know more?", "Sie wollen mehr wissen?"},
        {"UeberQt1", false, "About Qt", "Über Qt"},
    };
    auto caption = [&](const Case& c) {
        return c.isMenu ? form->findChild<QMenu*>(c.control)->title() : Action(c.control)->text();
    };
    // The order E, G, E checks the switch in both directions and that English comes back after
    // German; the loop ends on English, which the hint checks below rely on.
    for (char letter : {'E', 'G', 'E'}) {
        (letter == 'E' ? Action("Englisch1") : Action("Deutsch1"))->trigger();
        EXPECT_EQ(app->LanguageLetter, letter);
        for (const Case& c : cases)
            EXPECT_EQ(caption(c), QString::fromUtf8(letter == 'E' ? c.english : c.german)) << c.control;
        EXPECT_EQ(Action("SpeedItem1")->toolTip(), letter == 'E' ? "Start Server" : "Starte Server");
        EXPECT_EQ(form->findChild<QWidget*>("InfoMemo")->toolTip(),
                  letter == 'E' ? "Servermessages" : "Servermeldungen");
    }
    // The hint follows the caption.
    EXPECT_TRUE(Action("EditiereSpeedbar1")->isEnabled());
    EXPECT_EQ(Action("EditiereSpeedbar1")->toolTip(), "Edit Menubar");
}

TEST_F(FormTest, ScreenLogFollowsTheModelInBatchesAndClears) {
    Settle();
    // The settle before the clear flushes the start-up lines already queued, so that the clear
    // leaves the screen empty.
    app->InfoMemo.Clear();
    Settle();
    EXPECT_TRUE(Log().isEmpty());

    // All 300 lines are added before control returns to Qt's loop, so no flush can run between
    // them.
    for (int i = 0; i < 300; ++i) app->InfoMemo.Add("line " + std::to_string(i));
    // Shown at the end of the turn, not while the lines come in.
    EXPECT_TRUE(Log().isEmpty());
    ASSERT_TRUE(WaitFor([&] { return Log().endsWith("line 299"); }));
    // 300 blocks show that each line became its own block and none was dropped or merged in the
    // batch.
    EXPECT_EQ(form->findChild<QPlainTextEdit*>("InfoMemo")->blockCount(), 300);
    EXPECT_TRUE(Log().startsWith("line 0\nline 1\n"));

    // Lines added before a clear in the same turn never show.
    app->InfoMemo.Add("gone");
    // "gone", the clear and "after" all happen in the same turn, so the flush must apply the clear
    // before showing anything.
    Action("Cleardisplay1")->trigger();
    app->InfoMemo.Add("after");
    ASSERT_TRUE(WaitFor([&] { return Log() == "after"; }));
}

TEST_F(FormTest, ClosingTheWindowRunsTheClosePathOnce) {
    // The odd width makes Width=700 in vftp.ini proof that the close path saved the window's
    // current size.
    form->resize(700, 400);
    form->close();
    Settle();
    EXPECT_TRUE(app->Closed());
    EXPECT_FALSE(app->FtpServer1().IsListening());
    std::ifstream ini(home_ + "/vftp.ini");
    std::string content((std::istreambuf_iterator<char>(ini)), std::istreambuf_iterator<char>());
    EXPECT_NE(content.find("Width=700"), std::string::npos) << content;
    // Closing again does nothing more.
    form->close();
    EXPECT_TRUE(app->Closed());
}

TEST_F(FormTest, WithoutATrayAMinimisedWindowStaysInTheTaskBar) {
    if (QSystemTrayIcon::isSystemTrayAvailable()) GTEST_SKIP() << "this platform offers a tray";
    // Checking the box writes into app->Options at once, as the next line checks.
    form->findChild<QCheckBox*>("StartMinimizedCheckBox")->setChecked(true);
    EXPECT_TRUE(app->Options.StartMinimizedCheckBox);
    form->showMinimized();
    Settle();
    // Called directly, as the application's activation notice would call it after the window was
    // minimised.
    form->AppEvents1Activate();
    Settle();
    // Hidden without a tray icon, the window could not be brought back.
    EXPECT_TRUE(form->isVisible());
}

TEST_F(FormTest, ASecondWindowOnTheSameHomeFolderClosesItself) {
    TFtpServerForm second(loop);
    // The second window shares the fixture's loop and home_; its language question declines.
    second.LanguageQuestion = [](char&) { return false; };
    TAppStartup startup;
    startup.HomeFolder = home_;
    startup.PortOverride = "0";
    TFtpServerApp secondApp(loop, second, startup);
    secondApp.FtpServer1().Addr = "127.0.0.1";
    second.Attach(secondApp);
    second.Start();
    // Nothing in the test closes the second application, so Closed becoming true shows that it
    // ended itself on the shared home folder.
    ASSERT_TRUE(WaitFor([&] { return secondApp.Closed(); }));
    EXPECT_TRUE(second.CloseRequested());
    EXPECT_FALSE(second.isVisible());
    EXPECT_FALSE(secondApp.FtpServer1().IsListening());
    // Detach runs while secondApp still exists, in the same order the fixture's StopWindow uses
    // before it resets the application.
    second.Detach();
    // The first server keeps running.
    EXPECT_TRUE(app->FtpServer1().IsListening());
    // A new client still gets the greeting, so the first server's listener was not disturbed.
    EXPECT_NE(Connect(), nullptr);
}

}  // namespace
}  // namespace vftp
