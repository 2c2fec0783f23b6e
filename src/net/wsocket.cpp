// TCustomWSocket: construction, properties, state changes, error reporting and the close path.
#include "net/wsocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

#include "net/net_logger.h"

namespace vftp {

namespace {

// Counts sockets that have been constructed and not yet destroyed, across all threads. Always read
// or changed under g_liveMutex.
std::mutex g_liveMutex;
int g_liveSockets = 0;

// Treats every byte at or below a space as blank, control characters included.
std::string Trim(const std::string& text) {
    size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
    return text.substr(b, e - b);
}

}  // namespace

const char* SocketStateName(TSocketState state) {
    switch (state) {
        case TSocketState::wsInvalidState: return "wsInvalidState";
        case TSocketState::wsOpened: return "wsOpened";
        case TSocketState::wsBound: return "wsBound";
        case TSocketState::wsConnecting: return "wsConnecting";
        case TSocketState::wsSocksConnected: return "wsSocksConnected";
        case TSocketState::wsConnected: return "wsConnected";
        case TSocketState::wsAccepting: return "wsAccepting";
        case TSocketState::wsListening: return "wsListening";
        case TSocketState::wsClosed: return "wsClosed";
    }
    // Reached only for a value outside the listed enumerators.
    return "wsInvalidState";
}

// Resets first, so every field starts out in the closed state before the socket is counted.
TCustomWSocket::TCustomWSocket(EventLoop& loop) : MessageTarget(loop) {
    ResetToDefaults();
    std::lock_guard<std::mutex> lock(g_liveMutex);
    ++g_liveSockets;
}

TCustomWSocket::~TCustomWSocket() {
    // Set before closing so that DoClose skips OnSessionClosed during destruction.
    destroying_ = true;
    if (state_ != TSocketState::wsClosed) {
        // A destructor must not throw, so errors that Close reports by exception are swallowed.
        try {
            Close();
        } catch (...) {
        }
    }
    DropHandle();  // a handle left behind by a failed Listen or Connect
    {
        std::lock_guard<std::mutex> lock(g_liveMutex);
        --g_liveSockets;
    }
    ClearSendQueue();
    *alive_ = false;
}

int TCustomWSocket::LiveSocketCount() {
    std::lock_guard<std::mutex> lock(g_liveMutex);
    return g_liveSockets;
}

// ---- properties ----

void TCustomWSocket::SetAddr(const std::string& value) {
    // All setters refuse changes unless the socket is closed. ReportError either fires OnError or
    // throws.
    if (state_ != TSocketState::wsClosed) {
        ReportError("Cannot change Addr if not closed");
        return;
    }
    std::string t = Trim(value);
    // Setting the same trimmed text again keeps the resolved value. A change, or any set while
    // nothing is assigned, clears addrResolved_ so the text is resolved again. Empty text leaves
    // addrAssigned_ false.
    if (t != addr_ || !addrAssigned_) {
        addr_ = t;
        addrAssigned_ = !t.empty();
        addrResolved_ = false;
    }
}

void TCustomWSocket::SetPort(const std::string& value) {
    if (state_ != TSocketState::wsClosed) {
        ReportError("Cannot change Port if not closed");
        return;
    }
    std::string t = Trim(value);
    if (t != port_ || !portAssigned_) {
        port_ = t;
        portAssigned_ = !t.empty();
        portResolved_ = false;
    }
}

void TCustomWSocket::SetProto(const std::string& value) {
    if (state_ != TSocketState::wsClosed) {
        ReportError("Cannot change Proto if not closed");
        return;
    }
    std::string t = Trim(value);
    if (t != proto_ || !protoAssigned_) {
        proto_ = t;
        protoAssigned_ = !t.empty();
        protoResolved_ = false;
    }
}

void TCustomWSocket::SetLocalPort(const std::string& value) {
    if (state_ != TSocketState::wsClosed) {
        ReportError("Cannot change LocalPort if not closed");
        return;
    }
    // Unlike the setters above, LocalPort is neither trimmed nor compared, and every call
    // invalidates its resolution.
    localPort_ = value;
    localPortResolved_ = false;
}

void TCustomWSocket::SetLocalAddr(const std::string& value) {
    if (state_ != TSocketState::wsClosed) {
        ReportError("Cannot change LocalAddr if not closed");
        return;
    }
    // Empty text means the wildcard address 0.0.0.0.
    localAddr_ = value.empty() ? "0.0.0.0" : value;
}

int TCustomWSocket::SendFlags() const {
    // This getter throws directly rather than going through ReportError, so an OnError handler
    // does not catch this case.
    if (sendFlags_ != wsSendNormal && sendFlags_ != wsSendUrgent) throw ESocketException("Invalid internal SendFlags");
    return sendFlags_;
}

void TCustomWSocket::SetSendFlags(int value) {
    if (value != wsSendNormal && value != wsSendUrgent) {
        ReportError("Invalid SendFlags");
        return;
    }
    sendFlags_ = value;
}

// ---- events ----

void TCustomWSocket::TriggerSessionAvailable(int errCode) {
    if (OnSessionAvailable) OnSessionAvailable(*this, errCode);
}

void TCustomWSocket::TriggerSessionConnected(int errCode) {
    if (OnSessionConnected) OnSessionConnected(*this, errCode);
}

// Returns false when no handler is set, so the caller can tell that nobody consumed the data.
bool TCustomWSocket::TriggerDataAvailable(int errCode) {
    if (!OnDataAvailable) return false;
    OnDataAvailable(*this, errCode);
    return true;
}

void TCustomWSocket::TriggerDataSent(int errCode) {
    if (OnDataSent) OnDataSent(*this, errCode);
}

void TCustomWSocket::TriggerSessionClosed(int errCode) {
    if (OnSessionClosed) OnSessionClosed(*this, errCode);
}

void TCustomWSocket::TriggerChangeState(TSocketState oldState, TSocketState newState) {
    if (OnChangeState) OnChangeState(*this, oldState, newState);
}

void TCustomWSocket::TriggerError() {
    if (OnError) OnError(*this);
}

// The new state is stored before the event fires, so a handler reading the state sees the new
// value. The event fires only on a real change.
void TCustomWSocket::ChangeState(TSocketState newState) {
    TSocketState oldState = state_;
    state_ = newState;
    if (oldState != newState) TriggerChangeState(oldState, newState);
}

// ---- errors ----

void TCustomWSocket::FailOperation(const std::string& operation) {
    // Builds text such as "Connection reset by peer (#10054 in send)" from the calling thread's
    // last error.
    int e = WSAGetLastError();
    std::string text = WSocketErrorDesc(e) + " (#" + std::to_string(e) + " in " + operation + ")";
    // A reset or not-connected error ends the session. The handle is dropped, OnSessionClosed
    // fires if the socket was not already closed, and the state becomes closed, all before the
    // error is reported.
    if (e == WSAECONNRESET || e == WSAENOTCONN) {
        DropHandle();
        if (state_ != TSocketState::wsClosed) {
            auto alive = alive_;
            TriggerSessionClosed(e);
            // The close handler may have destroyed the object, so the method returns before
            // touching any member.
            if (!*alive) return;
        }
        ChangeState(TSocketState::wsClosed);
    }
    lastError_ = e;
    ReportError(text);
}

// With an OnError handler the text is dropped and nothing is thrown. Without one, an
// ESocketException carries the text, so callers must return right after this call.
void TCustomWSocket::ReportError(const std::string& text) {
    if (OnError) {
        TriggerError();
        return;
    }
    throw ESocketException(text);
}

// ---- options ----

void TCustomWSocket::ApplyLinger() {
    // wsLingerNoSet leaves the system default untouched.
    if (LingerOnOff == TSocketLingerOnOff::wsLingerNoSet) return;
    if (hSocket_ == INVALID_SOCKET) {
        ReportError("Cannot set linger option at this time");
        return;
    }
    linger value{};
    value.l_onoff = LingerOnOff == TSocketLingerOnOff::wsLingerOn ? 1 : 0;
    // LingerTimeout is cast to 16 bits before being stored in l_linger.
    value.l_linger = static_cast<uint16_t>(LingerTimeout);
    if (setsockopt(hSocket_, SOL_SOCKET, SO_LINGER, &value, sizeof value) != 0) {
        WSASetLastErrorFromErrno(errno);
        FailOperation("setsockopt(SO_LINGER)");
    }
}

bool TCustomWSocket::ReadBufferSizes() {
    socklen_t len = sizeof sndBufSize_;
    // If the first read fails, the second is skipped. A false return tells the caller to stop its
    // setup, unless FailOperation has already thrown.
    if (getsockopt(hSocket_, SOL_SOCKET, SO_SNDBUF, &sndBufSize_, &len) != 0) {
        WSASetLastErrorFromErrno(errno);
        FailOperation("getsockopt(SO_SNDBUF)");
        return false;
    }
    len = sizeof rcvBufSize_;
    if (getsockopt(hSocket_, SOL_SOCKET, SO_RCVBUF, &rcvBufSize_, &len) != 0) {
        WSASetLastErrorFromErrno(errno);
        FailOperation("getsockopt(SO_RCVBUF)");
        return false;
    }
    return true;
}

bool TCustomWSocket::ApplyNoDelay() {
    const int on = 1;
    // Applied only when the wsoTcpNoDelay bit is set; otherwise the call reports success.
    if ((ComponentOptions & wsoTcpNoDelay) && setsockopt(hSocket_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0) {
        WSASetLastErrorFromErrno(errno);
        FailOperation("setsockopt(IPPROTO_TCP, TCP_NODELAY)");
        return false;
    }
    return true;
}

void TCustomWSocket::ApplyKeepAlive() {
    if (KeepAliveOnOff == TSocketKeepAliveOnOff::wsKeepAliveOff) return;
    int on = 1;
    if (KeepAliveOnOff == TSocketKeepAliveOnOff::wsKeepAliveOnSystem) {
        if (setsockopt(hSocket_, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) != 0) {
            WSASetLastErrorFromErrno(errno);
            FailOperation("setsockopt(SO_KEEPALIVE)");
        }
        return;
    }
    // The times are divided by 1000 and floored at 1. Example: 2500 gives 2 and 500 gives 1.
    int idle = std::max(1, KeepAliveTime / 1000);
    int interval = std::max(1, KeepAliveInterval / 1000);
    // The calls run in order and the first failure stops the chain, so errno comes from the
    // failing call. Any of the three failures gives one report under the label below.
    if (setsockopt(hSocket_, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) != 0 ||
        setsockopt(hSocket_, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle) != 0 ||
        setsockopt(hSocket_, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval) != 0) {
        WSASetLastErrorFromErrno(errno);
        FailOperation("WSocket_WSAIoctl(SIO_KEEPALIVE_VALS)");
    }
}

// ---- close ----

void TCustomWSocket::Close() { DoClose(true, 0); }

void TCustomWSocket::Abort() {
    // Queued data is discarded so that nothing more is sent. For a connected TCP socket, linger is
    // forced off before the close, which runs without a write shutdown.
    ClearSendQueue();
    if (state_ == TSocketState::wsConnected && protocolNumber_ == IPPROTO_TCP) {
        LingerOnOff = TSocketLingerOnOff::wsLingerOff;
        ApplyLinger();
    }
    DoClose(false, 0);
}

void TCustomWSocket::Shutdown(int how) {
    if (hSocket_ == INVALID_SOCKET) return;
    if (CheckLogOptions(NetLogger, TLogOption::loWsockInfo))
        NetLogger->DoDebugLog(
            this, TLogOption::loWsockInfo,
            Name + " TCustomWSocket.Shutdown " + std::to_string(how) + " " + std::to_string(hSocket_));
    ::shutdown(hSocket_, how);
}

void TCustomWSocket::DoClose(bool shut, int errCode) {
    // With no handle, the socket only moves to closed and resets, and only if it was not closed
    // already.
    if (hSocket_ == INVALID_SOCKET) {
        if (state_ != TSocketState::wsClosed) {
            ChangeState(TSocketState::wsClosed);
            ResetToDefaults();
        }
        return;
    }
    // A handle that is still held while the state reads closed is left untouched.
    if (state_ == TSocketState::wsClosed) return;
    if (shut) Shutdown(1);
    UnwatchHandle();
    // Closing a socket here never blocks, and on Linux the descriptor is gone even after EINTR.
    if (::close(hSocket_) != 0 && errno != EINTR) {
        WSASetLastErrorFromErrno(errno);
        // The handle is forgotten before FailOperation, so its reset-or-not-connected path cannot
        // drop the closed descriptor again.
        hSocket_ = INVALID_SOCKET;
        FailOperation("Disconnect (closesocket)");
        return;
    }
    hSocket_ = INVALID_SOCKET;
    // The generation is recorded so the code can detect whether a handler attached a new handle
    // during the events below.
    uint64_t generation = handleGeneration_;
    auto alive = alive_;
    ChangeState(TSocketState::wsClosed);
    if (!*alive) return;
    // OnSessionClosed fires at most once per session, because ResetToDefaults clears the flag. It
    // is skipped during destruction.
    if (!destroying_ && !sessionClosedSignalled_ && handleGeneration_ == generation) {
        sessionClosedSignalled_ = true;
        TriggerSessionClosed(errCode);
        if (!*alive) return;
    }
    // A handler that already opened a new connection on this object keeps it.
    if (handleGeneration_ != generation) return;
    // Exceptions from the reset are swallowed so the close itself still completes.
    try {
        ResetToDefaults();
    } catch (...) {
    }
}

// Restores the closed state and the TCP defaults: linger on with timeout 0. It does not close
// hSocket_, so callers close first. addr_ and port_ keep their text, but their assigned flags
// become false, so setting the same text again still counts as a change.
void TCustomWSocket::ResetToDefaults() {
    sin_ = sockaddr_in{};
    sin_.sin_family = AF_INET;
    addrAssigned_ = addrResolved_ = false;
    portAssigned_ = portResolved_ = false;
    // The proto is marked assigned because "tcp" is its default.
    protoAssigned_ = true;
    protoResolved_ = false;
    localPortResolved_ = false;
    protocolNumber_ = IPPROTO_TCP;
    proto_ = "tcp";
    socketType_ = SOCK_STREAM;
    localPort_ = "0";
    localAddr_ = "0.0.0.0";
    LingerOnOff = TSocketLingerOnOff::wsLingerOn;
    LingerTimeout = 0;
    hSocket_ = INVALID_SOCKET;
    selectMask_ = 0;
    state_ = TSocketState::wsClosed;
    allSent_ = true;
    readCount_ = 0;
    sessionClosedSignalled_ = false;
    writeWanted_ = readPaused_ = acceptPaused_ = false;
}

// ---- addresses ----

std::string TCustomWSocket::GetPeerAddr() {
    // When not connected it returns "error" instead of throwing. A getpeername failure still goes
    // through FailOperation, which may close the socket or throw.
    if (state_ != TSocketState::wsConnected) return "error";
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    if (getpeername(hSocket_, reinterpret_cast<sockaddr*>(&peer), &len) != 0) {
        WSASetLastErrorFromErrno(errno);
        FailOperation("GetPeerAddr");
        return "error";
    }
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
    return text;
}

std::string TCustomWSocket::GetPeerPort() {
    if (state_ != TSocketState::wsConnected) return "error";
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    if (getpeername(hSocket_, reinterpret_cast<sockaddr*>(&peer), &len) != 0) {
        WSASetLastErrorFromErrno(errno);
        FailOperation("GetPeerPort");
        return "error";
    }
    return std::to_string(ntohs(peer.sin_port));
}

// Only records the last error and never calls FailOperation. This is why GetBoundAddr and
// GetBoundPort quietly return "error" when it fails.
int TCustomWSocket::GetSockName(sockaddr_in& addr, socklen_t& len) {
    int rc = getsockname(hSocket_, reinterpret_cast<sockaddr*>(&addr), &len);
    if (rc != 0) WSASetLastErrorFromErrno(errno);
    return rc;
}

std::string TCustomWSocket::GetBoundAddr() {
    // An address exists only in the bound, connected and listening states; any other state gives
    // "error".
    if (state_ != TSocketState::wsBound && state_ != TSocketState::wsConnected && state_ != TSocketState::wsListening)
        return "error";
    sockaddr_in local{};
    socklen_t len = sizeof local;
    if (GetSockName(local, len) != 0) return "error";
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &local.sin_addr, text, sizeof text);
    return text;
}

std::string TCustomWSocket::GetBoundPort() {
    if (state_ != TSocketState::wsBound && state_ != TSocketState::wsConnected && state_ != TSocketState::wsListening)
        return "error";
    sockaddr_in local{};
    socklen_t len = sizeof local;
    if (GetSockName(local, len) != 0) return "error";
    return std::to_string(ntohs(local.sin_port));
}

}  // namespace vftp
