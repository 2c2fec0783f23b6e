// Helpers for socket tests: run the event loop until a condition holds (bounded in turns and time),
// and a plain blocking peer on 127.0.0.1 built from system calls, independent of the socket class.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

#include "platform/event_loop.h"

namespace vftp::test {

inline bool RunUntil(EventLoop& loop, const std::function<bool()>& done, int maxTurns = 2000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int i = 0; i < maxTurns && !done() && std::chrono::steady_clock::now() < deadline; ++i) loop.ProcessEvents(10);
    return done();
}

inline void RunTurns(EventLoop& loop, int turns) {
    for (int i = 0; i < turns; ++i) loop.ProcessEvents(5);
}

inline sockaddr_in Loopback(uint16_t port) {
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_port = htons(port);
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return sin;
}

inline uint16_t LocalPortOf(int fd) {
    sockaddr_in sin{};
    socklen_t len = sizeof sin;
    getsockname(fd, reinterpret_cast<sockaddr*>(&sin), &len);
    return ntohs(sin.sin_port);
}

// A blocking listener on an ephemeral loopback port.
class RawListener {
public:
    RawListener() {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sin = Loopback(0);
        bind(fd_, reinterpret_cast<sockaddr*>(&sin), sizeof sin);
        listen(fd_, 16);
        port_ = LocalPortOf(fd_);
    }
    ~RawListener() { Close(); }
    RawListener(const RawListener&) = delete;
    RawListener& operator=(const RawListener&) = delete;
    uint16_t Port() const { return port_; }
    std::string PortText() const { return std::to_string(port_); }
    int Fd() const { return fd_; }
    // Waits (bounded) for a pending connection and accepts it; -1 when none came.
    int Accept(int timeoutMs = 5000) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) != 1) return -1;
        return accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    }
    void Close() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

// A loopback port with nothing listening on it.
inline uint16_t UnusedPort() {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sin = Loopback(0);
    bind(fd, reinterpret_cast<sockaddr*>(&sin), sizeof sin);
    uint16_t port = LocalPortOf(fd);
    close(fd);
    return port;
}

inline int RawConnect(uint16_t port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sin = Loopback(port);
    if (connect(fd, reinterpret_cast<sockaddr*>(&sin), sizeof sin) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

inline bool WaitReadable(int fd, int timeoutMs = 5000) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, timeoutMs) == 1;
}

// Reads (bounded in time) until n bytes arrived or the peer closed.
inline std::string ReadBytes(int fd, size_t n, int timeoutMs = 5000) {
    std::string out;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buf[65536];
    while (out.size() < n && std::chrono::steady_clock::now() < deadline) {
        if (!WaitReadable(fd, 100)) continue;
        ssize_t r = recv(fd, buf, std::min(sizeof buf, n - out.size()), 0);
        if (r <= 0) break;
        out.append(buf, static_cast<size_t>(r));
    }
    return out;
}

inline void ResetClose(int fd) {
    linger l{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    close(fd);
}

}  // namespace vftp::test
