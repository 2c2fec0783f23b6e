// File transfer commands: RETR, STOR, APPE, STOU and REST. Each handler checks, resolves and validates the
// file, prepares the data connection and leaves its reply in Answer; the bytes move in ftp_transfer.cpp.
#include <algorithm>
#include <exception>
#include <functional>

#include "ftp/ftp_errors.h"
#include "ftp/ftp_replies.h"
#include "ftp/ftp_server.h"
#include "ftp/ftp_text.h"
#include "platform/file_system.h"

namespace vftp {

void TFtpServer::RunTransferCommand(TFtpCtrlSocket& Client, uint8_t command, bool upload, const char* failedPattern,
                                    std::string& Answer, const std::function<void()>& body) {
    if (CheckLogin(Client, Answer)) {
        Client.CurrentCommand = command;
        // One transfer at a time: a second one must not touch the running one's state.
        if (DataConnectionBusy(Client)) {
            Answer = FormatReply(failedPattern, reply::msgDataBusy);
            return;
        }
        // A stream left from an earlier transfer must never receive or feed this one.
        Client.ReleaseTransferStream();
        try {
            body();
        } catch (const std::exception& e) {
            Answer = FormatReply(failedPattern, e.what());
        }
    }
    GiveUpPassiveTransfer(Client, Answer, upload);
}

bool TFtpServer::AcceptUpload(TFtpCtrlSocket& Client, const std::string& shownName) {
    Client.ClientFileName = SlashesToBackslashes(shownName);
    Client.StreamOwned = false;
    bool Allowed = true;
    std::string Path = ResolveFilePath(Client, Client.CurrentDirectory, Client.ClientFileName);
    if (OnValidatePut) OnValidatePut(*this, Client, Path, Allowed);
    if (!Allowed) return false;
    Client.LocalFilePath = Path;
    PrepareUploadConnection(Client);
    return true;
}

void TFtpServer::CommandRETR(TFtpCtrlSocket& Client, std::string&, std::string& Params, std::string& Answer) {
    RunTransferCommand(Client, ftpcRETR, false, reply::msgRetrFailed, Answer, [&] {
        Client.ClientFileName = SlashesToBackslashes(Params);
        bool Allowed = true;
        std::string Path = ResolveFilePath(Client, Client.CurrentDirectory, Client.ClientFileName);
        if (OnValidateGet) OnValidateGet(*this, Client, Path, Allowed);
        if (!Allowed) {
            Answer = reply::msgRetrDisabled;
            return;
        }
        Client.LocalFilePath = Path;
        Answer = FormatReply(reply::msgRetrOpen, Params);
        bool DelayedSend = false;
        if (OnGetProcessing) OnGetProcessing(*this, Client, DelayedSend);
        // The data connection is prepared by StartSendMsg, after the 150 reply has gone out.
        if (!DelayedSend) PostStartSend(Client);
    });
}

void TFtpServer::CommandSTOR(TFtpCtrlSocket& Client, std::string&, std::string& Params, std::string& Answer) {
    RunTransferCommand(Client, ftpcSTOR, true, reply::msgStorFailed, Answer, [&] {
        Answer = AcceptUpload(Client, Params) ? FormatReply(reply::msgRetrOpen, Params) : reply::msgStorDisabled;
    });
}

void TFtpServer::CommandAPPE(TFtpCtrlSocket& Client, std::string&, std::string& Params, std::string& Answer) {
    // The failure reply names no reason.
    RunTransferCommand(Client, ftpcAPPE, true, reply::msgAppeFailed, Answer, [&] {
        if (!AcceptUpload(Client, Params)) {
            Answer = reply::msgAppeDisabled;
            return;
        }
        // Appending starts at the file's end; a REST sent before is replaced.
        Client.RestartOffset = std::max<int64_t>(FileSize(Client.LocalFilePath), 0);
        Answer = FormatReplyArgs(reply::msgAppeReady, {Params, Client.RestartOffset});
    });
}

void TFtpServer::CommandSTOU(TFtpCtrlSocket& Client, std::string&, std::string&, std::string& Answer) {
    RunTransferCommand(Client, ftpcSTOU, true, reply::msgStouFailed, Answer, [&] {
        std::string Name;
        if (OnGetUniqueFileName) OnGetUniqueFileName(*this, Client, Name);
        if (Name.empty() || PathExists(ResolveFilePath(Client, Client.CurrentDirectory, Name))) {
            // The empty FTPxxxx.TMP file reserves the name; the upload goes to the name without ".TMP".
            auto made = CreateUniqueFile(Client.CurrentDirectory, "FTP");
            if (!made) throw FtpServerException(FormatReply(reply::msgStouNoName, Client.CurrentDirectory));
            Name = made->substr(0, made->size() >= 4 ? made->size() - 4 : made->size());
        }
        Answer = AcceptUpload(Client, Name) ? FormatReply(reply::msgRetrOpen, Name) : reply::msgStorDisabled;
    });
}

void TFtpServer::CommandREST(TFtpCtrlSocket& Client, std::string&, std::string& Params, std::string& Answer) {
    if (!CheckLogin(Client, Answer)) return;
    Client.CurrentCommand = ftpcREST;
    try {
        const int64_t offset = ParseOffset(Params);
        if (offset < 0) {
            // Digits beyond the 64-bit range.
            Answer = reply::msgRestZero;
            Client.RestartOffset = 0;
        } else {
            Client.RestartOffset = offset;
            Answer = FormatReply(reply::msgRestOk, offset);
        }
    } catch (const std::exception& e) {
        Answer = FormatReply(reply::msgRestFailed, e.what());
        Client.RestartOffset = 0;
    }
}

}  // namespace vftp
