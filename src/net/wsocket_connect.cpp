// TCustomWSocket: opening connections — Listen, Accept, Dup (adopting an accepted handle) and Connect.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "net/socket_resolve.h"
#include "net/wsocket.h"

namespace vftp {

namespace {
// The classic socket library caps the listen queue at 5 (its SOMAXCONN), so 5 there means "as long as the
// system allows"; a queue of 5 here would let a burst of clients wait seconds for their banner.
int SystemBacklog(int backlog) { return backlog >= 5 ? SOMAXCONN : backlog; }
}  // namespace

namespace {

uint64_t g_nextGeneration = 0;

// Held open so that an accept failing for want of descriptors can still take the pending connection
// off the queue (and close it) instead of leaving the level-triggered listener ready for ever.
int g_spareDescriptor = -1;

void EnsureSpareDescriptor() {
    if (g_spareDescriptor < 0) g_spareDescriptor = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

void DropPendingConnection(int listenFd) {
    if (g_spareDescriptor < 0) return;
    ::close(g_spareDescriptor);
    g_spareDescriptor = -1;
    int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) ::close(fd);
    EnsureSpareDescriptor();
}

bool IsStreamProtocol(int protocol) { return protocol == IPPROTO_TCP; }

}  // namespace

void TCustomWSocket::AdoptHandle(TSocket handle) {
    hSocket_ = handle;
    handleGeneration_ = ++g_nextGeneration;
    writeWanted_ = readPaused_ = acceptPaused_ = false;
}

void TCustomWSocket::Listen() {
    if (!portAssigned_) {
        WSASetLastError(WSAEINVAL);
        FailOperation("listen: port not assigned");
        return;
    }
    if (!protoAssigned_) {
        WSASetLastError(WSAEINVAL);
        FailOperation("listen: protocol not assigned");
        return;
    }
    if (!addrAssigned_) {
        WSASetLastError(WSAEINVAL);
        FailOperation("listen: address not assigned");
        return;
    }
    try {
        if (!protoResolved_) {
            protocolNumber_ = WSocketResolveProto(proto_);
            socketType_ = protocolNumber_ == IPPROTO_UDP ? SOCK_DGRAM : SOCK_STREAM;
            protoResolved_ = true;
        }
        if (!portResolved_) {
            portNumber_ = WSocketResolvePort(port_, proto_);
            sin_.sin_port = htons(portNumber_);
            portResolved_ = true;
        }
        if (!addrResolved_) {
            sin_.sin_addr.s_addr = WSocketResolveHost(addr_);
            addrResolved_ = true;
        }
    } catch (const ESocketException& e) {
        ReportError(std::string("Listen: ") + e.what());
        return;
    }
    sin_.sin_family = AF_INET;
    // The server only ever listens for TCP.
    if (socketType_ != SOCK_STREAM || !IsStreamProtocol(protocolNumber_)) {
        ReportError("Listen: unexpected protocol.");
        return;
    }
    ClearSendQueue();
    DropHandle();  // left by an earlier Listen that failed at listen
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, protocolNumber_);
    if (fd < 0) {
        WSASetLastErrorFromErrno(errno);
        FailOperation("socket");
        return;
    }
    // Lets a restarted server bind its port while old connections linger in TIME_WAIT; Linux still
    // refuses a second listener on the same port.
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&sin_), sizeof sin_) != 0) {
        int err = errno;
        ::close(fd);
        WSASetLastErrorFromErrno(err);
        FailOperation("Bind");
        return;
    }
    AdoptHandle(fd);
    ChangeState(TSocketState::wsBound);
    if (::listen(hSocket_, SystemBacklog(ListenBacklog)) != 0) {
        WSASetLastErrorFromErrno(errno);
        FailOperation("Listen");
        return;
    }
    ChangeState(TSocketState::wsListening);
    if (state_ != TSocketState::wsListening) return;  // a handler closed it again
    selectMask_ = FD_ACCEPT | FD_CLOSE;
    if (!WatchHandle(EPOLLIN)) {
        FailOperation("WSAASyncSelect");
        return;
    }
    EnsureSpareDescriptor();
}

TSocket TCustomWSocket::Accept() {
    if (state_ != TSocketState::wsListening) {
        WSASetLastError(WSAEINVAL);
        FailOperation("not a listening socket");
        return INVALID_SOCKET;
    }
    acceptCalled_ = true;
    if (acceptPaused_) {
        acceptPaused_ = false;
        UpdateInterest();
    }
    socklen_t len = sizeof sin_;
    int fd = ::accept4(hSocket_, reinterpret_cast<sockaddr*>(&sin_), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
        int err = errno;
        if (err == EMFILE || err == ENFILE) DropPendingConnection(hSocket_);
        WSASetLastErrorFromErrno(err);
        FailOperation("Accept");
        return INVALID_SOCKET;
    }
    acceptedHandle_ = fd;
    return fd;
}

void TCustomWSocket::Dup(TSocket handle) {
    // Descriptor 0 is a valid socket on Linux when standard input was closed.
    if (handle < 0) {
        WSASetLastError(WSAEINVAL);
        FailOperation("Dup");
        return;
    }
    if (state_ != TSocketState::wsClosed) {
        UnwatchHandle();
        if (hSocket_ != INVALID_SOCKET && ::close(hSocket_) != 0 && errno != EINTR) {
            WSASetLastErrorFromErrno(errno);
            hSocket_ = INVALID_SOCKET;
            FailOperation("Dup (closesocket)");
            return;
        }
        hSocket_ = INVALID_SOCKET;
        ChangeState(TSocketState::wsClosed);
    }
    // Bytes left queued from an earlier connection must never reach this peer.
    ClearSendQueue();
    AdoptHandle(handle);
    int flags = fcntl(handle, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK) == 0) fcntl(handle, F_SETFL, flags | O_NONBLOCK);
    if (!ReadBufferSizes()) return;
    ApplyLinger();
    // Honoured on adopted handles too: a control connection sends two replies in a row (150, then 226), and
    // with Nagle the second waits for the client's delayed acknowledgement.
    if (!ApplyNoDelay()) return;
    selectMask_ = FD_READ | FD_WRITE | FD_CLOSE;
    if (!WatchHandle(EPOLLIN | EPOLLRDHUP)) {
        FailOperation("WSAAsyncSelect");
        return;
    }
    ChangeState(TSocketState::wsConnected);
    // Write readiness once at the start of the connection, as after a connect.
    PostWriteNotification();
}

void TCustomWSocket::Connect() {
    if (hSocket_ != INVALID_SOCKET && state_ != TSocketState::wsClosed) {
        ReportError("Connect: Socket already in use");
        return;
    }
    if (!portAssigned_) {
        ReportError("Connect: No Port Specified");
        return;
    }
    if (!addrAssigned_) {
        ReportError("Connect: No IP Address Specified");
        return;
    }
    if (!protoAssigned_) {
        ReportError("Connect: No Protocol Specified");
        return;
    }
    try {
        if (!protoResolved_) {
            protocolNumber_ = WSocketResolveProto(proto_);
            socketType_ = protocolNumber_ == IPPROTO_TCP   ? SOCK_STREAM
                          : protocolNumber_ == IPPROTO_UDP ? SOCK_DGRAM
                                                           : SOCK_RAW;
            protoResolved_ = true;
        }
        if (!portResolved_) {
            portNumber_ = WSocketResolvePort(port_, proto_);
            sin_.sin_port = htons(portNumber_);
            portResolved_ = true;
        }
        if (!localPortResolved_) {
            localPortNumber_ = WSocketResolvePort(localPort_, proto_);
            localPortResolved_ = true;
        }
        if (!addrResolved_) {
            sin_.sin_addr.s_addr = WSocketResolveHost(addr_);
            addrResolved_ = true;
        }
    } catch (const ESocketException& e) {
        ReportError(std::string("connect: ") + e.what());
        return;
    }
    sin_.sin_family = AF_INET;
    // The server only ever connects over TCP.
    if (socketType_ != SOCK_STREAM) {
        ReportError("connect: unexpected protocol.");
        return;
    }
    ClearSendQueue();
    DropHandle();
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, protocolNumber_);
    if (fd < 0) {
        WSASetLastErrorFromErrno(errno);
        FailOperation("Connect (socket)");
        return;
    }
    AdoptHandle(fd);
    if (!ReadBufferSizes()) return;
    ChangeState(TSocketState::wsOpened);
    if (state_ != TSocketState::wsOpened) {
        WSASetLastError(WSAEINVAL);
        FailOperation("Connect (Invalid operation in OnChangeState)");
        return;
    }
    int on = 1;
    if (setsockopt(hSocket_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
        WSASetLastErrorFromErrno(errno);
        FailOperation("setsockopt(SO_REUSEADDR)");
        return;
    }
    if (!ApplyNoDelay()) return;
    ApplyLinger();
    ApplyKeepAlive();
    if (localPortNumber_ != 0 || localAddr_ != "0.0.0.0") BindLocal();
    selectMask_ = FD_READ | FD_WRITE | FD_ACCEPT | FD_CONNECT | FD_CLOSE;
    if (::connect(hSocket_, reinterpret_cast<const sockaddr*>(&sin_), sizeof sin_) != 0 && errno != EINPROGRESS) {
        WSASetLastErrorFromErrno(errno);
        lastError_ = WSAGetLastError();
        FailOperation("Connect");
        return;
    }
    // The completion (or refusal) shows as write readiness or an error on the handle.
    if (!WatchHandle(EPOLLOUT | EPOLLIN | EPOLLRDHUP)) {
        FailOperation("WSAAsyncSelect");
        return;
    }
    ChangeState(TSocketState::wsConnecting);
}

void TCustomWSocket::BindLocal() {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(localPortNumber_);
    local.sin_addr.s_addr = WSocketResolveHost(localAddr_);
    if (::bind(hSocket_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        // A port below 1024 that cannot be had (the data port 20 of a server run by an ordinary user, or one
        // another program holds) gives way to a port of the system's choice.
        bool retried = false;
        if (localPortNumber_ != 0 && localPortNumber_ < 1024) {
            local.sin_port = 0;
            retried = ::bind(hSocket_, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
        }
        if (!retried) {
            ReportError("Bind socket failed - " + WSocketErrorDesc(WinsockErrorFromErrno(errno)));
            return;
        }
    }
    socklen_t len = sizeof local;
    if (getsockname(hSocket_, reinterpret_cast<sockaddr*>(&local), &len) != 0) {
        ReportError("Winsock get socket name failed - " + WSocketErrorDesc(WinsockErrorFromErrno(errno)));
        return;
    }
    localPortNumber_ = ntohs(local.sin_port);
    localPort_ = std::to_string(localPortNumber_);
}

}  // namespace vftp
