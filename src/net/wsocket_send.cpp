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
    if (len > 0)
        QueueSendData(data, len);
    else
        len = 0;
    uint64_t generation = handleGeneration_;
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
                if (NetLogger != nullptr && NetLogger->Wants(TLogOption::loWsockErr))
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
