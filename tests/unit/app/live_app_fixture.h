// An application that has come up as at start-up (user table, brute force table, settings) and listens on
// 127.0.0.1 with an ephemeral port, so handlers that send or close run against real sessions.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "integration/engine_fixture.h"
#include "unit/app/app_fixture.h"

namespace vftp::test {

class LiveAppTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        app->FtpServer1().Addr = "127.0.0.1";
        app->FtpServer1().Port = "0";
        app->FtpServer1().Start();
        port = std::stoi(app->FtpServer1().Listener().GetBoundPort());
        app->FormShow();
        // The posted start-up step asks for the language once; after it the model is ours to set.
        ASSERT_TRUE(PumpUntil([&] { return frontEnd.languageQuestions > 0; }));
        ASSERT_NE(app->ProtectServer(), nullptr);
        app->InfoMemo.Clear();
    }
    void TearDown() override {
        SetClockForTesting({});
        AppTest::TearDown();
    }

    // Runs loop turns until pred holds or the time runs out (2 s, at most 2000 turns).
    bool PumpUntil(const std::function<bool()>& pred) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        for (int turn = 0; turn < 2000 && std::chrono::steady_clock::now() < deadline; ++turn) {
            if (pred()) return true;
            loop.ProcessEvents(1);
        }
        return pred();
    }
    void Pump(int turns = 5) {
        for (int i = 0; i < turns; ++i) loop.ProcessEvents(1);
    }

    std::unique_ptr<ScriptedClient> Connect() {
        auto c = std::make_unique<ScriptedClient>(port);
        c->SetPump([this] { loop.ProcessEvents(1); });
        return c;
    }
    // The next complete line (with its CR LF), or "" when none arrived in time.
    std::string ReadLine(ScriptedClient& c) {
        std::string line;
        PumpUntil([&] {
            c.Drain();
            auto pos = c.Received().find("\r\n");
            if (pos == std::string::npos) return false;
            line = c.Received().substr(0, pos + 2);
            c.Received().erase(0, pos + 2);
            return true;
        });
        return line;
    }
    std::string Command(ScriptedClient& c, const std::string& line) {
        c.Send(line + "\r\n");
        return ReadLine(c);
    }
    // A client the server admitted (it has read the greeting).
    std::unique_ptr<ScriptedClient> ConnectAdmitted() {
        auto c = Connect();
        EXPECT_EQ(ReadLine(*c), "220 Vostral FTP Server ready\r\n");
        return c;
    }
    // True once the server has closed the connection; Received() holds what came before.
    bool WaitClosed(ScriptedClient& c) {
        return PumpUntil([&] { return !c.Drain(); });
    }
    bool WaitClients(int count) {
        return PumpUntil([&] { return app->FtpServer1().ClientCount() == count; });
    }
    TFtpCtrlSocket& Client(int index) { return *app->FtpServer1().Clients(index); }

    int port = 0;
};

}  // namespace vftp::test
