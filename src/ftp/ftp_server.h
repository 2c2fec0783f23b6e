// TFtpServer: the FTP protocol engine. Owns the listener, the client list of sessions (in acceptance
// order), the command table and the engine window through which it defers work to a later loop turn.
// Every policy decision is asked of the application through the hooks; the engine settles the protocol.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ftp/ftp_ctrl_socket.h"
#include "ftp/ftp_hooks.h"
#include "ftp/ftp_replies.h"
#include "net/wsocket.h"
#include "platform/event_loop.h"

namespace vftp {

class TNetLogger;
enum class ListingKind : int;

enum TFtpsOption : unsigned { ftpsCwdCheck = 1u << 0, ftpsCdupHome = 1u << 1 };
using TFtpsOptions = unsigned;

// Deferred-action messages of the engine window.
enum FtpServerMessage : uint32_t {
    CloseRequestMsg = 1025,
    ClientClosedMsg = 1026,
    AbortTransferMsg = 1027,
    CloseDataMsg = 1028,
    StartSendMsg = 1029,
};

class TFtpServer {
public:
    using TFtpSrvCommandProc = void (TFtpServer::*)(TFtpCtrlSocket& Client, std::string& Keyword, std::string& Params,
                                                    std::string& Answer);
    struct TFtpSrvCommandTableItem {
        std::string KeyWord;
        TFtpSrvCommandProc Proc = nullptr;
    };
    static constexpr int kCommandTableSize = 37;

    explicit TFtpServer(EventLoop& loop, std::string name = "FtpServer1");
    ~TFtpServer();
    TFtpServer(const TFtpServer&) = delete;
    TFtpServer& operator=(const TFtpServer&) = delete;

    // Properties.
    std::string Addr = "0.0.0.0";
    std::string Port = "ftp";
    int ListenBackLog = 5;
    std::string Banner = reply::msgDftBanner;
    int MaxClients = 0;
    int32_t UserData = 0;
    std::string PasvIpAddr;
    TFtpsOptions Options = 0;
    TNetLogger* NetLogger = nullptr;
    const std::string& Name() const { return name_; }
    // The PASV port range, in force only when both are non-zero. The setters refuse values outside 0..65535
    // and changes that would strand a port in use.
    int PasvPortRangeStart() const { return pasvPortRangeStart_; }
    void SetPasvPortRangeStart(int value);
    int PasvPortRangeSize() const { return pasvPortRangeSize_; }
    void SetPasvPortRangeSize(int value);

    void Start();
    void Stop();
    void DisconnectAll();
    bool IsListening() const;
    int ClientCount() const { return static_cast<int>(clients_.size()); }
    TFtpCtrlSocket* Clients(int index) const;
    void RegisterCommand(const std::string& keyword, TFtpSrvCommandProc proc);
    void ReplyToClient(TFtpCtrlSocket& Client, const std::string& answer);
    std::string ResolveFilePath(TFtpCtrlSocket& Client, const std::string& directory, const std::string& fileName);
    void PostStartSend(TFtpCtrlSocket& Client);

    // The listener, for diagnostics and tests (its bound port when Port is "0").
    TWSocket& Listener() { return *listener_; }

    // Hooks.
    TFtpSrvNotifyEvent OnStart;
    TFtpSrvNotifyEvent OnStop;
    TFtpSrvClientConnectEvent OnClientConnect;
    TFtpSrvClientConnectEvent OnClientDisconnect;
    TFtpSrvClientCommandEvent OnClientCommand;
    TFtpSrvAnswerToClientEvent OnAnswerToClient;
    TFtpSrvAuthenticateEvent OnAuthenticate;
    TFtpSrvChangeDirectoryEvent OnChangeDirectory;
    TFtpSrvChangeDirectoryEvent OnMakeDirectory;
    TFtpSrvBuildDirectoryEvent OnBuildDirectory;
    TFtpSrvBuildDirectoryEvent OnAlterDirectory;
    TModifyDirEvent OnModifyDirEvent;
    TFtpSrvValidateXferEvent OnValidatePut;
    TFtpSrvValidateXferEvent OnValidateGet;
    TFtpSrvValidateXferEvent OnValidateSize;
    TFtpSrvValidateXferEvent OnValidateDele;
    TFtpSrvValidateXferEvent OnValidateRmd;
    TFtpSrvValidateXferEvent OnValidateRnFr;
    TFtpSrvValidateXferEvent OnValidateRnTo;
    TFtpSrvValidateXferEvent OnValidateMfmt;
    TFtpSrvCalculateMd5Event OnCalculateMd5;
    TFtpSrvGetUniqueFileNameEvent OnGetUniqueFileName;
    TFtpSrvGetProcessingEvent OnGetProcessing;
    TFtpSrvBuildFilePathEvent OnBuildFilePath;
    TFtpSrvDataSessionConnectedEvent OnStorSessionConnected;
    TFtpSrvDataAvailableEvent OnStorDataAvailable;
    TFtpSrvDataSessionConnectedEvent OnStorSessionClosed;
    TFtpSrvDataSessionConnectedEvent OnRetrSessionConnected;
    TFtpSrvRetrDataSentEvent OnRetrDataSent;
    TFtpSrvDataSessionConnectedEvent OnRetrSessionClosed;
    TFtpSrvAcceptErrorEvent OnAcceptError;

private:
    class EngineWindow;
    friend class EngineWindow;

    // Core (ftp_server.cpp).
    void ServerSessionAvailable(int error);
    void ServerChangeState(TSocketState oldState, TSocketState newState);
    void ClientCommand(TFtpCtrlSocket& Client, const char* cmdBuf, int cmdLen);
    void ClientSessionClosed(TFtpCtrlSocket& Client);
    void ClientDataSent(TFtpCtrlSocket& Client);
    void HandleEngineMessage(const Message& message);
    TFtpCtrlSocket* FindSession(const Message& message) const;
    void ProcessClientClosed(TFtpCtrlSocket& Client);
    void PostToSession(uint32_t msg, TFtpCtrlSocket& Client);
    bool CheckLogin(TFtpCtrlSocket& Client, std::string& Answer) const;

    // Login, navigation and session commands (ftp_cmd_session.cpp).
    void CommandUSER(TFtpCtrlSocket& Client, std::string& Keyword, std::string& Params, std::string& Answer);
    void CommandPASS(TFtpCtrlSocket& Client, std::string& Keyword, std::string& Params, std::string& Answer);
    void CommandCWD(TFtpCtrlSocket& Client, std::string& Keyword, std::string& Params, std::string& Answer);
    void CommandCDUP(TFtpCtrlSocket& Client, std::string& Keyword, std::string& Params, std::string& Answer);
    void CommandPWD(TFtpCtrlSocket& Client, std::string& Keyword, std::string& Params, std::string& Answer);
    void CommandXPWD(TFtpCtrlSocket& Client, std::string& Keyword, std::string& Params, std::string& Answer);
    void CommandQUIT(TFtpCtrlSocket& Client, std::string& Keyword, std::string& Params, std::string& Answer);
    void CommandNOOP(TFtpCtrlSocket& Client, std::string& Keyword, std::string& Params, std::string& Answer);
    void CommandTYPE(TFtpCtrlSocket& Client, std::string& Keyword, std::string& Params, std::string& Answer);
    void CommandMODE(TFtpCtrlSocket& Client, std::string& Keyword, std::string& Params, std::string& Answer);
    void CommandSTRU(TFtpCtrlSocket& Client, std::string& Keyword, std::string& Params, std::string& Answer);
    void CommandSYST(TFtpCtrlSocket& Client, std::string& Keyword, std::string& Params, std::string& Answer);
    void CommandFEAT(TFtpCtrlSocket& Client, std::string& Keyword, std::string& Params, std::string& Answer);
    void CommandOVER(TFtpCtrlSocket& Client, std::string& Keyword, std::string& Params, std::string& Answer);
    void ChangeDirectory(TFtpCtrlSocket& Client, const std::string& Params, std::string& Answer);

    // Data connections (ftp_cmd_data.cpp, ftp_data_connection.cpp).
    void CommandPORT(TFtpCtrlSocket& Client, std::string& Keyword, std::string& Params, std::string& Answer);
    void CommandPASV(TFtpCtrlSocket& Client, std::string& Keyword, std::string& Params, std::string& Answer);
    void CommandABOR(TFtpCtrlSocket& Client, std::string& Keyword, std::string& Params, std::string& Answer);
    void PrepareUploadConnection(TFtpCtrlSocket& Client);
    void PrepareDownloadConnection(TFtpCtrlSocket& Client);
    void PreparePassiveUpload(TFtpCtrlSocket& Client);
    void PreparePassiveDownload(TFtpCtrlSocket& Client);
    void AcceptPassiveConnection(TFtpCtrlSocket& Client, int error);
    void FreePasvPort(TFtpCtrlSocket& Client);
    std::string NextPasvPort();
    // A transfer command that did not start its transfer consumes a prepared passive connection silently.
    void GiveUpPassiveTransfer(TFtpCtrlSocket& Client, const std::string& Answer, bool upload);
    void AbortTransfer(TFtpCtrlSocket& Client);        // AbortTransferMsg
    void CloseDataConnection(TFtpCtrlSocket& Client);  // CloseDataMsg
    void StartSend(TFtpCtrlSocket& Client);            // StartSendMsg
    // A transfer already holds the data connection (connected, or an active connect under way).
    bool DataConnectionBusy(TFtpCtrlSocket& Client) const;
    void InstallUploadHandlers(TFtpCtrlSocket& Client);
    void InstallDownloadHandlers(TFtpCtrlSocket& Client);
    // A passive connection that arrived before any transfer command: only its end is looked after.
    void InstallIdleHandlers(TFtpCtrlSocket& Client);
    // Sets up and connects the data socket to the PORT address; on failure the socket is closed again
    // (without its handlers) and the socket layer's exception goes on to the caller.
    void ConnectActive(TFtpCtrlSocket& Client, bool upload);
    void ReleasePasvPort(int port);

    // File transfers (ftp_cmd_transfer.cpp, ftp_transfer.cpp).
    void CommandRETR(TFtpCtrlSocket& Client, std::string& Keyword, std::string& Params, std::string& Answer);
    void CommandSTOR(TFtpCtrlSocket& Client, std::string& Keyword, std::string& Params, std::string& Answer);
    void CommandAPPE(TFtpCtrlSocket& Client, std::string& Keyword, std::string& Params, std::string& Answer);
    void CommandSTOU(TFtpCtrlSocket& Client, std::string& Keyword, std::string& Params, std::string& Answer);
    void CommandREST(TFtpCtrlSocket& Client, std::string& Keyword, std::string& Params, std::string& Answer);
    void UploadConnected(TFtpCtrlSocket& Client, int error);
    void UploadDataAvailable(TFtpCtrlSocket& Client, int error);
    void UploadClosed(TFtpCtrlSocket& Client, int error);
    void DownloadConnected(TFtpCtrlSocket& Client, int error);
    void DownloadDataSent(TFtpCtrlSocket& Client, int error);
    void DownloadClosed(TFtpCtrlSocket& Client, int error);
    void SendNextBlock(TFtpCtrlSocket& Client);
    // Common end of every data connection: passive port, flags, restart offset, active port.
    void EndDataConnection(TFtpCtrlSocket& Client);
    // Marks the transfer failed with the reason and posts AbortTransferMsg.
    void FailTransfer(TFtpCtrlSocket& Client, const std::string& status);
    // Opens the upload's file at its restart offset (at the first block, or at the close of an empty
    // upload); false with TransferStatus and TransferAborted set when it cannot.
    bool OpenUploadFile(TFtpCtrlSocket& Client);
    // The frame of every file transfer command: login, one transfer at a time, no leftover stream, and a
    // failure answered with failedPattern ("%s": the reason); a passive connection no transfer took is given up.
    void RunTransferCommand(TFtpCtrlSocket& Client, uint8_t command, bool upload, const char* failedPattern,
                            std::string& Answer, const std::function<void()>& body);
    // An upload's file name resolved and validated, and its data connection prepared; false when refused.
    bool AcceptUpload(TFtpCtrlSocket& Client, const std::string& shownName);

    // Directory listings (ftp_cmd_listing.cpp, ftp_listing.cpp).
    void CommandLIST(TFtpCtrlSocket& Client, std::string& Keyword, std::string& Params, std::string& Answer);
    void CommandNLST(TFtpCtrlSocket& Client, std::string& Keyword, std::string& Params, std::string& Answer);
    void CommandMLSD(TFtpCtrlSocket& Client, std::string& Keyword, std::string& Params, std::string& Answer);
    void CommandMLST(TFtpCtrlSocket& Client, std::string& Keyword, std::string& Params, std::string& Answer);
    // LIST, NLST and MLSD after their login check: the listing into TransferStream, then the download.
    void PrepareListing(TFtpCtrlSocket& Client, uint8_t command, std::string& Params, std::string& Answer,
                        ListingKind kind);

    // File management (ftp_cmd_files.cpp).
    void CommandDELE(TFtpCtrlSocket& Client, std::string& Keyword, std::string& Params, std::string& Answer);
    void CommandRNFR(TFtpCtrlSocket& Client, std::string& Keyword, std::string& Params, std::string& Answer);
    void CommandRNTO(TFtpCtrlSocket& Client, std::string& Keyword, std::string& Params, std::string& Answer);
    void CommandMKD(TFtpCtrlSocket& Client, std::string& Keyword, std::string& Params, std::string& Answer);
    void CommandRMD(TFtpCtrlSocket& Client, std::string& Keyword, std::string& Params, std::string& Answer);
    void CommandSIZE(TFtpCtrlSocket& Client, std::string& Keyword, std::string& Params, std::string& Answer);
    void CommandMDTM(TFtpCtrlSocket& Client, std::string& Keyword, std::string& Params, std::string& Answer);
    void CommandMD5(TFtpCtrlSocket& Client, std::string& Keyword, std::string& Params, std::string& Answer);

    EventLoop& loop_;
    std::string name_;
    std::unique_ptr<EngineWindow> window_;
    std::unique_ptr<TWSocket> listener_;
    std::vector<std::unique_ptr<TFtpCtrlSocket>> clients_;
    uint32_t connectionCounter_ = 0;
    TFtpSrvCommandTableItem commandTable_[kCommandTableSize];
    int commandCount_ = 0;
    bool destroying_ = false;
    int pasvPortRangeStart_ = 0;
    int pasvPortRangeSize_ = 0;
    std::vector<uint8_t> pasvPortTable_;  // one entry per port of the range; non-zero = in use
};

}  // namespace vftp
