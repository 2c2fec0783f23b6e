// Access rights and transfer policy: the engine asks before it reads, writes, creates, deletes or renames.
// Each answer applies the permission rule of the user's roots, then the rights letter of his record, then
// the forbidden file types (uploads) or the transfer ratio (downloads), and logs the decision. Also logs the
// errors of upload data connections and counts completed uploads.
#include <cstdint>
#include <string>

#include "app/ftp_server_app.h"
#include "app/phrase.h"
#include "app/transfer_counters.h"
#include "ftp/ftp_text.h"

namespace vftp {

namespace {

// A decision line: prefix + before + path + after.
struct Wording {
    // The text placed between the user line head and the path; the German refusals put their verb
    // after the path, as in "  versuchte " + path + " zu laden, hatte aber kein Recht".
    TPhrase before;
    // The text after the path. It is empty for the allowed delete, rename and remove lines, so
    // those lines end at the path.
    TPhrase after;
};

// Log texts. The refusals have two blanks before "tried" and "versuchte".
constexpr Wording kGetAllowed{{" loaded ", " lädt "}, {" from Server", " vom Server"}};
constexpr Wording kGetRefused{{"  tried to load ", "  versuchte "},
                              {" but has no permission", " zu laden, hatte aber kein Recht"}};
constexpr Wording kGetRatio{{"  tried to load ", "  versuchte "},
                            {" but his Ratio is to low", " zu laden, aber sein Ratio war zu klein."}};
constexpr Wording kPutAllowed{{" wrote ", " schrieb "}, {" on Server", " auf Server"}};
constexpr Wording kPutRefused{{"  tried to write ", "  versuchte "},
                              {" but has no permission", " zu schreiben, hatte aber kein Recht"}};
constexpr Wording kPutForbiddenType{
    {"  tried to write ", "  versuchte "},
    {" but the filetype is forbidden ", " zu schreiben, aber der Dateityp ist nicht erlaubt"}};
constexpr Wording kMkdAllowed{{" create ", " erzeugte "}, {" on Server", " auf Server"}};
constexpr Wording kMkdRefused{{"  tried to create ", "  versuchte "},
                              {" but has no permission", " zu erzeugen, hatte aber kein Recht"}};
constexpr Wording kDeleAllowed{{" deleted ", " gelöscht "}, {"", ""}};
constexpr Wording kDeleRefused{{"  tried to delete ", "  versuchte "},
                               {" but has no permission", " zu löschen, aber hatte kein Recht"}};
constexpr Wording kRenameAllowed{{" renamed ", " umbenennt "}, {"", ""}};
constexpr Wording kRenameRefused{{"  tried to rename ", "  versuchte "},
                                 {" but has no permission", " umzubenennen, aber hatte kein Recht"}};
constexpr Wording kRmdAllowed{{" removed ", " entfernte "}, {"", ""}};
constexpr Wording kRmdRefused{{"  tried to remove ", "  versuchte "},
                              {" but has no permission", " zu entfernen, aber hatte kein Recht"}};
constexpr Wording kQueryRefused{{"  tried to query ", "  versuchte "},
                                {" but has no permission", " abzufragen, hatte aber kein Recht"}};
constexpr Wording kTimeRefused{{"  tried to change the time of ", "  versuchte die Zeit von "},
                               {" but has no permission", " zu ändern, hatte aber kein Recht"}};
// Data connection errors, English only.
constexpr const char* kStorOpenError = " Data session failed to open. Error #";
constexpr const char* kRetrSentError = " Data sent. Error #";

constexpr std::size_t kMaxPathLength = 300;    // longer paths are cut to this before the checks
constexpr int kDownloadScreenLogLimit = 1000;  // more lines and a download check empties the screen log

// What an operation needs of the rights letter (upper-cased, compared whole).
enum class Access { Read, Write, Manage };

// The rights are one letter, upper-cased and compared whole: "r" allows reads, "w" allows writes,
// "a" allows all three kinds. A value such as "RW" or an empty string matches no case and refuses
// every access.
bool RightsAllow(const std::string& rights, Access access) {
    const std::string letter = UpperAscii(rights);
    switch (access) {
        case Access::Read: return letter == "R" || letter == "A";
        case Access::Write: return letter == "W" || letter == "A";
        case Access::Manage: return letter == "A";
    }
    // Reached only when access holds a value outside the three enumerators, and then refuses.
    return false;
}

void CutPath(std::string& path) {
    // Cuts the caller's string in place, so the engine also goes on with the shortened path. For
    // example, a 350-character path continues as its first 300 characters.
    if (path.size() > kMaxPathLength) path.resize(kMaxPathLength);
}

// The permission rule for the roots, then the rights letter.
bool MayAccess(TFtpServerApp& app, const TFtpCtrlSocket& client, const TUserRecord* user, const std::string& path,
               Access access) {
    // The root rule is asked first; when it refuses, && stops and the rights letter is never
    // consulted.
    return app.ispermitted(user, client.UserName, path) && RightsAllow(RightsOf(user), access);
}

bool MayAccess(TFtpServerApp& app, const TFtpCtrlSocket& client, const std::string& path, Access access) {
    // Looks the record up by the session's user name. Every handler except the download check uses
    // this form; the download check keeps the record because it needs it again for the ratio.
    return MayAccess(app, client, app.Users().FindUser(client.UserName), path, access);
}

// The line is head + before + path + after. For example, an allowed delete logs head + " deleted "
// + "a.txt" with nothing after the path.
void LogDecision(TFtpServerApp& app, const TFtpCtrlSocket& client, const Wording& wording, const std::string& path) {
    app.WriteLog(app.UserLineHead(client.UserName, client.PeerAddress) + app.Say(wording.before) + path +
                 app.Say(wording.after));
}

// From the last dot of the final name, dot included; empty when that name has none.
std::string Extension(const std::string& path) {
    // The last separator of any of the three kinds marks where the final name starts, so a dot in
    // a folder name is ignored: "C:\dir.v2\file" gives "", and "a\b.tar.gz" gives ".gz".
    const std::size_t nameStart = path.find_last_of("\\/:");
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (nameStart != std::string::npos && dot < nameStart)) return std::string();
    return path.substr(dot);
}

// A quotient that cannot be formed (no divisor) does not refuse.
bool RatioTooLow(double ratio, std::int32_t in, std::int32_t out) {
    // No downloads counted means nothing to compare, so the user passes; in 0 and out 0 is never
    // refused.
    if (out == 0) return false;
    // Refuses when the ratio exceeds uploads per download. Ratio 2 with in 100 and out 80 gives
    // 100/80 = 1.25; 2 > 1.25, so the download is refused.
    return ratio > static_cast<double>(in) / static_cast<double>(out);
}

}  // namespace

void TFtpServerApp::LogDataError(const TFtpCtrlSocket& client, const char* what, int error) {
    // The code is cast to an unsigned 16-bit number, so -1 prints as 65535. The line carries no
    // timestamp.
    WriteLog("! " + client.PeerAddress + what + std::to_string(static_cast<std::uint16_t>(error)));
}

void TFtpServerApp::FtpServer1ValidateGet(TFtpServer&, TFtpCtrlSocket& Client, std::string& FilePath, bool& Allowed) {
    // Starts refused so that every early return leaves the download refused.
    Allowed = false;
    CutPath(FilePath);
    // The screen log is emptied only here, on a download check, once it holds more than 1000
    // lines.
    if (InfoMemo.Count() > kDownloadScreenLogLimit) InfoMemo.Clear();
    const TUserRecord* user = users_.FindUser(Client.UserName);
    if (!MayAccess(*this, Client, user, FilePath, Access::Read)) {
        LogDecision(*this, Client, kGetRefused, FilePath);
        return;
    }
    // Granted and logged as loaded before the ratio tests run. A later ratio refusal therefore
    // leaves an allowed line followed by one or two ratio lines.
    Allowed = true;
    LogDecision(*this, Client, kGetAllowed, FilePath);
    // Both tests run, so a download may be refused with two ratio lines.
    const double ratio = RatioOf(user);
    // Compares the session's byte counters, which were copied from the user record at login.
    if (Options.cb200 && RatioTooLow(ratio, Client.BytesIn, Client.BytesOut)) {
        Allowed = false;
        LogDecision(*this, Client, kGetRatio, FilePath);
    }
    if (Options.cb201 && RatioTooLow(ratio, Client.FilesIn, Client.FilesOut)) {
        Allowed = false;
        LogDecision(*this, Client, kGetRatio, FilePath);
    }
}

void TFtpServerApp::FtpServer1ValidatePut(TFtpServer&, TFtpCtrlSocket& Client, std::string& FilePath, bool& Allowed) {
    // Starts refused, so a refusal for rights or for file type both leave Allowed false.
    Allowed = false;
    CutPath(FilePath);
    if (!MayAccess(*this, Client, FilePath, Access::Write)) {
        LogDecision(*this, Client, kPutRefused, FilePath);
        return;
    }
    // The forbidden list is matched whole and case-sensitively against the extension with its dot.
    // "x.EXE" yields ".EXE" and matches only an item written exactly that way.
    const std::string extension = Extension(FilePath);
    for (const std::string& forbidden : Options.ListBox1) {
        if (forbidden == extension) {
            LogDecision(*this, Client, kPutForbiddenType, FilePath);
            return;
        }
    }
    Allowed = true;
    LogDecision(*this, Client, kPutAllowed, FilePath);
}

void TFtpServerApp::FtpServer1MakeDirectory(TFtpServer&, TFtpCtrlSocket& Client, const std::string& Directory,
                                            bool& Allowed) {
    // Creating a directory needs write rights ("W" or "A"), not the "A" that delete, rename and
    // remove need.
    Allowed = MayAccess(*this, Client, Directory, Access::Write);
    LogDecision(*this, Client, Allowed ? kMkdAllowed : kMkdRefused, Directory);
}

void TFtpServerApp::FtpServer1ValidateDele(TFtpServer&, TFtpCtrlSocket& Client, std::string& FilePath, bool& Allowed) {
    // Unlike the rename checks, delete and remove test the path without cutting it to 300
    // characters.
    Allowed = MayAccess(*this, Client, FilePath, Access::Manage);
    LogDecision(*this, Client, Allowed ? kDeleAllowed : kDeleRefused, FilePath);
}

void TFtpServerApp::FtpServer1ValidateRnFr(TFtpServer&, TFtpCtrlSocket& Client, std::string& FilePath, bool& Allowed) {
    CutPath(FilePath);
    Allowed = MayAccess(*this, Client, FilePath, Access::Manage);
    LogDecision(*this, Client, Allowed ? kRenameAllowed : kRenameRefused, FilePath);
}

// The rename target is checked on its own with the same rule. A rename therefore passes only if
// both the source and the target may be managed.
void TFtpServerApp::FtpServer1ValidateRnTo(TFtpServer&, TFtpCtrlSocket& Client, std::string& FilePath, bool& Allowed) {
    CutPath(FilePath);
    Allowed = MayAccess(*this, Client, FilePath, Access::Manage);
    LogDecision(*this, Client, Allowed ? kRenameAllowed : kRenameRefused, FilePath);
}

void TFtpServerApp::FtpServer1ValidateRmd(TFtpServer&, TFtpCtrlSocket& Client, std::string& FilePath, bool& Allowed) {
    Allowed = MayAccess(*this, Client, FilePath, Access::Manage);
    LogDecision(*this, Client, Allowed ? kRmdAllowed : kRmdRefused, FilePath);
}

// Queries are frequent and change nothing: only a refusal is logged.
void TFtpServerApp::FtpServer1ValidateSize(TFtpServer&, TFtpCtrlSocket& Client, std::string& FilePath, bool& Allowed) {
    // A size query needs read rights. An allowed query writes no log line.
    Allowed = MayAccess(*this, Client, FilePath, Access::Read);
    if (!Allowed) LogDecision(*this, Client, kQueryRefused, FilePath);
}

void TFtpServerApp::FtpServer1CalculateMd5(TFtpServer&, TFtpCtrlSocket& Client, std::string& FilePath, std::string&,
                                           bool& Allowed) {
    Allowed = MayAccess(*this, Client, FilePath, Access::Read);
    if (!Allowed) LogDecision(*this, Client, kQueryRefused, FilePath);
}

// Changing a file's time counts as a write, so "R" alone is refused.
void TFtpServerApp::FtpServer1ValidateMfmt(TFtpServer&, TFtpCtrlSocket& Client, std::string& FilePath, bool& Allowed) {
    Allowed = MayAccess(*this, Client, FilePath, Access::Write);
    if (!Allowed) LogDecision(*this, Client, kTimeRefused, FilePath);
}

void TFtpServerApp::FtpServer1StorSessionConnected(TFtpServer&, TFtpCtrlSocket& Client, TWSocket&, int AError) {
    // Only a failed opening of the upload data connection is logged.
    if (AError != 0) LogDataError(Client, kStorOpenError, AError);
}

void TFtpServerApp::FtpServer1StorSessionClosed(TFtpServer&, TFtpCtrlSocket& Client, TWSocket&, int AError) {
    if (AError != 0) LogDataError(Client, kDataClosedError, AError);
    // Only a close with no error and no abort passes the session's upload counters and transferred
    // byte count to AddCompletedTransfer. An errored close is logged but not counted.
    if (AError == 0 && !Client.TransferAborted) {
        AddCompletedTransfer(Client.BytesIn, Client.FilesIn, Client.TransferredBytes);
    }
}

void TFtpServerApp::FtpServer1RetrDataSent(TFtpServer&, TFtpCtrlSocket& Client, TWSocket&, int AError) {
    // Only an error is logged. This handler counts nothing for downloads.
    if (AError != 0) LogDataError(Client, kRetrSentError, AError);
}

}  // namespace vftp
