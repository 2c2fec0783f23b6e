// TCustomWSocket: the event-driven, non-blocking TCP socket every connection of the server is built on
// (listener, control connections, data connections). Readiness arrives from the event loop and is turned
// into the five notification kinds (connect, read, write, accept, close), dispatched in that fixed order.
// Owns its handle, its send queue of TBuffer chunks and its notification target; not the objects that
// receive its events.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/socket_buffer.h"
#include "net/socket_errors.h"
#include "platform/event_loop.h"

namespace vftp {

class TNetLogger;

using TSocket = int;
constexpr TSocket INVALID_SOCKET = -1;

enum class TSocketState : uint8_t {
    wsInvalidState,
    wsOpened,
    wsBound,
    wsConnecting,
    wsSocksConnected,
    wsConnected,
    wsAccepting,
    wsListening,
    wsClosed
};
enum TSocketSendFlags : int { wsSendNormal = 0, wsSendUrgent = 1 };
enum class TSocketLingerOnOff : uint8_t { wsLingerOff, wsLingerOn, wsLingerNoSet };
enum class TSocketKeepAliveOnOff : uint8_t { wsKeepAliveOff, wsKeepAliveOnCustom, wsKeepAliveOnSystem };
enum TWSocketOption : unsigned { wsoNoReceiveLoop = 1u << 0, wsoTcpNoDelay = 1u << 1, wsoSIO_RCVALL = 1u << 2 };
using TWSocketOptions = unsigned;

const char* SocketStateName(TSocketState state);

// Notification kinds of the socket notification message (low 16 bits), error code in the high 16 bits.
enum SocketNotification : uint32_t { FD_READ = 1, FD_WRITE = 2, FD_ACCEPT = 8, FD_CONNECT = 16, FD_CLOSE = 32 };
constexpr uint32_t WM_SOCKET_NOTIFY = 1025;

class TCustomWSocket : public MessageTarget {
public:
    using ErrorEvent = std::function<void(TCustomWSocket& sender, int errCode)>;
    using SendDataEvent = std::function<void(TCustomWSocket& sender, int bytesSent)>;
    using ChangeStateEvent = std::function<void(TCustomWSocket& sender, TSocketState oldState, TSocketState newState)>;
    using NotifyEvent = std::function<void(TCustomWSocket& sender)>;
    using BgExceptionEvent = std::function<void(TCustomWSocket& sender, const std::exception& e, bool& canClose)>;

    explicit TCustomWSocket(EventLoop& loop);
    ~TCustomWSocket() override;

    // Properties with setter rules; the first five report "Cannot change X if not closed" unless wsClosed.
    const std::string& Addr() const { return addr_; }
    void SetAddr(const std::string& value);
    const std::string& Port() const { return port_; }
    void SetPort(const std::string& value);
    const std::string& Proto() const { return proto_; }
    void SetProto(const std::string& value);
    const std::string& LocalPort() const { return localPort_; }
    void SetLocalPort(const std::string& value);
    const std::string& LocalAddr() const { return localAddr_; }
    void SetLocalAddr(const std::string& value);
    int SendFlags() const;
    void SetSendFlags(int value);

    TSocket HSocket() const { return hSocket_; }
    void SetHSocket(TSocket value) { Dup(value); }

    TSocketState State() const { return state_; }
    int LastError() const { return lastError_; }
    bool AllSent() const { return allSent_; }
    int64_t ReadCount() const { return readCount_; }
    int RcvdCount();  // bytes readable now, -1 when the query fails (after reporting "ioctlSocket")
    int BufferedByteCount() const { return bufferedByteCount_; }
    // Capacity of the send chunks this socket creates (1460 by default); data sockets use their block size.
    int ChunkSize() const { return chunkSize_; }
    void SetChunkSize(int bytes) { chunkSize_ = bytes; }

    int ListenBacklog = 5;
    TWSocketOptions ComponentOptions = 0;
    TSocketLingerOnOff LingerOnOff = TSocketLingerOnOff::wsLingerOn;
    int LingerTimeout = 0;
    TSocketKeepAliveOnOff KeepAliveOnOff = TSocketKeepAliveOnOff::wsKeepAliveOnSystem;
    int KeepAliveTime = 30000;
    int KeepAliveInterval = 1000;
    std::string DnsResult;
    std::vector<std::string> DnsResultList;
    TNetLogger* NetLogger = nullptr;
    std::string Name;  // component name, for diagnostics only

    // Operations.
    void Listen();
    TSocket Accept();
    virtual void Dup(TSocket handle);
    void Connect();
    void Close();
    void Abort();
    void Shutdown(int how);
    int Send(const void* data, int len);
    int SendText(const std::string& text);
    void QueueSendData(const void* data, int len);
    void TryToSend();
    void ClearSendQueue();
    int Receive(void* buffer, int len);
    virtual std::string GetPeerAddr();
    std::string GetPeerPort();
    int GetSockName(sockaddr_in& addr, socklen_t& len);
    std::string GetBoundAddr();
    std::string GetBoundPort();

    // Dotted IPv4 addresses of this host's interfaces; the same list object on every call.
    static const std::vector<std::string>& LocalAddressList();
    static int LiveSocketCount();

    // Events; a handler receives the socket first.
    ErrorEvent OnSessionAvailable;
    ErrorEvent OnSessionConnected;
    ErrorEvent OnDataAvailable;
    ErrorEvent OnDataSent;
    ErrorEvent OnSessionClosed;
    ErrorEvent OnDnsLookupDone;
    SendDataEvent OnSendData;
    ChangeStateEvent OnChangeState;
    NotifyEvent OnError;
    BgExceptionEvent OnBgException;

protected:
    virtual void TriggerSessionAvailable(int errCode);
    virtual void TriggerSessionConnected(int errCode);
    virtual bool TriggerDataAvailable(int errCode);  // false when no handler is assigned
    virtual void TriggerDataSent(int errCode);
    virtual void TriggerSessionClosed(int errCode);
    virtual void TriggerChangeState(TSocketState oldState, TSocketState newState);
    virtual void TriggerError();

    void HandleMessage(const Message& message) override;

    // Error path: description (#code in operation), closing first for 10054/10057; then ReportError.
    void FailOperation(const std::string& operation);
    // Calls OnError when assigned, else throws ESocketException(text).
    void ReportError(const std::string& text);
    void ChangeState(TSocketState newState);

private:
    void Dispatch(uint32_t kinds, int errCode);
    void OnReadiness(uint32_t epollEvents);
    void ReceiveLoop(int errCode, TWSocketOptions options);
    void BackgroundException(const std::exception& e);
    void DoClose(bool shut, int errCode);
    void ResetToDefaults();
    void ApplyLinger();
    void ApplyKeepAlive();
    // Each fails the operation (and returns false) when the socket refuses.
    bool ReadBufferSizes();
    bool ApplyNoDelay();  // with wsoTcpNoDelay
    void BindLocal();
    void AdoptHandle(TSocket handle);
    bool WatchHandle(uint32_t epollEvents);
    void UnwatchHandle();
    // Stops watching and closes the handle, if any, without notifications or error reports.
    void DropHandle();
    void UpdateInterest();
    void UpdateWriteInterest(bool wanted);
    void PostWriteNotification();
    bool NothingQueued() const;
    int SendDirect(const void* data, int len);
    int PendingSocketError();
    bool IsCurrent(uint64_t generation) const { return hSocket_ != INVALID_SOCKET && handleGeneration_ == generation; }

    std::string addr_;
    std::string port_;
    std::string proto_ = "tcp";
    std::string localPort_ = "0";
    std::string localAddr_ = "0.0.0.0";
    int sendFlags_ = 0;
    int lastError_ = 0;
    TSocket hSocket_ = INVALID_SOCKET;
    TSocket acceptedHandle_ = INVALID_SOCKET;
    // Tells a handle apart from a later one that reuses the same descriptor number; posted
    // notifications carry it, so a stale one is ignored.
    uint64_t handleGeneration_ = 0;
    bool addrAssigned_ = false, addrResolved_ = false;
    bool portAssigned_ = false, portResolved_ = false;
    bool protoAssigned_ = true, protoResolved_ = false;
    bool localPortResolved_ = false;
    int protocolNumber_ = 6;
    int socketType_ = 1;
    uint16_t portNumber_ = 0;
    uint16_t localPortNumber_ = 0;
    sockaddr_in sin_{};
    std::deque<std::unique_ptr<TBuffer>> sendQueue_;
    int chunkSize_ = 1460;
    int bufferedByteCount_ = 0;
    bool allSent_ = true;
    int64_t readCount_ = 0;
    bool sessionClosedSignalled_ = false;
    bool destroying_ = false;
    TSocketState state_ = TSocketState::wsClosed;
    uint32_t selectMask_ = 0;
    // Readiness interest. Like the notifications it stands in for, read and accept readiness are
    // re-armed only once the handler has received or accepted, so a handler that leaves data or a
    // pending connection alone does not make the level-triggered loop spin.
    EventLoop::WatchId watchId_ = 0;
    uint32_t epollInterest_ = 0;
    bool writeWanted_ = false;
    bool readPaused_ = false;
    bool acceptPaused_ = false;
    bool receiveCalled_ = false;
    bool acceptCalled_ = false;
    int sndBufSize_ = 0, rcvBufSize_ = 0;
    // Cleared by the destructor; held by dispatch code to notice a handler that destroyed the socket.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The concrete class the engine uses for its listener and data connections. The SOCKS, line and sync
// layers of the original class chain pass everything through, so they collapse into this one name.
class TWSocket : public TCustomWSocket {
public:
    using TCustomWSocket::TCustomWSocket;
};

}  // namespace vftp
