// TCustomWSocket: readiness from the event loop turned into the five notification kinds, their dispatch
// in the fixed order connect, read, write, accept, close, the receive loop and background exceptions.
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "net/wsocket.h"

namespace vftp {

namespace {
// Posted messages handled in HandleMessage: a close request runs Close, and the test message
// throws so that the background exception path can be exercised.
constexpr uint32_t WM_SOCKET_CLOSE = 1028;
constexpr uint32_t WM_SOCKET_TEST_EXCEPTION = 1030;
constexpr uint32_t kIn = EPOLLIN;
constexpr uint32_t kOut = EPOLLOUT;
constexpr uint32_t kRdHup = EPOLLRDHUP;
// Any of these three ends the connection: when one is reported, a close notification follows the
// other kinds.
constexpr uint32_t kHangup = EPOLLRDHUP | EPOLLHUP | EPOLLERR;
}  // namespace

// Any earlier watch is replaced. The callback holds a copy of alive_, so readiness that arrives
// after the destructor does nothing. The interest is recorded only on success, so UpdateInterest
// compares against what the loop really has; on failure errno becomes the last error for the
// caller's FailOperation.
bool TCustomWSocket::WatchHandle(uint32_t epollEvents) {
    UnwatchHandle();
    auto alive = alive_;
    watchId_ = Loop().Watch(hSocket_, epollEvents, [this, alive](uint32_t events) {
        if (*alive) OnReadiness(events);
    });
    epollInterest_ = watchId_ != 0 ? epollEvents : 0;
    if (watchId_ == 0) WSASetLastErrorFromErrno(errno);
    return watchId_ != 0;
}

// Works when nothing is watched: it then only clears the recorded interest.
void TCustomWSocket::UnwatchHandle() {
    if (watchId_ != 0) Loop().Unwatch(watchId_);
    watchId_ = 0;
    epollInterest_ = 0;
}

void TCustomWSocket::DropHandle() {
    if (hSocket_ == INVALID_SOCKET) return;
    UnwatchHandle();
    ::close(hSocket_);
    // With the handle gone, IsCurrent is false, so notifications already posted for it are
    // ignored.
    hSocket_ = INVALID_SOCKET;
}

// Recomputes the interest from the state and the pause flags; other states, such as wsConnecting,
// keep what WatchHandle set. For example, connected with readPaused_ and writeWanted_ both true
// gives EPOLLRDHUP|EPOLLOUT. The loop is modified only when the set changes.
void TCustomWSocket::UpdateInterest() {
    if (watchId_ == 0) return;
    uint32_t wanted = epollInterest_;
    if (state_ == TSocketState::wsListening) {
        wanted = acceptPaused_ ? 0 : kIn;
    } else if (state_ == TSocketState::wsConnected) {
        wanted = kRdHup | (readPaused_ ? 0 : kIn) | (writeWanted_ ? kOut : 0);
    }
    if (wanted != epollInterest_) {
        Loop().Modify(watchId_, wanted);
        epollInterest_ = wanted;
    }
}

void TCustomWSocket::UpdateWriteInterest(bool wanted) {
    if (writeWanted_ == wanted) return;
    writeWanted_ = wanted;
    UpdateInterest();
}

// WParam carries the handle generation and LParam carries FD_WRITE with error 0 in the high bits,
// so a handle replaced before delivery drops the message.
void TCustomWSocket::PostWriteNotification() { Post(WM_SOCKET_NOTIFY, handleGeneration_, FD_WRITE); }

// Returns 0 when no error is pending; if getsockopt itself fails, its errno is converted instead.
int TCustomWSocket::PendingSocketError() {
    int err = 0;
    socklen_t len = sizeof err;
    if (getsockopt(hSocket_, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
    return WinsockErrorFromErrno(err);
}

// Alive flag and generation are captured before any handler runs, because a handler may destroy
// the socket or adopt a new handle.
void TCustomWSocket::OnReadiness(uint32_t events) {
    auto alive = alive_;
    uint64_t generation = handleGeneration_;
    try {
        switch (state_) {
            case TSocketState::wsListening:
                // An error on the listener is dispatched as accept readiness, so the handler's
                // Accept meets the error.
                if (events & (EPOLLIN | EPOLLERR)) Dispatch(FD_ACCEPT, 0);
                break;
            case TSocketState::wsConnecting: {
                // A pending error means the connect failed; FD_CONNECT carries it and Dispatch
                // then closes the socket.
                int err = PendingSocketError();
                if (err != 0) {
                    Dispatch(FD_CONNECT, err);
                    break;
                }
                // Connected: from now on read and hang-up are watched, write only while a send waits.
                writeWanted_ = false;
                readPaused_ = false;
                // For example, EPOLLOUT|EPOLLIN yields FD_CONNECT|FD_WRITE|FD_READ, and all three
                // are handled in one Dispatch in the fixed order.
                uint32_t kinds = FD_CONNECT | FD_WRITE | ((events & kIn) ? uint32_t{FD_READ} : 0u);
                // The error is read before the handlers run, so the close carries the error as it
                // stood when the readiness was reported.
                int closeErr = (events & kHangup) ? PendingSocketError() : 0;
                Dispatch(kinds, 0);
                if (!*alive || !IsCurrent(generation)) break;
                // The state is now wsConnected, so the interest drops EPOLLOUT unless a send left
                // data waiting.
                UpdateInterest();
                if (events & kHangup) Dispatch(FD_CLOSE, closeErr);
                break;
            }
            case TSocketState::wsConnected: {
                // Read the pending error first: it is what the close notification carries (a reset gives 10054).
                bool hangup = (events & kHangup) != 0;
                int closeErr = hangup ? PendingSocketError() : 0;
                uint32_t kinds = 0;
                // Readiness the socket is not waiting for is ignored; the pause flags are cleared
                // only once the handler receives or a send waits.
                if ((events & EPOLLIN) && !readPaused_) kinds |= FD_READ;
                if ((events & EPOLLOUT) && writeWanted_) kinds |= FD_WRITE;
                if (kinds != 0) Dispatch(kinds, 0);
                // The close is skipped when the first dispatch destroyed the socket or replaced
                // its handle.
                if (hangup && *alive && IsCurrent(generation)) Dispatch(FD_CLOSE, closeErr);
                break;
            }
            default:
                // Nothing is expected in other states; stop a level-triggered report from repeating.
                UnwatchHandle();
                break;
        }
    } catch (const std::exception& e) {
        // Exceptions from handlers end here instead of escaping into the event loop, unless the
        // socket no longer exists.
        if (*alive) BackgroundException(e);
    }
}

void TCustomWSocket::HandleMessage(const Message& message) {
    auto alive = alive_;
    try {
        switch (message.Msg) {
            case WM_SOCKET_NOTIFY: {
                if (!IsCurrent(message.WParam)) return;
                auto param = static_cast<uint32_t>(message.LParam);
                // The low 16 bits hold the kinds and the high 16 bits hold the error: (10054 <<
                // 16) | FD_CLOSE becomes Dispatch(FD_CLOSE, 10054).
                Dispatch(param & 0xFFFFu, static_cast<int>(param >> 16));
                break;
            }
            case WM_SOCKET_CLOSE: Close(); break;
            case WM_SOCKET_TEST_EXCEPTION: throw ESocketException("Test exception in WSocket");
            default: break;
        }
    } catch (const std::exception& e) {
        if (*alive) BackgroundException(e);
    }
}

// Each kind is handled only while the socket still exists and still holds the same handle, since
// any handler may close it, destroy it or Dup a new handle.
void TCustomWSocket::Dispatch(uint32_t kinds, int errCode) {
    auto alive = alive_;
    uint64_t generation = handleGeneration_;
    auto current = [&] { return *alive && IsCurrent(generation); };

    if (kinds & FD_CONNECT) {
        if (state_ != TSocketState::wsConnected) {
            ChangeState(TSocketState::wsConnected);
            if (!*alive) return;
            TriggerSessionConnected(errCode);
            if (!*alive) return;
            // A failed connect is reported through OnSessionConnected with its code, and the
            // socket is then closed.
            if (errCode != 0 && state_ != TSocketState::wsClosed) Close();
        }
    }
    if ((kinds & FD_READ) && current()) {
        if (state_ != TSocketState::wsConnected) {
            ChangeState(TSocketState::wsConnected);
            if (!*alive) return;
            TriggerSessionConnected(errCode);
        }
        if (current()) {
            // Cleared before the handlers run; if it is still false afterwards, reading is paused.
            receiveCalled_ = false;
            ReceiveLoop(errCode, ComponentOptions);
            if (current() && !receiveCalled_ && state_ == TSocketState::wsConnected) {
                // The handler left the data alone: wait until it receives again.
                readPaused_ = true;
                UpdateInterest();
            }
        }
    }
    if ((kinds & FD_WRITE) && current()) {
        TryToSend();
        // A send failure may have closed the connection; its OnSessionClosed was the last event of it.
        if (current() && allSent_) TriggerDataSent(errCode);
    }
    if ((kinds & FD_ACCEPT) && current()) {
        acceptCalled_ = false;
        TriggerSessionAvailable(errCode);
        if (current() && !acceptCalled_ && state_ == TSocketState::wsListening) {
            acceptPaused_ = true;
            UpdateInterest();
        }
    }
    if ((kinds & FD_CLOSE) && current()) {
        // A close during connecting is left alone here; a refused connect is handled through
        // FD_CONNECT.
        if (state_ == TSocketState::wsConnecting) return;
        // Everything still buffered is delivered before the close.
        ReceiveLoop(0, ComponentOptions & ~static_cast<TWSocketOptions>(wsoNoReceiveLoop));
        // A handler that closed the connection already raised its OnSessionClosed.
        if (!current()) return;
        // Keeps OnSessionClosed from being raised a second time for the same socket.
        if (!sessionClosedSignalled_) {
            sessionClosedSignalled_ = true;
            TriggerSessionClosed(errCode);
            if (!current()) return;
        }
        if (state_ != TSocketState::wsClosed) Close();
    }
}

// Calls the data handler again while bytes remain readable. Without a handler, data is read into a
// scratch buffer and discarded until the read would block. The loop stops when the socket is gone
// or replaced, when wsoNoReceiveLoop is set, on an error, when nothing is readable, or when a pass
// made no progress.
void TCustomWSocket::ReceiveLoop(int errCode, TWSocketOptions options) {
    auto alive = alive_;
    uint64_t generation = handleGeneration_;
    try {
        for (;;) {
            lastError_ = 0;
            int64_t before = readCount_;
            if (!TriggerDataAvailable(errCode)) {
                char scratch[1024];
                if (Receive(scratch, sizeof scratch) < 0 && lastError_ == WSAEWOULDBLOCK) {
                    lastError_ = 0;
                    break;
                }
            }
            if (!*alive || !IsCurrent(generation)) break;
            if (options & wsoNoReceiveLoop) break;
            if (lastError_ != 0) {
                // A last error of -1 stops the loop without leaving an error behind.
                if (lastError_ == -1) lastError_ = 0;
                break;
            }
            int count = 0;
            if (ioctl(hSocket_, FIONREAD, &count) != 0) {
                lastError_ = WinsockErrorFromErrno(errno);
                break;
            }
            if (count <= 0) break;
            // A handler that took nothing would make this loop endless.
            if (readCount_ == before) break;
        }
    } catch (...) {
    }
}

// The handler may set canClose to false to keep the socket open; otherwise the socket is aborted.
// Exceptions from the handler and from Abort are swallowed.
void TCustomWSocket::BackgroundException(const std::exception& e) {
    auto alive = alive_;
    bool canClose = true;
    if (OnBgException) {
        try {
            OnBgException(*this, e, canClose);
        } catch (...) {
        }
    }
    if (!*alive || !canClose) return;
    try {
        Abort();
    } catch (...) {
    }
}

}  // namespace vftp
