// Scripted clients on plain 127.0.0.1 sockets for tests that pump an event loop from their own thread, and the
// waits every such fixture needs. Each wait is bounded in loop turns and in time.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/event_loop.h"

namespace vftp::test {

// A socket connected to 127.0.0.1:port (from bindAddress when one is given, e.g. "127.0.0.2"); -1 on failure.
inline int ConnectLoopback(int port, const char* bindAddress = nullptr) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (bindAddress) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, bindAddress, &local.sin_addr);
        if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            close(fd);
            return -1;
        }
    }
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Takes the first complete line (with its CR LF) off the front of received; "" while there is none.
inline std::string TakeLine(std::string& received) {
    auto pos = received.find("\r\n");
    if (pos == std::string::npos) return "";
    std::string line = received.substr(0, pos + 2);
    received.erase(0, pos + 2);
    return line;
}

// A non-blocking socket on the test's side of a connection; owns the descriptor and what has been read.
class LoopbackSocket {
public:
    LoopbackSocket() = default;
    explicit LoopbackSocket(int fd) : fd_(fd) {
        if (fd_ >= 0) fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
    }
    ~LoopbackSocket() { Close(); }
    LoopbackSocket(const LoopbackSocket&) = delete;
    LoopbackSocket& operator=(const LoopbackSocket&) = delete;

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
    // Reads what is there without waiting; false once the peer has closed (or reset) the connection.
    bool Drain() {
        char buf[65536];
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

private:
    int fd_ = -1;
    std::string received_;
};

// A control connection to 127.0.0.1:port; Send runs the pump while the socket is full.
class ScriptedClient : public LoopbackSocket {
public:
    explicit ScriptedClient(int port) : LoopbackSocket(ConnectLoopback(port)) {}

    bool Send(const std::string& bytes) {
        size_t off = 0;
        for (int tries = 0; off < bytes.size() && tries < 10000; ++tries) {
            ssize_t n = send(Fd(), bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
            if (n > 0)
                off += static_cast<size_t>(n);
            else if (n < 0 && errno != EAGAIN)
                return false;
            else if (pump_)
                pump_();
        }
        return off == bytes.size();
    }
    void SetPump(std::function<void()> pump) { pump_ = std::move(pump); }

private:
    std::function<void()> pump_;
};

// The waits and exchanges of a fixture that runs a loop and connects clients to a server listening on port.
class LoopbackClients {
public:
    virtual ~LoopbackClients() = default;

protected:
    virtual EventLoop& ClientLoop() = 0;

    // Runs loop turns until pred holds or the time runs out (2 s, at most 2000 turns).
    bool PumpUntil(const std::function<bool()>& pred) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        for (int turn = 0; turn < 2000 && std::chrono::steady_clock::now() < deadline; ++turn) {
            if (pred()) return true;
            ClientLoop().ProcessEvents(1);
        }
        return pred();
    }
    void Pump(int turns = 5) {
        for (int i = 0; i < turns; ++i) ClientLoop().ProcessEvents(1);
    }

    std::unique_ptr<ScriptedClient> Connect() {
        auto c = std::make_unique<ScriptedClient>(port);
        c->SetPump([this] { ClientLoop().ProcessEvents(1); });
        return c;
    }
    // The next complete line (with its CR LF), or "" when none arrived in time.
    std::string ReadLine(LoopbackSocket& s) {
        std::string line;
        PumpUntil([&] {
            s.Drain();
            line = TakeLine(s.Received());
            return !line.empty();
        });
        return line;
    }
    std::string Command(ScriptedClient& c, const std::string& line) {
        c.Send(line + "\r\n");
        return ReadLine(c);
    }
    // True once the server has closed the connection; Received() holds what came before.
    bool WaitClosed(LoopbackSocket& s) {
        return PumpUntil([&] { return !s.Drain(); });
    }

    int port = 0;
};

}  // namespace vftp::test
