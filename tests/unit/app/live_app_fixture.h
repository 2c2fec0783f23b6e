// An application that has come up as at start-up (user table, brute force table, settings) and listens on
// 127.0.0.1 with an ephemeral port, so handlers that send or close run against real sessions.
#pragma once

#include <memory>
#include <string>

#include "support/loopback_client.h"
#include "unit/app/app_fixture.h"

namespace vftp::test {

class LiveAppTest : public AppTest, protected LoopbackClients {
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

    // A client the server admitted (it has read the greeting).
    std::unique_ptr<ScriptedClient> ConnectAdmitted() {
        auto c = Connect();
        EXPECT_EQ(ReadLine(*c), "220 Vostral FTP Server ready\r\n");
        return c;
    }
    bool WaitClients(int count) {
        return PumpUntil([&] { return app->FtpServer1().ClientCount() == count; });
    }
    TFtpCtrlSocket& Client(int index) { return *app->FtpServer1().Clients(index); }
    EventLoop& ClientLoop() override { return loop; }
};

}  // namespace vftp::test
