// The data-connection handlers of file transfers: they open the file at its restart offset, move it block by
// block between the file and the data socket, and send the final reply when the data connection closes.
// Listings use the download half with a stream built in memory.
#include <exception>
#include <memory>

#include "ftp/ftp_errors.h"
#include "ftp/ftp_replies.h"
#include "ftp/ftp_server.h"
#include "ftp/ftp_text.h"
#include "platform/file_system.h"
#include "platform/stream.h"

namespace vftp {

namespace {

// The session's transfer block, allocated with the first block of a transfer.
uint8_t* BlockBuffer(TFtpCtrlSocket& Client) {
    if (!Client.DataBuffer) Client.DataBuffer = std::make_unique_for_overwrite<uint8_t[]>(DataBlockSize);
    return Client.DataBuffer.get();
}

// The transfer names a local file and has no stream yet, neither its own nor one the application supplied.
bool FileNotOpenedYet(const TFtpCtrlSocket& Client) {
    return !Client.StreamOwned && !Client.LocalFilePath.empty() && Client.TransferStream == nullptr;
}

std::string ConnectErrorText(const TFtpCtrlSocket& Client, int error) {
    return reply::msgDataConnError + WSocketErrorShort(error) + " - " + Client.ActiveAddress + ":" + Client.ActivePort;
}

}  // namespace

void TFtpServer::FailTransfer(TFtpCtrlSocket& Client, const std::string& status) {
    Client.TransferAborted = true;
    Client.TransferStatus = status;
    PostToSession(AbortTransferMsg, Client);
}

// ---- uploads ----

void TFtpServer::UploadConnected(TFtpCtrlSocket& Client, int error) {
    Client.DataConnected = error == 0;
    Client.TransferredBytes = 0;
    if (Client.TransferAborted) return;
    try {
        if (OnStorSessionConnected) OnStorSessionConnected(*this, Client, *Client.DataConnection, error);
    } catch (const std::exception& e) {
        if (error == 0) FailTransfer(Client, e.what());
    }
    // A connection that never came about ends the upload as failed; the socket layer closes it next and
    // UploadClosed answers with the reason.
    if (error != 0) {
        Client.TransferAborted = true;
        Client.TransferStatus = ConnectErrorText(Client, error);
    }
}

bool TFtpServer::OpenUploadFile(TFtpCtrlSocket& Client) {
    int64_t size = FileSize(Client.LocalFilePath);
    std::string errorText;
    std::unique_ptr<TFileStream> stream;
    if (Client.TransferCommand == ftpcAPPE && size >= 0) {
        stream = TFileStream::Open(Client.LocalFilePath, FileOpenMode::ReadWriteDenyWrite, errorText);
    } else if (Client.RestartOffset > 0 && size >= 0) {
        stream = TFileStream::Open(Client.LocalFilePath, FileOpenMode::WriteDenyWrite, errorText);
    } else {
        stream = TFileStream::Open(Client.LocalFilePath, FileOpenMode::CreateExclusive, errorText);
        size = 0;
    }
    if (!stream) {
        Client.TransferAborted = true;
        Client.TransferStatus = errorText;
        return false;
    }
    // Owned from here on, so the file is closed on every way out, a failed resume included.
    Client.TransferStream = stream.release();
    Client.StreamOwned = true;
    if (Client.RestartOffset <= size) size = Client.TransferStream->Seek(Client.RestartOffset, SeekOrigin::Begin);
    if (size != Client.RestartOffset) {
        Client.TransferAborted = true;
        Client.TransferStatus = reply::msgResumeFailed;
        return false;
    }
    return true;
}

void TFtpServer::UploadDataAvailable(TFtpCtrlSocket& Client, int error) {
    TWSocket& data = *Client.DataConnection;
    uint8_t* buffer = BlockBuffer(Client);
    const int count = data.Receive(buffer, DataBlockSize);
    // Data that arrives while the transfer is being aborted is read and dropped.
    if (count <= 0 || Client.TransferAborted) return;
    try {
        if (OnStorDataAvailable) OnStorDataAvailable(*this, Client, data, buffer, count, error);
        if (FileNotOpenedYet(Client)) {
            if (!OpenUploadFile(Client)) {
                PostToSession(AbortTransferMsg, Client);
                return;
            }
        }
        if (Client.TransferStream != nullptr) {
            Client.TransferredBytes += count;
            if (Client.TransferStream->Write(buffer, count) != count)
                throw FtpServerException(Client.TransferStream->LastErrorText());
        }
    } catch (const std::exception& e) {
        FailTransfer(Client, e.what());
    }
}

void TFtpServer::UploadClosed(TFtpCtrlSocket& Client, int error) {
    TWSocket& data = *Client.DataConnection;
    // A connection that never came about (a pending transfer whose listener was replaced) received nothing.
    if (!Client.TransferAborted && !Client.DataConnected) {
        Client.TransferAborted = true;
        Client.TransferStatus = reply::msgDataClosedEarly;
    }
    // An upload that brought no data still leaves its file, opened as it would be at a first block.
    if (!Client.TransferAborted && error == 0 && Client.DataConnected && FileNotOpenedYet(Client)) {
        try {
            OpenUploadFile(Client);
        } catch (const std::exception& e) {
            Client.TransferAborted = true;
            Client.TransferStatus = e.what();
        }
    }
    EndDataConnection(Client);
    // What was written stays on disk.
    Client.ReleaseTransferStream();
    if (Client.TransferAborted && Client.TransferStatus.empty()) return;

    try {
        if (OnStorSessionClosed) OnStorSessionClosed(*this, Client, data, error);
    } catch (const std::exception&) {
        // The client still gets the transfer's final reply.
    }
    std::string answer;
    if (Client.TransferAborted)
        answer = FormatReply(reply::msgStorAborted, Client.TransferStatus);
    else if (error != 0)
        answer = FormatReply(reply::msgStorError, WSocketErrorShort(error));
    else if (Client.TransferCommand == ftpcSTOU)
        answer = FormatReply(reply::msgStouSuccess, Client.ClientFileName);
    else
        answer = reply::msgStorSuccess;
    ReplyToClient(Client, answer);
}

// ---- downloads ----

void TFtpServer::DownloadConnected(TFtpCtrlSocket& Client, int error) {
    TWSocket& data = *Client.DataConnection;
    Client.DataConnected = error == 0;
    if (Client.TransferAborted) return;
    try {
        if (OnRetrSessionConnected) OnRetrSessionConnected(*this, Client, data, error);
        if (error != 0) {
            FailTransfer(Client, ConnectErrorText(Client, error));
            return;
        }
        // A stream the application supplied is sent from where it stands.
        if (FileNotOpenedYet(Client)) {
            if (!FileExists(Client.LocalFilePath)) {
                FailTransfer(Client, FormatReply(reply::msgRetrFileNotFound, Client.LocalFilePath));
                return;
            }
            std::string errorText;
            auto stream = TFileStream::Open(Client.LocalFilePath, FileOpenMode::ReadShared, errorText);
            if (!stream) {
                FailTransfer(Client, errorText);
                return;
            }
            Client.TransferStream = stream.release();
            Client.StreamOwned = true;
            if (Client.TransferStream->Seek(Client.RestartOffset, SeekOrigin::Begin) != Client.RestartOffset) {
                FailTransfer(Client, reply::msgResumeFailed);
                return;
            }
        }
        Client.TransferredBytes = 0;
        SendNextBlock(Client);
    } catch (const std::exception& e) {
        FailTransfer(Client, e.what());
    }
}

void TFtpServer::SendNextBlock(TFtpCtrlSocket& Client) {
    try {
        uint8_t* buffer = BlockBuffer(Client);
        int64_t count = 0;
        if (Client.TransferStream != nullptr) {
            count = Client.TransferStream->Read(buffer, DataBlockSize);
            if (count < 0) throw FtpServerException(Client.TransferStream->LastErrorText());
        }
        if (count > 0) {
            Client.TransferredBytes += count;
            Client.DataConnection->Send(buffer, static_cast<int>(count));
        } else if (!Client.AllDataQueued) {
            Client.AllDataQueued = true;
            PostToSession(CloseDataMsg, Client);
        }
    } catch (const std::exception& e) {
        FailTransfer(Client, e.what());
    }
}

void TFtpServer::DownloadDataSent(TFtpCtrlSocket& Client, int error) {
    if (Client.TransferAborted) return;
    try {
        if (OnRetrDataSent) OnRetrDataSent(*this, Client, *Client.DataConnection, error);
        if (error != 0) {
            Client.TransferStatus = reply::msgSendError + WSocketErrorShort(error);
            Client.TransferAborted = true;
            ReplyToClient(Client, FormatReply(reply::msgStorAborted, Client.TransferStatus));
            PostToSession(AbortTransferMsg, Client);
            return;
        }
        // One block in flight: the next is read only once everything queued has gone out.
        SendNextBlock(Client);
    } catch (const std::exception& e) {
        FailTransfer(Client, e.what());
    }
}

void TFtpServer::DownloadClosed(TFtpCtrlSocket& Client, int error) {
    TWSocket& data = *Client.DataConnection;
    // The client closing before the end of the data is no success.
    if (!Client.TransferAborted && error == 0 && !Client.AllDataQueued) {
        Client.TransferAborted = true;
        Client.TransferStatus = reply::msgDataClosedEarly;
    }
    EndDataConnection(Client);
    // A stream the application supplied stays for its closed hook to free.
    if (Client.StreamOwned) Client.ReleaseTransferStream();
    if (Client.TransferAborted && Client.TransferStatus.empty()) {
        Client.TransferStream = nullptr;
        return;
    }

    std::string answer;
    if (Client.TransferAborted)
        answer = FormatReply(reply::msgRetrFailed, Client.TransferStatus);
    else if (error != 0)
        answer = FormatReply(reply::msgRetrFailed, reply::msgRetrSocketError + WSocketErrorShort(error));
    else
        answer = reply::msgRetrSuccess;
    ReplyToClient(Client, answer);
    try {
        if (OnRetrSessionClosed) OnRetrSessionClosed(*this, Client, data, error);
    } catch (const std::exception&) {
        // The reply is out; the session goes on.
    }
    // A stream the application supplied was its own to free in the hook; never send from it again.
    Client.TransferStream = nullptr;
}

}  // namespace vftp
