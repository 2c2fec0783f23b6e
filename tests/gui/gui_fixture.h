// The main window over a real application in a temporary home folder, the server listening on 127.0.0.1 with
// a port of the system's choice, and Qt's loop (which drives the server's through the bridge) run until a
// condition holds.
#pragma once

#include <QAction>
#include <QCoreApplication>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/ftp_server_app.h"
#include "support/loopback_client.h"
#include "support/qt_wait.h"
#include "support/temp_folder.h"
#include "ui/ftp_server_form.h"

namespace vftp::test {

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

    // A client of the window's server that has read the greeting; nullptr when none came. The fixture owns it.
    ScriptedClient* Connect() {
        clients_.push_back(std::make_unique<ScriptedClient>(port));
        ScriptedClient& client = *clients_.back();
        client.SetPump([] { QCoreApplication::processEvents(); });
        return ReadLine(client).rfind("220", 0) == 0 ? &client : nullptr;
    }
    // The next complete line (with its CR LF) while Qt's loop runs, or "" when none came in time.
    std::string ReadLine(LoopbackSocket& s) {
        std::string line;
        WaitFor([&] {
            s.Drain();
            line = TakeLine(s.Received());
            return !line.empty();
        });
        return line;
    }
    // True once the server has closed the connection.
    bool WaitClosed(LoopbackSocket& s) {
        return WaitFor([&] { return !s.Drain(); });
    }
    QAction* Action(const char* name) { return form->findChild<QAction*>(name); }

    TempFolder folder_{"vftp-gui"};
    std::string home_ = folder_.Path();
    EventLoop loop;
    std::unique_ptr<TFtpServerForm> form;
    std::unique_ptr<TFtpServerApp> app;
    std::vector<std::string> informations;
    int languageQuestions = 0;
    int port = 0;
    std::vector<std::unique_ptr<ScriptedClient>> clients_;
};

}  // namespace vftp::test
