// A running engine on 127.0.0.1 with an ephemeral port, and scripted clients on plain sockets. The loop is
// pumped from the test's own thread, so every wait is a bounded number of loop turns.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "ftp/ftp_server.h"
#include "platform/event_loop.h"
#include "support/loopback_client.h"

namespace vftp::test {

class EngineTest : public ::testing::Test, protected LoopbackClients {
protected:
    void SetUp() override {
        server = std::make_unique<TFtpServer>(loop);
        server->Addr = "127.0.0.1";
        server->Port = "0";
        server->Start();
        port = std::stoi(server->Listener().GetBoundPort());
    }

    void TearDown() override { server.reset(); }

    // A client that has read its banner.
    std::unique_ptr<ScriptedClient> ConnectGreeted() {
        auto c = Connect();
        EXPECT_EQ(ReadLine(*c), "220 FTP Server ready.\r\n");
        return c;
    }
    void Login(ScriptedClient& c, const std::string& user = "joe") {
        ASSERT_EQ(Command(c, "USER " + user), "331 Password required for " + user + ".\r\n");
        ASSERT_EQ(Command(c, "PASS secret"), "230 User " + user + " logged in.\r\n");
    }
    EventLoop& ClientLoop() override { return loop; }

    EventLoop loop;
    std::unique_ptr<TFtpServer> server;
};

}  // namespace vftp::test
