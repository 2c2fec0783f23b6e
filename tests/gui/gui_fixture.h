// The main window over a real application in a temporary home folder, the server listening on 127.0.0.1 with
// a port of the system's choice, and Qt's loop (which drives the server's through the bridge) run until a
// condition holds.
#pragma once

#include <QAction>
#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/ftp_server_app.h"
#include "support/temp_folder.h"
#include "ui/ftp_server_form.h"

namespace vftp::test {

// Runs Qt's loop until pred holds: at most 3000 turns and the given seconds.
inline bool WaitForQt(const std::function<bool()>& pred, int seconds = 5) {
    QTimer tick;
    tick.start(2);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (int turn = 0; turn < 3000 && std::chrono::steady_clock::now() < deadline; ++turn) {
        if (pred()) return true;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return pred();
}

class GuiWindowTest : public ::testing::Test {
protected:
    void TearDown() override { StopWindow(); }

    // A window and its application in the home folder; the language question answers German.
    void StartWindow() {
        form = std::make_unique<TFtpServerForm>(loop);
        form->InformationBox = [this](const std::string& text) { informations.push_back(text); };
        form->LanguageQuestion = [this](char& letter) {
            ++languageQuestions;
            letter = 'G';
            return true;
        };
        TAppStartup startup;
        startup.HomeFolder = home_;
        startup.PortOverride = "0";
        app = std::make_unique<TFtpServerApp>(loop, *form, startup);
        app->FtpServer1().Addr = "127.0.0.1";
        form->Attach(*app);
        form->Start();
        ASSERT_TRUE(WaitFor([&] { return app->FtpServer1().IsListening(); }));
        port = std::stoi(app->FtpServer1().Listener().GetBoundPort());
    }
    // Closing the window runs the application's close path once.
    void StopWindow() {
        if (form) form->close();
        EXPECT_TRUE(app == nullptr || app->Closed());
        if (form) form->Detach();
        app.reset();
        form.reset();
    }

    bool WaitFor(const std::function<bool()>& pred) { return WaitForQt(pred); }
    QAction* Action(const char* name) { return form->findChild<QAction*>(name); }

    TempFolder folder_{"vftp-gui"};
    std::string home_ = folder_.Path();
    EventLoop loop;
    std::unique_ptr<TFtpServerForm> form;
    std::unique_ptr<TFtpServerApp> app;
    std::vector<std::string> informations;
    int languageQuestions = 0;
    int port = 0;
};

}  // namespace vftp::test
