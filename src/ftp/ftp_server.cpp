/*
 * Runs the FTP engine. A listening socket accepts control connections, each owned in clients_.
 * Every command line is decoded, offered to OnClientCommand, then dispatched through a fixed
 * keyword table to a member handler, whose answer goes out through ReplyToClient. Closing or
 * removing a session, aborting or closing a transfer, and starting a send are posted to a private
 * message window, not done inside a socket's own event. These messages are later matched back to
 * their session by address and session id. The destructor removes the listener, then the sessions,
 * then the window.
 */
#include "ftp/ftp_server.h"

#include <algorithm>
#include <exception>

#include "ftp/ftp_errors.h"
#include "ftp/ftp_paths.h"
#include "ftp/ftp_replies.h"
#include "ftp/ftp_text.h"

namespace vftp {

// The engine window: receives the engine's deferred-action messages.
class TFtpServer::EngineWindow : public MessageTarget {
public:
    EngineWindow(EventLoop& loop, TFtpServer& server) : MessageTarget(loop), server_(server) {}

protected:
    // Every message posted through PostToSession and PostStartSend comes back here on the event
    // loop.
    void HandleMessage(const Message& message) override { server_.HandleEngineMessage(message); }

private:
    TFtpServer& server_;
};

TFtpServer::TFtpServer(EventLoop& loop, std::string name)
    : loop_(loop), name_(std::move(name)), window_(std::make_unique<EngineWindow>(loop, *this)),
      listener_(std::make_unique<TWSocket>(loop)) {
    listener_->Name = "TFtpServer_SrvSocket" + std::to_string(TCustomWSocket::LiveSocketCount());
    // In the order of the command table; XMKD, XRMD and MFMT share the handlers of MKD, RMD and MDTM.
    RegisterCommand("PORT", &TFtpServer::CommandPORT);
    RegisterCommand("STOR", &TFtpServer::CommandSTOR);
    RegisterCommand("RETR", &TFtpServer::CommandRETR);
    RegisterCommand("CWD", &TFtpServer::CommandCWD);
    RegisterCommand("XPWD", &TFtpServer::CommandXPWD);
    RegisterCommand("PWD", &TFtpServer::CommandPWD);
    RegisterCommand("USER", &TFtpServer::CommandUSER);
    RegisterCommand("PASS", &TFtpServer::CommandPASS);
    RegisterCommand("LIST", &TFtpServer::CommandLIST);
    RegisterCommand("NLST", &TFtpServer::CommandNLST);
    RegisterCommand("TYPE", &TFtpServer::CommandTYPE);
    RegisterCommand("SYST", &TFtpServer::CommandSYST);
    RegisterCommand("QUIT", &TFtpServer::CommandQUIT);
    RegisterCommand("DELE", &TFtpServer::CommandDELE);
    RegisterCommand("SIZE", &TFtpServer::CommandSIZE);
    RegisterCommand("REST", &TFtpServer::CommandREST);
    RegisterCommand("RNFR", &TFtpServer::CommandRNFR);
    RegisterCommand("RNTO", &TFtpServer::CommandRNTO);
    RegisterCommand("MKD", &TFtpServer::CommandMKD);
    RegisterCommand("RMD", &TFtpServer::CommandRMD);
    RegisterCommand("ABOR", &TFtpServer::CommandABOR);
    RegisterCommand("PASV", &TFtpServer::CommandPASV);
    RegisterCommand("NOOP", &TFtpServer::CommandNOOP);
    RegisterCommand("CDUP", &TFtpServer::CommandCDUP);
    RegisterCommand("APPE", &TFtpServer::CommandAPPE);
    RegisterCommand("STRU", &TFtpServer::CommandSTRU);
    RegisterCommand("XMKD", &TFtpServer::CommandMKD);
    RegisterCommand("XRMD", &TFtpServer::CommandRMD);
    RegisterCommand("MDTM", &TFtpServer::CommandMDTM);
    RegisterCommand("MODE", &TFtpServer::CommandMODE);
    RegisterCommand("OVER", &TFtpServer::CommandOVER);
    RegisterCommand("STOU", &TFtpServer::CommandSTOU);
    RegisterCommand("FEAT", &TFtpServer::CommandFEAT);
    RegisterCommand("MLST", &TFtpServer::CommandMLST);
    RegisterCommand("MLSD", &TFtpServer::CommandMLSD);
    RegisterCommand("MFMT", &TFtpServer::CommandMDTM);
    RegisterCommand("MD5", &TFtpServer::CommandMD5);
}

TFtpServer::~TFtpServer() {
    // Set first, so a state change raised while the listener closes reaches no OnStart or OnStop
    // hook.
    destroying_ = true;
    listener_->OnChangeState = nullptr;
    listener_->OnSessionAvailable = nullptr;
    // The listener goes before the sessions, so no session is accepted into clients_ after it has
    // been cleared.
    listener_.reset();
    // Sessions still alive go with the engine; no hooks are raised for them.
    clients_.clear();
    // The window goes last, after every session that could post to it has been destroyed.
    window_.reset();
}

// Fills the table in call order and throws once kCommandTableSize entries are used; the
// constructor makes 37 registrations. A later duplicate keyword never runs, because ClientCommand
// stops at the first match.
void TFtpServer::RegisterCommand(const std::string& keyword, TFtpSrvCommandProc proc) {
    if (commandCount_ >= kCommandTableSize) throw FtpServerException(reply::msgTooManyCommands);
    commandTable_[commandCount_].KeyWord = keyword;
    commandTable_[commandCount_].Proc = proc;
    ++commandCount_;
}

void TFtpServer::Start() {
    // An engine that is already listening keeps its socket. Port, Addr and ListenBackLog changed
    // since then take effect only after Stop and a new Start.
    if (listener_->State() == TSocketState::wsListening) return;
    listener_->SetPort(Port);
    listener_->SetProto("tcp");
    listener_->SetAddr(Addr);
    listener_->ListenBacklog = ListenBackLog;
    // Hooks are attached before Listen, so a state change raised during Listen is already seen.
    listener_->OnSessionAvailable = [this](TCustomWSocket&, int error) { ServerSessionAvailable(error); };
    listener_->OnChangeState = [this](TCustomWSocket&, TSocketState o, TSocketState n) { ServerChangeState(o, n); };
    listener_->ComponentOptions = wsoNoReceiveLoop;
    listener_->Listen();
}

void TFtpServer::Stop() { listener_->Close(); }

bool TFtpServer::IsListening() const { return listener_->State() == TSocketState::wsListening; }

TFtpCtrlSocket* TFtpServer::Clients(int index) const {
    if (index < 0 || index >= ClientCount()) return nullptr;
    return clients_[static_cast<size_t>(index)].get();
}

void TFtpServer::ServerChangeState(TSocketState /*oldState*/, TSocketState newState) {
    if (destroying_) return;
    // Only the listening and closed states raise hooks. Other transitions are ignored, as is every
    // change once the destructor has begun.
    if (newState == TSocketState::wsListening) {
        if (OnStart) OnStart(*this);
    } else if (newState == TSocketState::wsClosed) {
        if (OnStop) OnStop(*this);
    }
}

void TFtpServer::ServerSessionAvailable(int error) {
    if (error != 0) throw FtpServerException(reply::msgSessionAvailableError + WSocketErrorShort(error));

    // Counted before the accept, failed attempts included, so each session of one engine gets a
    // new id. FindSession relies on this to tell a new session from an old one at the same
    // address.
    ++connectionCounter_;
    const int32_t id = static_cast<int32_t>(connectionCounter_);
    clients_.push_back(std::make_unique<TFtpCtrlSocket>(loop_));
    // The reference stays valid while clients_ grows, because the vector holds pointers and the
    // socket object itself never moves.
    TFtpCtrlSocket& Client = *clients_.back();
    Client.Name = name_ + "_ClientWSocket" + std::to_string(id);
    Client.DataConnection->Name = name_ + "_DataWSocket" + std::to_string(id);
    Client.SessionId = id;
    Client.Banner = Banner;
    // Control connections close gracefully, so the last reply reaches the client before the connection ends.
    Client.LingerOnOff = TSocketLingerOnOff::wsLingerOff;
    // Replies go out at once, not held back until the client acknowledges the previous one.
    Client.ComponentOptions |= wsoTcpNoDelay;

    // A session that cannot adopt its connection is dropped at once; the listener keeps listening.
    int acceptError = 0;
    try {
        TSocket handle = listener_->Accept();
        if (handle == INVALID_SOCKET) {
            // A missing error code is replaced by WSAEINVAL, so OnAcceptError gets a non-zero
            // code.
            acceptError = listener_->LastError() ? listener_->LastError() : WSAEINVAL;
        } else {
            Client.SetHSocket(handle);
        }
    } catch (const ESocketException&) {
        acceptError = listener_->LastError() ? listener_->LastError() : WSAEINVAL;
    }
    if (acceptError != 0 || Client.State() != TSocketState::wsConnected) {
        // A failed adoption without an accept error falls back to the client's last error, or
        // WSAENOTCONN.
        if (acceptError == 0) acceptError = Client.LastError() ? Client.LastError() : WSAENOTCONN;
        auto it = std::find_if(clients_.begin(), clients_.end(), [&](const auto& c) { return c.get() == &Client; });
        // After the erase, Client names a destroyed object, so only acceptError is passed on.
        if (it != clients_.end()) clients_.erase(it);
        if (OnAcceptError) OnAcceptError(*this, acceptError);
        return;
    }

    Client.OnCommand = [this](TFtpCtrlSocket& c, const char* buf, int len) { ClientCommand(c, buf, len); };
    Client.OnSessionClosed = [this](TCustomWSocket& s, int) { ClientSessionClosed(static_cast<TFtpCtrlSocket&>(s)); };
    Client.OnDataSent = [this](TCustomWSocket& s, int) { ClientDataSent(static_cast<TFtpCtrlSocket&>(s)); };
    Client.NetLogger = NetLogger;
    Client.DataConnection->NetLogger = NetLogger;
    // Options are copied into the session at accept time; changing them later affects only
    // sessions accepted afterwards.
    if (Options & ftpsCdupHome) Client.SessionFlags |= LimitCwdToHome;
    if (Options & ftpsCwdCheck) Client.SessionFlags |= CheckCwdExists;

    // One client's failure must never take the listener down with it.
    try {
        if (OnClientConnect) OnClientConnect(*this, Client, 0);
        // OnClientConnect may close the session or remove it from clients_. It is therefore looked
        // up again by address before Client is used.
        auto it = std::find_if(clients_.begin(), clients_.end(), [&](const auto& c) { return c.get() == &Client; });
        if (it == clients_.end() || Client.State() != TSocketState::wsConnected) return;
        // ClientCount already includes the new session. With MaxClients 2, the third connection
        // gets the 421 banner and is closed; 0 or less means no limit.
        if (MaxClients > 0 && MaxClients < ClientCount()) {
            Client.Banner = reply::msgTooMuchClients;
            Client.SendBanner();
            Client.Close();
        } else {
            Client.SendBanner();
        }
    } catch (const std::exception&) {
        if (Client.State() != TSocketState::wsClosed) Client.Close();
    }
}

// Removal is deferred to ProcessClientClosed through the window, outside the socket's own close
// event, which is still running on the object.
void TFtpServer::ClientSessionClosed(TFtpCtrlSocket& Client) { PostToSession(ClientClosedMsg, Client); }

void TFtpServer::ClientDataSent(TFtpCtrlSocket& Client) {
    // Only a close that is waiting for queued replies reacts here. The flag is cleared first, and
    // CloseRequestMsg checks AllSent again, re-arming the flag if data is still queued.
    if (!Client.ClosePending) return;
    Client.ClosePending = false;
    PostToSession(CloseRequestMsg, Client);
}

void TFtpServer::PostToSession(uint32_t msg, TFtpCtrlSocket& Client) {
    // WParam carries the session id and LParam the address. FindSession can therefore drop a
    // message whose session has died and whose address a newer session now holds.
    window_->Post(msg, static_cast<uint64_t>(static_cast<uint32_t>(Client.SessionId)),
                  static_cast<int64_t>(reinterpret_cast<intptr_t>(&Client)));
}

void TFtpServer::PostStartSend(TFtpCtrlSocket& Client) {
    // Carries no id, so FindSession matches StartSendMsg by address alone.
    window_->Post(StartSendMsg, 0, static_cast<int64_t>(reinterpret_cast<intptr_t>(&Client)));
}

TFtpCtrlSocket* TFtpServer::FindSession(const Message& message) const {
    // The address is only compared with the sessions in clients_ and never dereferenced, so a
    // message for a destroyed session finds nothing.
    const auto* wanted = reinterpret_cast<const TFtpCtrlSocket*>(static_cast<intptr_t>(message.LParam));
    for (const auto& c : clients_) {
        if (c.get() != wanted) continue;
        if (message.Msg != StartSendMsg && static_cast<uint32_t>(c->SessionId) != message.WParam) return nullptr;
        return c.get();
    }
    return nullptr;
}

void TFtpServer::HandleEngineMessage(const Message& message) {
    TFtpCtrlSocket* Client = FindSession(message);
    if (!Client) return;
    try {
        switch (message.Msg) {
            case CloseRequestMsg:
                // A close requested while replies are still queued is put off: ClosePending makes
                // ClientDataSent post the request again once sending finishes.
                if (Client->AllSent())
                    Client->Close();
                else
                    Client->ClosePending = true;
                break;
            case ClientClosedMsg: ProcessClientClosed(*Client); break;
            case AbortTransferMsg: AbortTransfer(*Client); break;
            case CloseDataMsg: CloseDataConnection(*Client); break;
            case StartSendMsg: StartSend(*Client); break;
            default: break;
        }
    } catch (const std::exception&) {
        // A deferred step that fails affects only its own session, which its own close path cleans up.
    }
}

void TFtpServer::ProcessClientClosed(TFtpCtrlSocket& Client) {
    auto find = [&] {
        return std::find_if(clients_.begin(), clients_.end(), [&](const auto& c) { return c.get() == &Client; });
    };
    // A session already removed is ignored, so a second ClientClosedMsg for it does nothing.
    if (find() == clients_.end()) return;
    try {
        // A running transfer ends with its own reply and closed hook while the control connection may still carry it.
        TWSocket& data = *Client.DataConnection;
        if (Client.DataConnected && data.OnSessionClosed) data.OnSessionClosed(data, WSAENOTCONN);
        if (Client.Passive) FreePasvPort(Client);
    } catch (const std::exception&) {
        // The session is removed below whatever the transfer's end did.
    }
    // Looked up again because the data connection's closed handler may itself have removed the
    // session.
    auto it = find();
    if (it == clients_.end()) return;
    // Owning the session here destroys it on every path out, exceptions included.
    std::unique_ptr<TFtpCtrlSocket> session = std::move(*it);
    clients_.erase(it);
    // OnClientDisconnect still sees a live session that is already out of clients_. The session is
    // destroyed when `session` leaves scope, even if the hook throws.
    if (OnClientDisconnect) OnClientDisconnect(*this, *session, 0);
}

void TFtpServer::DisconnectAll() {
    // The loop ends because each call erases the front session. Failures in the transfer's end are
    // caught inside, and the hook runs only after the erase.
    while (!clients_.empty()) {
        try {
            ProcessClientClosed(*clients_.front());
        } catch (const std::exception&) {
            // The session is gone either way; go on with the next one.
        }
    }
}

void TFtpServer::ClientCommand(TFtpCtrlSocket& Client, const char* cmdBuf, int cmdLen) {
    std::string line;
    line.reserve(static_cast<size_t>(std::max(cmdLen, 0)));
    // Telnet escapes: 255 255 is one byte 255, 255 and any other byte is dropped.
    for (int i = 0; i < cmdLen; ++i) {
        auto b = static_cast<unsigned char>(cmdBuf[i]);
        // Example: bytes A, 255, 244, B give "AB", and 255, 255 give one byte 255. A lone 255 at
        // the end is dropped.
        if (b == 255) {
            if (i + 1 < cmdLen && static_cast<unsigned char>(cmdBuf[i + 1]) == 255) line.push_back(cmdBuf[i]);
            ++i;
            continue;
        }
        line.push_back(cmdBuf[i]);
    }

    // Example: "  cwd  /pub" gives Keyword "CWD" and Params "/pub". A line starting with a
    // non-alphanumeric character gets an empty Keyword and keeps its whole rest in Params.
    size_t pos = 0;
    auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    auto isAlnum = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
    while (pos < line.size() && isBlank(line[pos])) ++pos;
    size_t start = pos;
    while (pos < line.size() && isAlnum(line[pos])) ++pos;
    std::string Keyword = UpperAscii(std::string_view(line).substr(start, pos - start));
    while (pos < line.size() && isBlank(line[pos])) ++pos;
    std::string Params = line.substr(pos);
    std::string Answer;

    try {
        if (OnClientCommand) OnClientCommand(*this, Client, Keyword, Params, Answer);
        // A non-empty answer from OnClientCommand replaces the built-in handling, unknown keywords
        // included.
        if (!Answer.empty()) {
            ReplyToClient(Client, Answer);
            return;
        }
        if (Keyword.empty()) {
            ReplyToClient(Client, FormatReply(reply::msgCmdUnknown, Params));
            return;
        }
        // Every slot is scanned, unused ones too; their empty keywords are skipped, so free slots
        // never match.
        for (int i = 0; i < kCommandTableSize; ++i) {
            const TFtpSrvCommandTableItem& item = commandTable_[i];
            if (item.KeyWord.empty() || item.KeyWord != Keyword) continue;
            (this->*item.Proc)(Client, Keyword, Params, Answer);
            // The handler's Answer is sent whatever it holds. CheckLogin fills it with the 530
            // text when the session is not logged in.
            ReplyToClient(Client, Answer);
            return;
        }
        ReplyToClient(Client, FormatReply(reply::msgCmdUnknown, Keyword));
    } catch (const std::exception& e) {
        // Any std::exception from a hook or handler becomes a 501 reply carrying its text.
        ReplyToClient(Client, std::string("501 ") + e.what());
    }
}

void TFtpServer::ReplyToClient(TFtpCtrlSocket& Client, const std::string& answer) {
    try {
        // Copied so OnAnswerToClient may rewrite the text without touching the caller's string.
        std::string Answer = answer;
        if (OnAnswerToClient) OnAnswerToClient(*this, Client, Answer);
        Client.SendReply(Answer);
    } catch (const std::exception&) {
        // A reply that cannot be sent is lost; the session's own close path reports the broken connection.
    }
}

std::string TFtpServer::ResolveFilePath(TFtpCtrlSocket& Client, const std::string& directory,
                                        const std::string& fileName) {
    // Slashes are normalised here, so both OnBuildFilePath and ResolvePathText see the backslash
    // form without a slash before the drive.
    std::string f = SlashesToBackslashes(fileName);
    StripSlashBeforeDrive(f);
    std::string result;
    if (OnBuildFilePath) OnBuildFilePath(*this, Client, directory, f, result);
    // A non-empty result from OnBuildFilePath wins. Otherwise ResolvePathText applies, which may
    // throw for a drive-relative name on another drive.
    if (!result.empty()) return result;
    return ResolvePathText(directory, f);
}

bool TFtpServer::CheckLogin(TFtpCtrlSocket& Client, std::string& Answer) const {
    if (Client.FtpState == TFtpCtrlState::ftpcReady) return true;
    Answer = reply::msgNotLogged;
    return false;
}

}  // namespace vftp
