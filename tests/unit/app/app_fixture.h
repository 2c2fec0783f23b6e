// An application in a temporary home folder with a front end that records what it is shown, and sessions
// that handlers can be called with directly (no connection needed for most policy decisions).
#pragma once

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/ftp_server_app.h"
#include "platform/date_time.h"
#include "platform/event_loop.h"
#include "support/temp_folder.h"

namespace vftp::test {

class RecordingFrontEnd : public TFrontEnd {
public:
    void ShowServerStatus(bool listening) override { statuses.push_back(listening); }
    void ShowClientCount(const std::string& label, const std::string& hint) override {
        countLabel = label;
        trayHint = hint;
    }
    void ShowStartTime(const std::string& text) override { startTime = text; }
    void ShowInformation(const std::string& text) override { informations.push_back(text); }
    bool AskLanguage(char& letter) override {
        ++languageQuestions;
        letter = answerLanguage;
        return confirmLanguage;
    }
    void ApplyLanguage(char letter) override { appliedLanguages.push_back(letter); }
    void RequestClose() override { ++closeRequests; }

    std::vector<bool> statuses;
    std::string countLabel, trayHint, startTime;
    std::vector<std::string> informations;
    int languageQuestions = 0;
    char answerLanguage = 'G';
    bool confirmLanguage = true;
    std::vector<char> appliedLanguages;
    int closeRequests = 0;
};

class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        TAppStartup startup;
        startup.HomeFolder = home.Path();
        app = std::make_unique<TFtpServerApp>(loop, frontEnd, startup);
        app->Users().ClearUserTable();
    }
    void TearDown() override { app.reset(); }

    // A session as the engine would hand it to the hooks, without a connection.
    std::unique_ptr<TFtpCtrlSocket> Session(const std::string& peer, const std::string& user = "") {
        auto s = std::make_unique<TFtpCtrlSocket>(loop);
        s->PeerAddress = peer;
        s->UserName = user;
        return s;
    }
    // Fills a user slot; paths in local form.
    TUserRecord& SetUser(int slot, const std::string& name, const std::string& password, const std::string& path1,
                         const std::string& rights = "r") {
        TUserRecord& r = app->Users().UserTable()[static_cast<size_t>(slot)];
        r.UserName = name;
        r.Password = password;
        r.Path1 = path1;
        r.Rights = rights;
        return r;
    }
    const std::vector<std::string>& LogLines() const { return app->InfoMemo.Lines(); }

    EventLoop loop;
    TempFolder home;
    RecordingFrontEnd frontEnd;
    std::unique_ptr<TFtpServerApp> app;
};

// bob (password "secret", root C:\ftp\) in slot 0, log lines in English and the clock standing at
// 07.03.2024 14:05:09.
class BobAppTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        SetClockForTesting([] { return EncodeDateTime(2024, 3, 7, 14, 5, 9, 0); });
        app->LanguageLetter = 'E';
        SetUser(0, "bob", "secret", "C:\\ftp\\");
    }
    void TearDown() override {
        SetClockForTesting({});
        AppTest::TearDown();
    }
};

}  // namespace vftp::test
