// TFtpCtrlSocket: one client's control session. Frames command lines itself in LineBuffer and keeps what
// the engine and the application remember about the client between commands. Owns its data socket and,
// while a transfer runs, an engine-opened TransferStream (StreamOwned).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ftp/ftp_replies.h"
#include "net/wsocket.h"
#include "platform/date_time.h"

namespace vftp {

class TStream;

// Size of a transfer block: one read from a file or a data connection, and one send chunk of a data socket.
inline constexpr int DataBlockSize = 256 * 1024;

enum class TFtpCtrlState : uint8_t {
    ftpcInvalid,
    ftpcWaitingUserCode,
    ftpcWaitingPassword,
    ftpcReady,
    ftpcWaitingAnswer
};

// Codes of CurrentCommand; 19 is not used.
enum TFtpCmdType : uint8_t {
    ftpcPORT = 0,
    ftpcSTOR = 1,
    ftpcRETR = 2,
    ftpcCWD = 3,
    ftpcXPWD = 4,
    ftpcPWD = 5,
    ftpcUSER = 6,
    ftpcPASS = 7,
    ftpcLIST = 8,
    ftpcRMD = 9,
    ftpcTYPE = 10,
    ftpcSYST = 11,
    ftpcQUIT = 12,
    ftpcDELE = 13,
    ftpcRNFR = 14,
    ftpcMKD = 15,
    ftpcRNTO = 16,
    ftpcNOOP = 17,
    ftpcNLST = 18,
    ftpcCDUP = 20,
    ftpcSIZE = 21,
    ftpcREST = 22,
    ftpcAPPE = 23,
    ftpcSTRU = 24,
    ftpcMDTM = 25,
    ftpcSTOU = 26,
    ftpcFEAT = 27,
    ftpcMLST = 28,
    ftpcMLSD = 29,
    ftpcMFMT = 30,
    ftpcMD5 = 31
};

enum TFtpSessionFlag : unsigned { CheckCwdExists = 1u << 0, LimitCwdToHome = 1u << 1 };

class TFtpCtrlSocket : public TCustomWSocket {
public:
    using TCommandEvent = std::function<void(TFtpCtrlSocket& Sender, const char* CmdBuf, int CmdLen)>;

    explicit TFtpCtrlSocket(EventLoop& loop);
    ~TFtpCtrlSocket() override;

    int RcvSize() const { return rcvSize_; }
    void SetRcvSize(int newSize);

    void SendBanner();
    void SendReply(const std::string& text);
    // Leaves no transfer stream: one the engine opened is freed, one the application supplied is its own.
    void ReleaseTransferStream();
    // Computes and stores CurrentDirectory; throws FtpPathError with the reason when the text is refused.
    virtual void ChangeCurrentDirectory(const std::string& newDirectory);

    std::string GetPeerAddr() override { return PeerAddress; }
    void Dup(TSocket handle) override;

    std::unique_ptr<TWSocket> DataConnection;
    std::unique_ptr<char[]> LineBuffer;
    int LineLength = 0;
    TDateTime SessionStart = 0;
    TDateTime LastCommandTime = 0;
    int CommandsReceived = 0;
    std::string Banner = reply::msgSessionBanner;
    std::string UserName;
    std::string PassWord;
    bool ClosePending = false;
    std::string HomeDirectory = "C:\\TEMP\\";
    std::string CurrentDirectory = "C:\\TEMP\\";
    TFtpCtrlState FtpState = TFtpCtrlState::ftpcInvalid;
    bool TransferAborted = false;
    int32_t UserData = 0;
    std::string PeerAddress;
    int32_t SessionId = 0;
    TCommandEvent OnCommand;
    int32_t BytesOut = 0;
    int32_t BytesIn = 0;
    int32_t FilesOut = 0;
    int32_t FilesIn = 0;
    std::string ActiveAddress;
    std::string ActivePort;
    std::string ClientFileName;
    std::string LocalFilePath;
    bool DataConnected = false;
    TStream* TransferStream = nullptr;
    bool StreamOwned = false;
    std::string TransferStatus;
    bool AllDataQueued = false;
    uint8_t CurrentCommand = 0;
    int64_t TransferredBytes = 0;
    int64_t RestartOffset = 0;
    std::string RenameFrom;
    std::string RenameTo;
    bool Passive = false;
    bool PassiveStartPending = false;
    bool PassiveAccepted = false;
    unsigned SessionFlags = 0;
    // Transfer block buffer of DataBlockSize bytes, kept apart from LineBuffer so a command line waiting
    // there survives a running transfer; allocated when a transfer starts, released when it ends.
    std::unique_ptr<uint8_t[]> DataBuffer;
    // The command whose transfer the data connection carries, fixed when the connection is prepared, so
    // commands sent meanwhile (NOOP, TYPE, ...) do not change how the running transfer ends.
    uint8_t TransferCommand = 0;
    // The PASV range port this session holds, 0 for none.
    int PasvPort = 0;

protected:
    bool TriggerDataAvailable(int errCode) override;
    void TriggerSessionConnected(int errCode) override;
    virtual void TriggerCommand(const char* cmdBuf, int cmdLen);

private:
    void HandleLine(int lineEnd);
    int rcvSize_ = 0;
};

}  // namespace vftp
