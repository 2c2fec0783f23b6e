// The active users window over a real application: a client logs in over loopback, the window lists its
// address, a selection shows its user name and statistics, and "User trennen" disconnects it.
#include "ui/active_users_window.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/ftp_server_app.h"
#include "gui_fixture.h"
#include "ui/ftp_server_form.h"

namespace vftp {
namespace {

class ActiveUsersTest : public test::GuiWindowTest {
protected:
    void SetUp() override {
        StartWindow();
        TUserRecord& bob = app->Users().UserTable()[0];
        bob.UserName = "bob";
        bob.Password = "secret";
        std::string root = "C:" + home_ + "/";
        for (char& c : root)
            if (c == '/') c = '\\';
        bob.Path1 = root;
        bob.Rights = "r";
        window = form->findChild<Takti*>("Takti");
        ASSERT_NE(window, nullptr);
    }
    // Sends a line and reads the reply; true when its last line has the code.
    bool Exchange(const std::string& line, const std::string& code) {
        if (!client_->Send(line)) return false;
        for (std::string reply = ReadLine(*client_); !reply.empty(); reply = ReadLine(*client_))
            if (reply.rfind(code + " ", 0) == 0) return true;
        return false;
    }

    // bob logs in from 127.0.0.1.
    void LogIn() {
        client_ = Connect();
        ASSERT_NE(client_, nullptr);
        ASSERT_TRUE(Exchange("USER bob\r\n", "331"));
        ASSERT_TRUE(Exchange("PASS secret\r\n", "230")) << client_->Received();
    }

    QListWidget* MainList() { return form->findChild<QListWidget*>("ListBox1"); }
    QListWidget* List() { return window->findChild<QListWidget*>("ListBox1"); }
    QString Value(const char* label) { return window->findChild<QLabel*>(label)->text(); }

    Takti* window = nullptr;
    test::ScriptedClient* client_ = nullptr;
};

TEST_F(ActiveUsersTest, ShowsTheLoggedInUserAndDisconnectsIt) {
    LogIn();
    ASSERT_TRUE(WaitFor([&] { return List()->count() == 1 && MainList()->count() == 1; }));
    EXPECT_EQ(List()->item(0)->text(), "127.0.0.1");
    EXPECT_FALSE(window->isVisible());

    // "Zeige User Infos" on the selected main list row selects the same row here, fills and shows.
    MainList()->setCurrentRow(0);
    Action("UserInfos1")->trigger();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->Timer1Enabled());
    ASSERT_EQ(List()->selectedItems().size(), 1);
    EXPECT_EQ(Value("Label1"), "bob");
    EXPECT_EQ(Value("Label3"), "0 kB");
    EXPECT_TRUE(Value("Label5").endsWith(" ")) << Value("Label5").toStdString();
    EXPECT_NE(Value("Label5"), "??.??.?? ");
    // Idle time and counters wait for the tick.
    EXPECT_EQ(Value("Label10"), "??:??:??");
    window->Timer1Timer();
    EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$").match(Value("Label10")).hasMatch())
        << Value("Label10").toStdString();
    for (const char* counter : {"Label14", "Label16", "Label18", "Label20"}) EXPECT_NE(Value(counter), "??") << counter;

    // "User trennen" in the main list's menu: the session is closed, and the entry leaves both lists.
    Action("Usertrennen1")->trigger();
    ASSERT_TRUE(WaitClosed(*client_));
    ASSERT_TRUE(WaitFor([&] { return List()->count() == 0 && MainList()->count() == 0; }));
    window->Timer1Timer();
    for (const char* label : {"Label1", "Label3", "Label7", "Label14", "Label16", "Label18", "Label20"})
        EXPECT_EQ(Value(label), "??") << label;
    for (const char* label : {"Label5", "Label9", "Label10"}) EXPECT_EQ(Value(label), "??:??:??") << label;

    // Escape closes the window and stops the refresh.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(window, &escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->Timer1Enabled());
}

TEST_F(ActiveUsersTest, WithoutASelectionNothingIsFilledOrDisconnected) {
    LogIn();
    ASSERT_TRUE(WaitFor([&] { return List()->count() == 1; }));
    MainList()->clearSelection();
    Action("UserInfos1")->trigger();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(List()->selectedItems().isEmpty());
    EXPECT_EQ(Value("Label1"), "??");

    // A selection made in the window itself is dropped by a command from an unselected main list.
    List()->setCurrentRow(0);
    Action("Usertrennen1")->trigger();
    EXPECT_TRUE(List()->selectedItems().isEmpty());
    EXPECT_TRUE(Exchange("NOOP\r\n", "200")) << client_->Received();
    EXPECT_TRUE(client_->Drain()) << "closed";
    EXPECT_EQ(List()->count(), 1);

    // The window's own button with its own selection disconnects.
    List()->setCurrentRow(0);
    window->findChild<QPushButton*>("Button2")->click();
    EXPECT_TRUE(WaitClosed(*client_));
}

TEST_F(ActiveUsersTest, OpensFromTheCountLabelAndTheSpeedBarAndSpeaksBothLanguages) {
    auto* countLabel = form->findChild<QLabel*>("ClientCountLabel");
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(countLabel, &release);
    EXPECT_TRUE(window->isVisible());
    window->findChild<QPushButton*>("Button1")->click();
    EXPECT_FALSE(window->isVisible());
    ASSERT_TRUE(Action("SpeedItem7")->isEnabled());
    Action("SpeedItem7")->trigger();
    EXPECT_TRUE(window->isVisible());

    struct Case {
        const char* control;
        const char* english;
        const char* german;
    };
    const Case cases[] = {
        {"Label4", "Transfered Data:", "Daten insgesammt:"},
        {"Label6", "Logged in at:", "Im System seit:"},
        {"Label12", "Idle since:", "Keine Aktivität seit:"},
        {"Label2", "Username:", "Username:"},
    };
    for (char letter : {'E', 'G'}) {
        Action(letter == 'E' ? "Englisch1" : "Deutsch1")->trigger();
        EXPECT_EQ(window->windowTitle(), letter == 'E' ? "Active Users" : "Aktive User");
        EXPECT_EQ(window->findChild<QPushButton*>("Button2")->text(),
                  letter == 'E' ? "Disconnect User" : "User trennen");
        for (const Case& c : cases)
            EXPECT_EQ(window->findChild<QLabel*>(c.control)->text(),
                      QString::fromUtf8(letter == 'E' ? c.english : c.german))
                << c.control;
    }
}

}  // namespace
}  // namespace vftp
