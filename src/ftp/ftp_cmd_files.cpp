// File management commands without a data connection: DELE, RNFR, RNTO, MKD/XMKD, RMD/XRMD, SIZE,
// MDTM/MFMT and MD5. Each handler checks the login, asks its hook, acts and leaves its reply in Answer.
// Replies quote the full local path the path rule made, except MD5, which quotes the client's text.
#include <exception>
#include <optional>
#include <string>

#include "ftp/ftp_files.h"
#include "ftp/ftp_md5.h"
#include "ftp/ftp_mdtm.h"
#include "ftp/ftp_replies.h"
#include "ftp/ftp_server.h"
#include "ftp/ftp_text.h"
#include "platform/file_system.h"

namespace vftp {

// The hook runs before the empty-parameter check, so it sees the path resolved from an empty name,
// and a refusal takes precedence over the syntax reply.
void TFtpServer::CommandDELE(TFtpCtrlSocket& Client, std::string&, std::string& Params, std::string& Answer) {
    if (!CheckLogin(Client, Answer)) return;
    Client.CurrentCommand = ftpcDELE;
    std::string path = ResolveFilePath(Client, Client.CurrentDirectory, Params);
    bool Allowed = true;
    if (OnValidateDele) OnValidateDele(*this, Client, path, Allowed);
    if (!Allowed)
        Answer = reply::msgDeleDisabled;
    else if (Params.empty())
        Answer = reply::msgDeleSyntax;
    else if (!FileExists(path))
        Answer = FormatReply(reply::msgDeleNotExists, path);
    else if (DeleteFile(path))
        Answer = FormatReply(reply::msgDeleOk, path);
    else
        Answer = FormatReply(reply::msgDeleFailed, path);
}

void TFtpServer::CommandRNFR(TFtpCtrlSocket& Client, std::string&, std::string& Params, std::string& Answer) {
    if (!CheckLogin(Client, Answer)) return;
    Client.CurrentCommand = ftpcRNFR;
    std::string path = ResolveFilePath(Client, Client.CurrentDirectory, Params);
    bool Allowed = true;
    if (OnValidateRnFr) OnValidateRnFr(*this, Client, path, Allowed);
    if (!Allowed) {
        Answer = reply::msgRnfrDisabled;
    } else if (Params.empty()) {
        Answer = reply::msgRnfrSyntax;
    } else if (!PathExists(path)) {
        Answer = FormatReply(reply::msgRnfrNotExists, path);
    } else {
        Client.RenameFrom = path;
        Answer = reply::msgRnfrOk;
    }
}

// An existing target is refused, so RNTO never overwrites a file or directory.
void TFtpServer::CommandRNTO(TFtpCtrlSocket& Client, std::string&, std::string& Params, std::string& Answer) {
    if (!CheckLogin(Client, Answer)) return;
    Client.CurrentCommand = ftpcRNTO;
    std::string path = ResolveFilePath(Client, Client.CurrentDirectory, Params);
    bool Allowed = true;
    if (OnValidateRnTo) OnValidateRnTo(*this, Client, path, Allowed);
    if (!Allowed) {
        Answer = reply::msgRntoDisabled;
    } else if (Params.empty()) {
        Answer = reply::msgRntoSyntax;
    } else if (PathExists(path)) {
        Answer = FormatReply(reply::msgRntoAlready, path);
    } else if (!PathExists(Client.RenameFrom)) {
        Answer = FormatReply(reply::msgRntoNotExists, Client.RenameFrom);
    } else {
        // RenameTo is set before the attempt, so it keeps the target even when RenameFile fails.
        Client.RenameTo = path;
        if (RenameFile(Client.RenameFrom, Client.RenameTo))
            Answer = FormatReplyArgs(reply::msgRntoOk, {Client.RenameFrom, Client.RenameTo});
        else
            Answer = FormatReply(reply::msgRntoFailed, Client.RenameFrom);
    }
}

void TFtpServer::CommandMKD(TFtpCtrlSocket& Client, std::string&, std::string& Params, std::string& Answer) {
    if (!CheckLogin(Client, Answer)) return;
    Client.CurrentCommand = ftpcMKD;
    // Unlike DELE and RMD, path resolution and the hook sit inside the try, so an exception from
    // either becomes a failure reply quoting the exception text instead of the path.
    try {
        const std::string path = ResolveFilePath(Client, Client.CurrentDirectory, Params);
        bool Allowed = true;
        if (OnMakeDirectory) OnMakeDirectory(*this, Client, path, Allowed);
        if (!Allowed)
            Answer = FormatReply(reply::msgMkdFailed, path);
        else if (Params.empty())
            Answer = reply::msgMkdSyntax;
        else if (FileExists(path))
            Answer = FormatReply(reply::msgMkdAlready, path);
        else if (CreateDirectory(path))
            Answer = FormatReply(reply::msgMkdOk, path);
        else
            Answer = FormatReply(reply::msgMkdFailed, path);
    } catch (const std::exception& e) {
        Answer = FormatReply(reply::msgMkdFailed, e.what());
    }
}

void TFtpServer::CommandRMD(TFtpCtrlSocket& Client, std::string&, std::string& Params, std::string& Answer) {
    if (!CheckLogin(Client, Answer)) return;
    Client.CurrentCommand = ftpcRMD;
    std::string path = ResolveFilePath(Client, Client.CurrentDirectory, Params);
    bool Allowed = true;
    if (OnValidateRmd) OnValidateRmd(*this, Client, path, Allowed);
    if (!Allowed)
        Answer = reply::msgRmdDisabled;
    else if (Params.empty())
        Answer = reply::msgRmdSyntax;
    else if (!PathExists(path))
        Answer = FormatReply(reply::msgRmdNotExists, path);
    else if (RemoveDirectory(path))
        Answer = FormatReply(reply::msgRmdOk, path);
    else
        Answer = FormatReply(reply::msgRmdFailed, path);
}

void TFtpServer::CommandSIZE(TFtpCtrlSocket& Client, std::string&, std::string& Params, std::string& Answer) {
    if (!CheckLogin(Client, Answer)) return;
    Client.CurrentCommand = ftpcSIZE;
    try {
        std::string path = ResolveFilePath(Client, Client.CurrentDirectory, Params);
        bool Allowed = true;
        if (OnValidateSize) OnValidateSize(*this, Client, path, Allowed);
        if (!Allowed) {
            Answer = reply::msgSizeDisabled;
        } else if (Params.empty()) {
            Answer = reply::msgSizeSyntax;
        } else {
            // A negative size is taken to mean not found, while 0 is reported as an ordinary size.
            const int64_t size = FileSizeOf(path);
            if (size < 0)
                Answer = FormatReply(reply::msgSizeFailed, reply::msgSizeNotFound);
            else
                Answer = FormatReply(reply::msgSizeOk, size);
        }
    } catch (const std::exception& e) {
        Answer = FormatReply(reply::msgSizeFailed, e.what());
    }
}

// MDTM reads or sets a file's time, MFMT only sets it; the keyword decides.
void TFtpServer::CommandMDTM(TFtpCtrlSocket& Client, std::string& Keyword, std::string& Params, std::string& Answer) {
    if (!CheckLogin(Client, Answer)) return;
    // Only the exact keyword MFMT selects set-only mode; any other keyword routed here is handled
    // as MDTM.
    const bool mfmt = Keyword == "MFMT";
    Client.CurrentCommand = mfmt ? ftpcMFMT : ftpcMDTM;
    try {
        const MdtmParameter parameter = ParseMdtmParameter(Params, mfmt);
        // The empty-parameter test comes after parsing, so an empty parameter gets the syntax
        // reply whatever kind the parser reports.
        if (parameter.Kind == MdtmParameter::TimeKind::Invalid || Params.empty()) {
            Answer = reply::msgMdtmSyntax;
            return;
        }
        // The path is built from the file name the parser separated from the time, not from the
        // raw Params.
        std::string path = ResolveFilePath(Client, Client.CurrentDirectory, parameter.FileName);
        if (!FileExists(path)) {
            Answer = FormatReply(reply::msgMdtmNotExists, path);
            return;
        }
        // With a valid time, MDTM and MFMT both set the file's time; the hook is consulted only
        // for setting, never for reading.
        if (parameter.Kind == MdtmParameter::TimeKind::Valid) {
            bool Allowed = true;
            if (OnValidateMfmt) OnValidateMfmt(*this, Client, path, Allowed);
            if (!Allowed) {
                Answer = reply::msgMfmtDisabled;
                return;
            }
            const bool changed =
                parameter.Utc ? SetFileDateUtc(path, parameter.Time) : SetFileDateLocal(path, parameter.Time);
            if (!changed)
                Answer = reply::msgMdtmChangeFailed;
            else
                Answer = mfmt ? reply::msgMfmtChangeOk : reply::msgMdtmChangeOk;
            return;
        }
        // An MFMT with no time to set is a syntax error, whereas an MDTM without a time falls
        // through and reads the stamp.
        if (mfmt) {
            Answer = reply::msgMdtmSyntax;
            return;
        }
        const std::string stamp = FileUtcTimeStamp(path);
        if (stamp.empty())
            Answer = FormatReply(reply::msgMdtmFailed, reply::msgMdtmUtcFailed);
        else
            Answer = FormatReply(reply::msgMdtmOk, stamp);
    } catch (const std::exception&) {
        // Every exception, including one raised while reading the stamp, becomes the change-failed
        // reply, and its text is dropped.
        Answer = reply::msgMdtmChangeFailed;
    }
}

void TFtpServer::CommandMD5(TFtpCtrlSocket& Client, std::string&, std::string& Params, std::string& Answer) {
    if (!CheckLogin(Client, Answer)) return;
    Client.CurrentCommand = ftpcMD5;
    try {
        std::string path = ResolveFilePath(Client, Client.CurrentDirectory, Params);
        std::string Md5Sum;
        bool Allowed = true;
        // The hook may supply the sum itself. The server checks and hashes the file only when the
        // hook leaves Md5Sum empty.
        if (OnCalculateMd5) OnCalculateMd5(*this, Client, path, Md5Sum, Allowed);
        if (!Allowed) {
            Answer = reply::msgMd5Disabled;
            return;
        }
        if (Md5Sum.empty()) {
            if (!FileExists(path)) {
                Answer = FormatReply(reply::msgMd5NotFound, Params);
                return;
            }
            std::string errorText;
            const std::optional<std::string> digest = FileMd5(path, errorText);
            if (!digest) {
                Answer = FormatReply(reply::msgMd5Failed, errorText);
                return;
            }
            Md5Sum = *digest;
        }
        // This is tested again because FileMd5 can succeed with an empty digest.
        if (Md5Sum.empty())
            Answer = FormatReply(reply::msgMd5Failed, Params);
        else
            Answer = FormatReplyArgs(reply::msgMd5Ok, {Params, UpperAscii(Md5Sum)});
    } catch (const std::exception& e) {
        Answer = FormatReply(reply::msgMd5Failed, e.what());
    }
}

}  // namespace vftp
