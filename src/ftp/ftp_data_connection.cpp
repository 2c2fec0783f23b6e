// How a session's data connection is obtained and ended: the PASV port range, the preparation of an active
// or passive connection for an upload or a download, the hand-over of a passive connection that arrives
// before or after its transfer command, and the deferred steps that abort, end or start a transfer.
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <exception>
#include <stdexcept>
#include <utility>

#include "ftp/ftp_errors.h"
#include "ftp/ftp_replies.h"
#include "ftp/ftp_server.h"
#include "ftp/ftp_text.h"

namespace vftp {

namespace {

constexpr int kMaxPort = 65535;

// Dotted address of the peer of an accepted handle, empty when it cannot be read.
std::string PeerAddressOfHandle(TSocket handle) {
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    if (::getpeername(handle, reinterpret_cast<sockaddr*>(&peer), &len) != 0 || peer.sin_family != AF_INET) return {};
    char text[INET_ADDRSTRLEN] = {};
    if (!inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text)) return {};
    return text;
}

}  // namespace

// ---- PASV port range ----

void TFtpServer::SetPasvPortRangeSize(int value) {
    if (value < 0 || value > kMaxPort) throw std::range_error(FormatReply(reply::msgPasvSizeInvalid, value));
    if (value == pasvPortRangeSize_) return;
    for (int i = value; i < pasvPortRangeSize_; ++i)
        if (pasvPortTable_[static_cast<size_t>(i)] != 0) throw FtpServerException(reply::msgPasvSizeInUse);
    pasvPortTable_.resize(static_cast<size_t>(value), 0);
    pasvPortRangeSize_ = value;
}

void TFtpServer::SetPasvPortRangeStart(int value) {
    if (value < 0 || value > kMaxPort) throw std::range_error(FormatReply(reply::msgPasvStartInvalid, value));
    if (value == pasvPortRangeStart_) return;
    for (uint8_t used : pasvPortTable_)
        if (used != 0) throw FtpServerException(reply::msgPasvStartInUse);
    pasvPortRangeStart_ = value;
}

std::string TFtpServer::NextPasvPort() {
    if (pasvPortRangeStart_ == 0 || pasvPortRangeSize_ == 0) return "0";
    for (size_t i = 0; i < pasvPortTable_.size(); ++i) {
        const int port = pasvPortRangeStart_ + static_cast<int>(i);
        if (port > kMaxPort) break;  // a range reaching past the last port simply ends there
        if (pasvPortTable_[i] != 0) continue;
        pasvPortTable_[i] = 1;
        return std::to_string(port);
    }
    return {};
}

void TFtpServer::ReleasePasvPort(int port) {
    if (pasvPortRangeStart_ == 0 || pasvPortRangeSize_ == 0) return;
    if (port < pasvPortRangeStart_ || port >= pasvPortRangeStart_ + pasvPortRangeSize_) return;
    pasvPortTable_[static_cast<size_t>(port - pasvPortRangeStart_)] = 0;
}

void TFtpServer::FreePasvPort(TFtpCtrlSocket& Client) {
    if (Client.PasvPort != 0) {
        ReleasePasvPort(Client.PasvPort);
        Client.PasvPort = 0;
    }
    Client.Passive = false;
}

// ---- handlers of the data socket ----

bool TFtpServer::DataConnectionBusy(TFtpCtrlSocket& Client) const {
    const TSocketState state = Client.DataConnection->State();
    return Client.DataConnected || state == TSocketState::wsConnecting || state == TSocketState::wsOpened;
}

void TFtpServer::InstallUploadHandlers(TFtpCtrlSocket& Client) {
    TWSocket& data = *Client.DataConnection;
    data.OnSessionConnected = [this, &Client](TCustomWSocket&, int error) { UploadConnected(Client, error); };
    data.OnSessionClosed = [this, &Client](TCustomWSocket&, int error) { UploadClosed(Client, error); };
    data.OnDataAvailable = [this, &Client](TCustomWSocket&, int error) { UploadDataAvailable(Client, error); };
    data.OnDataSent = nullptr;
}

void TFtpServer::InstallDownloadHandlers(TFtpCtrlSocket& Client) {
    TWSocket& data = *Client.DataConnection;
    data.OnSessionConnected = [this, &Client](TCustomWSocket&, int error) { DownloadConnected(Client, error); };
    data.OnSessionClosed = [this, &Client](TCustomWSocket&, int error) { DownloadClosed(Client, error); };
    data.OnDataAvailable = nullptr;
    data.OnDataSent = [this, &Client](TCustomWSocket&, int error) { DownloadDataSent(Client, error); };
}

void TFtpServer::InstallIdleHandlers(TFtpCtrlSocket& Client) {
    TWSocket& data = *Client.DataConnection;
    data.OnSessionConnected = nullptr;
    data.OnSessionClosed = [this, &Client](TCustomWSocket&, int) { EndDataConnection(Client); };
    data.OnDataAvailable = nullptr;
    data.OnDataSent = nullptr;
}

// ---- preparation ----

void TFtpServer::ConnectActive(TFtpCtrlSocket& Client, bool upload) {
    TWSocket& data = *Client.DataConnection;
    data.SetProto("tcp");
    data.SetAddr(Client.ActiveAddress);
    data.SetPort(Client.ActivePort);
    if (upload)
        InstallUploadHandlers(Client);
    else
        InstallDownloadHandlers(Client);
    data.LingerOnOff = TSocketLingerOnOff::wsLingerOff;
    data.LingerTimeout = 0;
    data.SetLocalAddr(Client.GetBoundAddr());
    // Where port 20 cannot be had, the socket layer takes one of the system's choice.
    data.SetLocalPort(reply::kFtpDataService);
    data.ComponentOptions = wsoNoReceiveLoop;
    data.SetChunkSize(DataBlockSize);
    try {
        data.Connect();
    } catch (const std::exception&) {
        // Nothing of this transfer has started: close what Connect opened without running its handlers.
        data.OnSessionConnected = nullptr;
        data.OnSessionClosed = nullptr;
        data.OnDataAvailable = nullptr;
        data.OnDataSent = nullptr;
        if (data.State() != TSocketState::wsClosed) data.Close();
        throw;
    }
}

void TFtpServer::PrepareUploadConnection(TFtpCtrlSocket& Client) {
    Client.TransferAborted = false;
    Client.TransferStatus = reply::msgTransferOk;
    Client.AllDataQueued = false;
    Client.TransferCommand = Client.CurrentCommand;
    if (Client.Passive) {
        PreparePassiveUpload(Client);
        return;
    }
    // The data socket is not closed first: a transfer still holding it makes the connect fail.
    ConnectActive(Client, true);
}

void TFtpServer::PrepareDownloadConnection(TFtpCtrlSocket& Client) {
    Client.TransferAborted = false;
    Client.AllDataQueued = false;
    Client.TransferStatus = reply::msgTransferOk;
    Client.TransferCommand = Client.CurrentCommand;
    if (Client.Passive) {
        PreparePassiveDownload(Client);
        return;
    }
    Client.DataConnection->Close();
    ConnectActive(Client, false);
}

void TFtpServer::PreparePassiveUpload(TFtpCtrlSocket& Client) {
    InstallUploadHandlers(Client);
    if (Client.PassiveAccepted)
        UploadConnected(Client, 0);
    else
        Client.PassiveStartPending = true;
}

void TFtpServer::PreparePassiveDownload(TFtpCtrlSocket& Client) {
    InstallDownloadHandlers(Client);
    if (Client.PassiveAccepted)
        DownloadConnected(Client, 0);
    else
        Client.PassiveStartPending = true;
}

void TFtpServer::GiveUpPassiveTransfer(TFtpCtrlSocket& Client, const std::string& Answer, bool upload) {
    if (!Client.Passive || Answer.compare(0, 2, "15") == 0) return;
    Client.TransferStatus.clear();
    Client.TransferAborted = true;
    Client.TransferCommand = Client.CurrentCommand;
    if (upload)
        PreparePassiveUpload(Client);
    else
        PreparePassiveDownload(Client);
}

void TFtpServer::AcceptPassiveConnection(TFtpCtrlSocket& Client, int /*error*/) {
    TWSocket& data = *Client.DataConnection;
    TSocket handle = INVALID_SOCKET;
    try {
        handle = data.Accept();
    } catch (const std::exception&) {
        // Nothing was accepted; the listener keeps waiting for the client.
        return;
    }
    if (handle == INVALID_SOCKET) return;
    // Only the client itself may take the data connection; another host's connection is turned away
    // and the listener keeps waiting.
    if (PeerAddressOfHandle(handle) != Client.PeerAddress) {
        ::close(handle);
        return;
    }

    // The listening handle goes without a closed handler running for it; a pending transfer keeps the
    // handlers its command installed, whatever commands came in between.
    auto pendingClosed = std::move(data.OnSessionClosed);
    data.OnSessionClosed = nullptr;
    data.OnSessionAvailable = nullptr;
    try {
        data.Close();
    } catch (const std::exception&) {
        // The handle is gone either way.
    }
    if (Client.PassiveStartPending)
        data.OnSessionClosed = std::move(pendingClosed);
    else
        InstallIdleHandlers(Client);
    data.LingerOnOff = TSocketLingerOnOff::wsLingerOff;
    data.LingerTimeout = 0;
    data.SetChunkSize(DataBlockSize);
    try {
        data.SetHSocket(handle);
    } catch (const std::exception& e) {
        if (data.HSocket() != handle) ::close(handle);
        if (Client.PassiveStartPending) FailTransfer(Client, e.what());
        return;
    }
    Client.PassiveAccepted = true;
    if (Client.PassiveStartPending && data.OnSessionConnected) data.OnSessionConnected(data, 0);
}

// ---- deferred steps ----

void TFtpServer::AbortTransfer(TFtpCtrlSocket& Client) {
    // A transfer prepared after this message was posted is not the one that failed.
    if (!Client.TransferAborted) return;
    if (Client.Passive) FreePasvPort(Client);
    TWSocket& data = *Client.DataConnection;
    data.Shutdown(2);
    data.Close();
}

void TFtpServer::CloseDataConnection(TFtpCtrlSocket& Client) {
    if (!Client.AllDataQueued || Client.TransferAborted) return;
    if (Client.Passive) FreePasvPort(Client);
    Client.DataConnection->Shutdown(1);
}

void TFtpServer::StartSend(TFtpCtrlSocket& Client) {
    try {
        PrepareDownloadConnection(Client);
    } catch (const std::exception& e) {
        // The 150 reply has gone out: the client is told that no data will follow.
        Client.TransferAborted = true;
        Client.TransferStatus = e.what();
        EndDataConnection(Client);
        Client.ReleaseTransferStream();
        ReplyToClient(Client, FormatReply(reply::msgRetrFailed, e.what()));
    }
}

void TFtpServer::EndDataConnection(TFtpCtrlSocket& Client) {
    if (Client.Passive) FreePasvPort(Client);
    Client.DataConnected = false;
    Client.PassiveStartPending = false;
    Client.PassiveAccepted = false;
    Client.RestartOffset = 0;
    Client.ActivePort = reply::kFtpDataService;
    Client.DataBuffer.reset();
}

}  // namespace vftp
