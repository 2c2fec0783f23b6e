// TCustomWSocket: the data path — the send queue of TBuffer chunks, Send/TryToSend and Receive.
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

#include "net/net_logger.h"
#include "net/wsocket.h"

namespace vftp {

int TCustomWSocket::Send(const void* data, int len) {
    if (state_ != TSocketState::wsConnected && state_ != TSocketState::wsSocksConnected) {
        WSASetLastError(WSAENOTCONN);
        FailOperation("Send");
        return -1;
    }
    allSent_ = false;
    uint64_t generation = handleGeneration_;
    if (len > 0) {
        // With nothing queued the bytes go straight to the platform; only what it does not take is copied
        // into the queue, in order.
        int taken = NothingQueued() ? SendDirect(data, len) : 0;
        if (!IsCurrent(generation)) return len;
        if (taken < len) QueueSendData(static_cast<const uint8_t*>(data) + taken, len - taken);
    } else {
        len = 0;
    }
    TryToSend();
    // OnDataSent always comes from the loop, never from inside Send.
    if (allSent_ && IsCurrent(generation)) PostWriteNotification();
    return len;
}

int TCustomWSocket::SendText(const std::string& text) {
    if (text.empty()) return 0;
    return Send(text.data(), static_cast<int>(text.size()));
}

void TCustomWSocket::QueueSendData(const void* data, int len) {
    if (len <= 0 || data == nullptr) return;
    if (sendQueue_.empty()) sendQueue_.push_back(std::make_unique<TBuffer>(chunkSize_));
    bufferedByteCount_ += len;
    const auto* p = static_cast<const uint8_t*>(data);
    int32_t taken = sendQueue_.back()->Write(p, len);
    while (taken < len) {
        sendQueue_.push_back(std::make_unique<TBuffer>(chunkSize_));
        taken += sendQueue_.back()->Write(p + taken, len - taken);
    }
    allSent_ = false;
}

void TCustomWSocket::TryToSend() {
    if (hSocket_ == INVALID_SOCKET || sendQueue_.empty()) {
        allSent_ = true;
        UpdateWriteInterest(false);
        return;
    }
    auto alive = alive_;
    uint64_t generation = handleGeneration_;
    for (;;) {
        int32_t count = 0;
        const uint8_t* p = sendQueue_.front()->Peek(count);
        if (count == 0) {
            if (sendQueue_.size() > 1) {
                sendQueue_.pop_front();
                continue;
            }
            // The last chunk stays, empty, for the next bytes.
            allSent_ = true;
            UpdateWriteInterest(false);
            return;
        }
        int flags = MSG_NOSIGNAL | (sendFlags_ == wsSendUrgent ? MSG_OOB : 0);
        ssize_t n = ::send(hSocket_, p, static_cast<size_t>(count), flags);
        if (n < 0) {
            int e = WinsockErrorFromErrno(errno);
            if (e == WSAEINVAL || e == WSAENOTSOCK || e == WSAECONNABORTED || e == WSAECONNRESET || e == WSAENOTCONN) {
                if (CheckLogOptions(NetLogger, TLogOption::loWsockErr))
                    NetLogger->DoDebugLog(this, TLogOption::loWsockErr,
                                          Name + " Winsock Send failed - " + WSocketErrorDesc(e));
                // Close must not raise OnSessionClosed: it comes once, with the send error.
                sessionClosedSignalled_ = true;
                Close();
                if (*alive) TriggerSessionClosed(e);
                return;
            }
            if (e == WSAEWOULDBLOCK) {
                UpdateWriteInterest(true);
                return;
            }
            WSASetLastError(e);
            FailOperation("TryToSend failed");
            return;
        }
        if (n == 0) return;
        sendQueue_.front()->Remove(static_cast<int32_t>(n));
        bufferedByteCount_ = std::max(0, bufferedByteCount_ - static_cast<int>(n));
        if (OnSendData) {
            OnSendData(*this, static_cast<int>(n));
            if (!*alive || !IsCurrent(generation) || sendQueue_.empty()) return;
        }
        if (n < count) {
            // The platform's buffer is full: go on when it can take data again.
            UpdateWriteInterest(true);
            return;
        }
    }
}

bool TCustomWSocket::NothingQueued() const {
    if (sendQueue_.empty()) return true;
    int32_t count = 0;
    sendQueue_.front()->Peek(count);
    return sendQueue_.size() == 1 && count == 0;
}

int TCustomWSocket::SendDirect(const void* data, int len) {
    if (hSocket_ == INVALID_SOCKET || sendFlags_ != wsSendNormal) return 0;
    auto alive = alive_;
    uint64_t generation = handleGeneration_;
    const auto* p = static_cast<const uint8_t*>(data);
    int taken = 0;
    // Piece by piece of the chunk size, as the queue would send them.
    while (taken < len) {
        const int piece = std::min(len - taken, std::max(chunkSize_, 1));
        ssize_t n = ::send(hSocket_, p + taken, static_cast<size_t>(piece), MSG_NOSIGNAL);
        // Errors are met again, and reported, by TryToSend on the queued bytes.
        if (n <= 0) break;
        taken += static_cast<int>(n);
        if (OnSendData) {
            OnSendData(*this, static_cast<int>(n));
            if (!*alive || !IsCurrent(generation)) break;
        }
        if (n < piece) break;
    }
    return taken;
}

void TCustomWSocket::ClearSendQueue() {
    sendQueue_.clear();
    bufferedByteCount_ = 0;
}

int TCustomWSocket::Receive(void* buffer, int len) {
    receiveCalled_ = true;
    if (readPaused_) {
        readPaused_ = false;
        UpdateInterest();
    }
    ssize_t n = ::recv(hSocket_, buffer, static_cast<size_t>(std::max(len, 0)), 0);
    if (n < 0) {
        lastError_ = WinsockErrorFromErrno(errno);
        WSASetLastError(lastError_);
        return -1;
    }
    readCount_ += n;
    return static_cast<int>(n);
}

int TCustomWSocket::RcvdCount() {
    int count = 0;
    if (ioctl(hSocket_, FIONREAD, &count) != 0) {
        WSASetLastErrorFromErrno(errno);
        FailOperation("ioctlSocket");
        return -1;
    }
    return count;
}

}  // namespace vftp
