// A running engine on 127.0.0.1 with an ephemeral port, and scripted clients on plain sockets. The loop is
// pumped from the test's own thread, so every wait is a bounded number of loop turns.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "ftp/ftp_server.h"
#include "platform/event_loop.h"

namespace vftp::test {

class ScriptedClient {
public:
    explicit ScriptedClient(int port) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(static_cast<uint16_t>(port));
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
            close(fd_);
            fd_ = -1;
            return;
        }
        fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
    }
    ~ScriptedClient() { Close(); }
    ScriptedClient(const ScriptedClient&) = delete;
    ScriptedClient& operator=(const ScriptedClient&) = delete;

    bool Connected() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    void Close() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }
    // Closes with a reset instead of a FIN.
    void Reset() {
        linger l{1, 0};
        setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        Close();
    }
    bool Send(const std::string& bytes) {
        size_t off = 0;
        for (int tries = 0; off < bytes.size() && tries < 10000; ++tries) {
            ssize_t n = send(fd_, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
            if (n > 0)
                off += static_cast<size_t>(n);
            else if (n < 0 && errno != EAGAIN)
                return false;
            else if (pump_)
                pump_();
        }
        return off == bytes.size();
    }
    // Reads what is there without waiting; false once the server closed the connection.
    bool Drain() {
        char buf[8192];
        for (;;) {
            ssize_t n = recv(fd_, buf, sizeof buf, 0);
            if (n > 0) {
                received_.append(buf, static_cast<size_t>(n));
                continue;
            }
            if (n == 0) return false;
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
    }
    std::string& Received() { return received_; }
    void SetPump(std::function<void()> pump) { pump_ = std::move(pump); }

private:
    int fd_ = -1;
    std::string received_;
    std::function<void()> pump_;
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<TFtpServer>(loop);
        server->Addr = "127.0.0.1";
        server->Port = "0";
        server->Start();
        port = std::stoi(server->Listener().GetBoundPort());
    }

    void TearDown() override { server.reset(); }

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
    // A client that has read its banner.
    std::unique_ptr<ScriptedClient> ConnectGreeted() {
        auto c = Connect();
        EXPECT_EQ(ReadLine(*c), "220 FTP Server ready.\r\n");
        return c;
    }
    std::string Command(ScriptedClient& c, const std::string& line) {
        c.Send(line + "\r\n");
        return ReadLine(c);
    }
    void Login(ScriptedClient& c, const std::string& user = "joe") {
        ASSERT_EQ(Command(c, "USER " + user), "331 Password required for " + user + ".\r\n");
        ASSERT_EQ(Command(c, "PASS secret"), "230 User " + user + " logged in.\r\n");
    }
    // True once the server has closed the connection (all data before it has been read).
    bool WaitClosed(ScriptedClient& c) {
        return PumpUntil([&] { return !c.Drain(); });
    }

    EventLoop loop;
    std::unique_ptr<TFtpServer> server;
    int port = 0;
};

}  // namespace vftp::test
