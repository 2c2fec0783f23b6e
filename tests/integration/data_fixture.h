// Data connections for engine tests: a logged-in session whose home is a temporary folder on the drive view
// (C: is the host root), a passive connector that parses the 227 reply, an active listener for PORT and a
// plain data socket that sends and reads with the loop pumped in between. Every wait is bounded.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <regex>
#include <string>

#include "engine_fixture.h"
#include "support/temp_folder.h"

namespace vftp::test {

// A plain TCP socket on the test side of a data connection.
class DataSocket : public LoopbackSocket {
public:
    using LoopbackSocket::LoopbackSocket;

    // Connects to 127.0.0.1:port, from bindAddress when one is given (e.g. "127.0.0.2").
    static std::unique_ptr<DataSocket> ConnectTo(int port, const char* bindAddress = nullptr) {
        int fd = ConnectLoopback(port, bindAddress);
        return fd >= 0 ? std::make_unique<DataSocket>(fd) : nullptr;
    }

    int LocalPort() const { return PortOf(false); }
    int PeerPort() const { return PortOf(true); }

private:
    int PortOf(bool peer) const {
        sockaddr_in sa{};
        socklen_t len = sizeof sa;
        int rc = peer ? getpeername(Fd(), reinterpret_cast<sockaddr*>(&sa), &len)
                      : getsockname(Fd(), reinterpret_cast<sockaddr*>(&sa), &len);
        return rc == 0 ? ntohs(sa.sin_port) : -1;
    }
};

// A listening socket on 127.0.0.1 for active mode; its PORT command and a bounded accept.
class ActiveListener {
public:
    ActiveListener() {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        listen(fd_, 4);
        socklen_t len = sizeof sa;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len);
        port_ = ntohs(sa.sin_port);
    }
    ~ActiveListener() { close(fd_); }
    int Port() const { return port_; }
    std::string PortCommand() const {
        return "PORT 127,0,0,1," + std::to_string(port_ / 256) + "," + std::to_string(port_ % 256);
    }
    std::unique_ptr<DataSocket> TryAccept() {
        int fd = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        return fd >= 0 ? std::make_unique<DataSocket>(fd) : nullptr;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

// Bytes of every value in a pattern that does not repeat with the block size.
inline std::string BinaryContent(size_t size, unsigned seed = 7) {
    std::string bytes(size, '\0');
    unsigned x = seed;
    for (char& ch : bytes) {
        x = x * 1103515245u + 12345u;
        ch = static_cast<char>(x >> 16);
    }
    return bytes;
}

class DataEngineTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        server->OnClientConnect = [this](TFtpServer&, TFtpCtrlSocket& client, int) {
            client.HomeDirectory = folder.Local();
        };
    }

    std::unique_ptr<ScriptedClient> LoggedIn() {
        auto c = ConnectGreeted();
        Login(*c);
        return c;
    }
    TFtpCtrlSocket& Session(int index = 0) { return *server->Clients(index); }

    // The port of a 227 reply, -1 when the line is not one.
    static int PasvPort(const std::string& reply) {
        std::smatch m;
        static const std::regex form(R"(^227 Entering Passive Mode \((\d+),(\d+),(\d+),(\d+),(\d+),(\d+)\)\.\r\n$)");
        if (!std::regex_match(reply, m, form)) return -1;
        return std::stoi(m[5]) * 256 + std::stoi(m[6]);
    }
    // PASV, then the test's side of the data connection (connected, not yet accepted by the engine).
    std::unique_ptr<DataSocket> Passive(ScriptedClient& c) {
        std::string reply = Command(c, "PASV");
        int p = PasvPort(reply);
        EXPECT_GT(p, 0) << reply;
        return p > 0 ? DataSocket::ConnectTo(p) : nullptr;
    }
    std::unique_ptr<DataSocket> AcceptActive(ActiveListener& listener) {
        std::unique_ptr<DataSocket> data;
        PumpUntil([&] { return (data = listener.TryAccept()) != nullptr; });
        return data;
    }
    // Everything the engine sends until it ends the data; then the client closes its side, as clients do.
    std::string ReadToEnd(DataSocket& data) {
        PumpUntil([&] { return !data.Drain(); });
        data.Close();
        return data.Received();
    }
    // Sends the bytes while the loop runs, so the engine can take them.
    bool SendAll(DataSocket& data, const std::string& bytes) {
        size_t off = 0;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (off < bytes.size() && std::chrono::steady_clock::now() < deadline) {
            ssize_t n = send(data.Fd(), bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
            if (n > 0)
                off += static_cast<size_t>(n);
            else if (n < 0 && errno != EAGAIN)
                return false;
            loop.ProcessEvents(1);
        }
        return off == bytes.size();
    }
    // A line-based exchange on a plain socket (a control connection from another loopback address).
    std::string ReadLineOn(DataSocket& d) { return ReadLine(d); }
    std::string CommandOn(DataSocket& d, const std::string& line) {
        SendAll(d, line + "\r\n");
        return ReadLineOn(d);
    }
    // The next reply line, or "" when none comes within the bound; for "nothing more was said" checks.
    std::string NextLineIfAny(ScriptedClient& c, int turns = 50) {
        for (int i = 0; i < turns; ++i) {
            loop.ProcessEvents(1);
            c.Drain();
            std::string line = TakeLine(c.Received());
            if (!line.empty()) return line;
        }
        return "";
    }

    TempFolder folder{"vftp-data"};
};

}  // namespace vftp::test
