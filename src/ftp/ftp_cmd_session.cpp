// Login, navigation and session commands: USER, PASS, CWD, CDUP, PWD, XPWD, QUIT, NOOP, TYPE, MODE, STRU,
// SYST, FEAT and OVER. Each handler checks, acts and leaves its reply in Answer.
#include <exception>

#include "ftp/ftp_files.h"
#include "ftp/ftp_replies.h"
#include "ftp/ftp_server.h"
#include "ftp/ftp_text.h"

namespace vftp {

// USER needs no login and is accepted at any time. It replaces the user name and moves FtpState to
// waiting for a password, even from the ready state.
void TFtpServer::CommandUSER(TFtpCtrlSocket& Client, std::string&, std::string& Params, std::string& Answer) {
    Client.CurrentCommand = ftpcUSER;
    Client.UserName = TrimBlanksAndControls(Params);
    Client.FtpState = TFtpCtrlState::ftpcWaitingPassword;
    Answer = FormatReply(reply::msgPassRequired, Client.UserName);
}

void TFtpServer::CommandPASS(TFtpCtrlSocket& Client, std::string&, std::string& Params, std::string& Answer) {
    // PASS is accepted only directly after USER. A failed PASS returns to waiting for a user code,
    // so a retry must send USER again.
    if (Client.FtpState != TFtpCtrlState::ftpcWaitingPassword) {
        Answer = reply::msgNoUser;
        return;
    }
    Client.CurrentCommand = ftpcPASS;
    Client.PassWord = TrimBlanksAndControls(Params);
    bool Authenticated = true;
    // With no OnAuthenticate hook set, every name and password pair is accepted.
    if (OnAuthenticate) OnAuthenticate(*this, Client, Client.UserName, Client.PassWord, Authenticated);
    if (Authenticated) {
        Client.FtpState = TFtpCtrlState::ftpcReady;
        // A home directory the path rules refuse reaches the dispatcher as "501 " + the reason.
        Client.ChangeCurrentDirectory(Client.HomeDirectory);
        Answer = FormatReply(reply::msgLogged, Client.UserName);
    } else {
        Client.FtpState = TFtpCtrlState::ftpcWaitingUserCode;
        Answer = reply::msgLoginFailed;
    }
}

void TFtpServer::CommandCWD(TFtpCtrlSocket& Client, std::string&, std::string& Params, std::string& Answer) {
    if (!CheckLogin(Client, Answer)) return;
    Client.CurrentCommand = ftpcCWD;
    ChangeDirectory(Client, Params, Answer);
}

void TFtpServer::CommandCDUP(TFtpCtrlSocket& Client, std::string&, std::string&, std::string& Answer) {
    if (!CheckLogin(Client, Answer)) return;
    Client.CurrentCommand = ftpcCDUP;
    ChangeDirectory(Client, "..", Answer);
}

// The directory is changed first and checked afterwards, and each refusal restores the previous
// directory through restore.
void TFtpServer::ChangeDirectory(TFtpCtrlSocket& Client, const std::string& Params, std::string& Answer) {
    const std::string old = Client.CurrentDirectory;
    auto restore = [&] { Client.ChangeCurrentDirectory(old); };
    try {
        Client.ChangeCurrentDirectory(TrimBlanksAndControls(SlashesToBackslashes(Params)));
        // The home check compares a case-insensitive prefix of the new directory against
        // HomeDirectory. With home C:\ftp\bob, C:\ftp\bob\docs passes, and C:\ftp fails because
        // its leading characters differ.
        if ((Client.SessionFlags & LimitCwdToHome) &&
            !EqualsIgnoreCaseAscii(std::string_view(Client.CurrentDirectory).substr(0, Client.HomeDirectory.size()),
                                   Client.HomeDirectory)) {
            restore();
            Answer = FormatReply(reply::msgCWDFailed, reply::msgNoPermission);
            return;
        }
        bool Allowed = true;
        if (OnChangeDirectory) OnChangeDirectory(*this, Client, Client.CurrentDirectory, Allowed);
        if (!Allowed) {
            restore();
            Answer = FormatReply(reply::msgCWDFailed, reply::msgNoPermission);
            return;
        }
        // The existence check is skipped for paths of three characters or fewer, such as C:\, and
        // for the home directory itself.
        if ((Client.SessionFlags & CheckCwdExists) && !DirectoryExists(Client.CurrentDirectory) &&
            Client.CurrentDirectory.size() > 3 &&
            !EqualsIgnoreCaseAscii(Client.CurrentDirectory, Client.HomeDirectory)) {
            // The reply is formatted before restore, so it names the directory the client asked
            // for rather than the old one.
            Answer = FormatReply(reply::msgCWDNoDir, BackslashesToSlashes(Client.CurrentDirectory));
            restore();
            return;
        }
        Answer = FormatReply(reply::msgCWDSuccess, BackslashesToSlashes(Client.CurrentDirectory));
    } catch (const std::exception& e) {
        // The old value is assigned directly, so the restore does not pass through the path rules
        // that just threw.
        Client.CurrentDirectory = old;
        Answer = FormatReply(reply::msgCWDFailed, e.what());
    }
}

void TFtpServer::CommandPWD(TFtpCtrlSocket& Client, std::string&, std::string&, std::string& Answer) {
    if (!CheckLogin(Client, Answer)) return;
    Client.CurrentCommand = ftpcPWD;
    // The stored directory uses backslashes and has no leading slash. The reply converts the
    // backslashes and prefixes a slash, so ftp\pub is shown as /ftp/pub.
    Answer = FormatReply(reply::msgPWDSuccess, "/" + BackslashesToSlashes(Client.CurrentDirectory));
}

void TFtpServer::CommandXPWD(TFtpCtrlSocket& Client, std::string&, std::string&, std::string& Answer) {
    if (!CheckLogin(Client, Answer)) return;
    Client.CurrentCommand = ftpcXPWD;
    Answer = FormatReply(reply::msgPWDSuccess, "/" + BackslashesToSlashes(Client.CurrentDirectory));
}

void TFtpServer::CommandQUIT(TFtpCtrlSocket& Client, std::string&, std::string&, std::string& Answer) {
    Client.CurrentCommand = ftpcQUIT;
    Answer = reply::msgQuit;
    // The close is posted to the session instead of being done inline, which lets this handler
    // return its reply first.
    PostToSession(CloseRequestMsg, Client);
}

void TFtpServer::CommandNOOP(TFtpCtrlSocket& Client, std::string&, std::string& Params, std::string& Answer) {
    Client.CurrentCommand = ftpcNOOP;
    // NOOP and STRU need no login and echo Params unchanged in their replies.
    Answer = FormatReply(reply::msgNoopOk, Params);
}

void TFtpServer::CommandTYPE(TFtpCtrlSocket& Client, std::string&, std::string& Params, std::string& Answer) {
    if (!CheckLogin(Client, Answer)) return;
    Client.CurrentCommand = ftpcTYPE;
    const std::string type = UpperAscii(TrimBlanksAndControls(Params));
    if (type == "A" || type == "A N" || type == "I")
        Answer = FormatReply(reply::msgTypeOk, Params);
    else
        Answer = FormatReply(reply::msgTypeFailed, Params);
}

void TFtpServer::CommandMODE(TFtpCtrlSocket& Client, std::string&, std::string& Params, std::string& Answer) {
    if (!CheckLogin(Client, Answer)) return;
    // MODE compares the untrimmed Params, so "S " with a trailing blank gets the not-S reply. It
    // also leaves CurrentCommand unchanged.
    if (Params.empty())
        Answer = reply::msgModeSyntax;
    else if (Params == "S" || Params == "s")
        Answer = reply::msgModeOK;
    else
        Answer = reply::msgModeNotS;
}

void TFtpServer::CommandSTRU(TFtpCtrlSocket& Client, std::string&, std::string& Params, std::string& Answer) {
    Client.CurrentCommand = ftpcSTRU;
    Answer = FormatReply(reply::msgStruOk, Params);
}

void TFtpServer::CommandSYST(TFtpCtrlSocket& Client, std::string&, std::string&, std::string& Answer) {
    if (!CheckLogin(Client, Answer)) return;
    Client.CurrentCommand = ftpcSYST;
    Answer = reply::msgSystem;
}

void TFtpServer::CommandFEAT(TFtpCtrlSocket& Client, std::string&, std::string&, std::string& Answer) {
    if (!CheckLogin(Client, Answer)) return;
    Client.CurrentCommand = ftpcFEAT;
    Answer = reply::msgFeatFollows;
}

void TFtpServer::CommandOVER(TFtpCtrlSocket& Client, std::string&, std::string&, std::string& Answer) {
    // OVER is the line the control socket substitutes when a line fills its buffer. This handler
    // discards whatever input is still queued and ends the session.
    Client.Shutdown(0);
    char scratch[1024];
    // Bounded: after the shutdown the connection yields what it holds, then 0.
    while (Client.Receive(scratch, sizeof scratch) > 0) {
    }
    Answer = reply::msgOverflow;
    PostToSession(CloseRequestMsg, Client);
}

}  // namespace vftp
