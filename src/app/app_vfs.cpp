// The virtual file system of an account: what a client may see and reach. A user works with real local paths
// confined to the up to four roots of his record (Path1..Path4) by the permission rule, by rewriting the
// parameter of every command line before the engine acts on it, and by the change-of-directory check.
// Listings gain the virtual text file and the user's other roots; the virtual text file is also served here.
#include <array>
#include <cctype>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "app/ftp_server_app.h"
#include "app/phrase.h"
#include "app/transfer_counters.h"
#include "ftp/ftp_paths.h"
#include "ftp/ftp_text.h"
#include "platform/file_system.h"
#include "platform/stream.h"

namespace vftp {

namespace {

// Log texts.
constexpr TPhrase kTriedToEnter{" tried to enter ", " versuchte "};
constexpr TPhrase kNoDotsAllowed{" but no .. allowed in path",
                                 " zu betreten, aber es sind keine 2 Punkte (..) erlaubt."};
constexpr TPhrase kEntered{" entered ", " betritt "};
constexpr TPhrase kNoPermission{" but has no permission", " zu betreten, aber hatte kein Recht"};
constexpr TPhrase kDoesNotExist{" but this dir does not exist!", " zu betreten. Dieser Ordner existiert aber nicht!"};
constexpr TPhrase kListRedirected{" tried to LIST a path not allowed. Path modified!",
                                  " versuchte ein LIST auf einen nicht freigegebenen Ordner. Pfad angepasst!"};
constexpr TPhrase kVirtualFile{"! VIRTUAL FILE", "! VIRTUELLE DATEI"};
constexpr const char* kUser = "User ";
constexpr const char* kLongParameter = "Überlanger Parameter - long parameter";
constexpr const char* kDetailKey = "Detail-LOG: Key: ";
constexpr const char* kDetailParameter = "  Parameter: ";
constexpr const char* kHiddenPassword = "***";
constexpr const char* kDataConnectedError = " Data session connected. Error #";

// Listing lines: size and date are fixed, whatever the entry really holds.
constexpr const char* kVirtualFileLine = "-rwxrwxrwx   1 ftp      ftp            72 Apr 28 19:00 ";
constexpr const char* kOtherRootLine = "drwxrwxrwx   1 ftp      ftp            0 Apr 28 19:00 ";
constexpr const char* kVirtualFileExtension = ".TXT";

// The anonymous password that a widely used browser's built-in FTP client sends; its paths carry a leading
// slash too many.
constexpr std::string_view kBrowserPassword = "IEUser@";

constexpr std::size_t kLongParameterLength = 300;  // longer parameters are cut ...
constexpr std::size_t kCutParameterLength = 299;   // ... to this
constexpr int kScreenLogLimit = 500;               // more lines and the screen log is emptied

// Other roots listed in the listing of root k (0-based), in the order the listing shows them.
constexpr int kOtherRoots[4][3] = {{1, 2, 3}, {0, 2, 3}, {1, 0, 3}, {1, 2, 0}};

bool IsBlank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Names are compared exactly, as the host's names are (a case-blind test would admit a sibling folder whose
// name differs only in letter case); only a drive letter is case-blind, as the drive view treats it.
bool LiesUnder(std::string_view path, std::string_view root) {
    if (IsBlank(root) || path.size() < root.size()) return false;
    for (std::size_t i = 0; i < root.size(); ++i) {
        if (path[i] == root[i]) continue;
        const bool driveLetter = i == 0 && root.size() >= 2 && root[1] == ':';
        if (!driveLetter || UpperChar(path[i]) != UpperChar(root[i])) return false;
    }
    return true;
}

bool IsRootFolder(std::string_view path, std::string_view root) {
    return path.size() == root.size() && LiesUnder(path, root);
}

std::array<std::string_view, 4> RootsOf(const TUserRecord& record) {
    return {record.Path1.view(), record.Path2.view(), record.Path3.view(), record.Path4.view()};
}

bool UnderAnyRoot(const TUserRecord& record, std::string_view path) {
    for (std::string_view root : RootsOf(record)) {
        if (LiesUnder(path, root)) return true;
    }
    return false;
}

// The drive view folds ".." textually, so any two adjacent dots could climb out of a root.
int CountAdjacentDots(std::string_view path) {
    int pairs = 0;
    for (std::size_t i = 1; i < path.size(); ++i) {
        if (path[i] == '.' && path[i - 1] == '.') ++pairs;
    }
    return pairs;
}

// A dot that is neither the first nor the last character.
bool HasInnerDot(std::string_view text) {
    return text.size() > 2 && text.substr(1, text.size() - 2).find('.') != std::string_view::npos;
}

bool IsListingCommand(const std::string& keyword) {
    // MLSD and MLST reach the same folders as LIST, so they are confined the same way.
    return keyword == "LIST" || keyword == "NLST" || keyword == "LS" || keyword == "DIR" || keyword == "MLSD" ||
           keyword == "MLST";
}

// Parameters that name no path (listing options such as -la, and "A N"), left to the engine.
bool NamesNoPath(const std::string& p) {
    if (UpperAscii(p) == "A N") return true;
    return !p.empty() && p[0] == '-' && p.find_first_of("\\/") == std::string::npos;
}

std::string FileNamePart(const std::string& path) {
    const std::size_t cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The listing check: the folder the engine would list must be permitted, else the first root is listed.
void ConfineListing(TFtpServerApp& app, TFtpServer& engine, TFtpCtrlSocket& client, const TUserRecord* user,
                    const std::string& firstRoot, std::string& p) {
    if (p.size() > 2) {
        if (p[0] == '/') p = DrivePart(client.CurrentDirectory) + "\\" + p.substr(1);
        if (p.back() == '/') p.back() = '\\';
    }
    if (p.empty() || NamesNoPath(p)) return;
    const std::size_t wildcardFolder = p.rfind("/*/");
    if (wildcardFolder != std::string::npos) p.erase(wildcardFolder, 2);
    // Judge the folder as the engine will resolve it, so a name relative to the current folder is judged
    // where it lies.
    std::string folder;
    try {
        const std::string local = engine.ResolveFilePath(client, client.CurrentDirectory, p);
        const std::size_t lastBackslash = local.rfind('\\');
        if (lastBackslash != std::string::npos) folder = local.substr(0, lastBackslash + 1);
    } catch (const std::exception&) {
        folder.clear();  // a drive without a current folder: nothing there is permitted
    }
    if (app.ispermitted(user, client.UserName, folder)) return;
    app.WriteLog(kUser + client.PeerAddress + app.Say(kListRedirected));
    p = firstRoot;
}

bool IsSlashedDrive(const std::string& p) {
    return p.size() == 3 && p[0] == '/' && std::isalpha(static_cast<unsigned char>(p[1])) && p[2] == ':';
}

// Parameter rewriting of a command that names a path; see FtpServer1ClientCommand.
void RewritePathParameter(TFtpServerApp& app, TFtpServer& engine, TFtpCtrlSocket& client, const std::string& keyword,
                          std::string& p) {
    const TUserRecord* user = app.Users().FindUser(client.UserName);
    const std::string firstRoot = user ? BackslashesToSlashes(user->Path1.view()) : std::string();
    if (user) {
        // "/" is the user's first root.
        const std::string trimmed = TrimBlanksAndControls(p);
        if (trimmed == "\\" || trimmed == "/") p = firstRoot;
        if (IsSlashedDrive(p)) {
            // "/F:" names the root of drive F: (as the PWD replies write it), not a folder below the first root.
            p = p.substr(1) + "/";
        } else if (p.size() > 2 && p[0] == '/') {
            p = firstRoot + p.substr(1);
        }
    }
    // A trailing separator after a name with an extension.
    if (HasInnerDot(p)) {
        if (p.back() == '\\' || p.back() == '/') p.back() = ' ';
        p = TrimBlanksAndControls(p);
    }
    // A drive-qualified path inside the parameter (a client prefixing its current path to an absolute one).
    const std::size_t colon = p.rfind(':');
    if (colon != std::string::npos && colon >= 3) p = p.substr(colon - 1);
    if (p.size() > 1 && p[0] == '/' && client.PassWord == kBrowserPassword) p.erase(0, 1);
    if (IsListingCommand(keyword)) ConfineListing(app, engine, client, user, firstRoot, p);
}

}  // namespace

bool TFtpServerApp::ispermitted(const std::string& userName, const std::string& path) {
    return ispermitted(users_.FindUser(userName), userName, path);
}

bool TFtpServerApp::ispermitted(const TUserRecord* user, const std::string& userName, const std::string& path) {
    if (!user || !UnderAnyRoot(*user, path)) return false;
    const int pairs = CountAdjacentDots(path);
    for (int i = 0; i < pairs; ++i) {
        WriteLog(kUser + userName + Say(kTriedToEnter) + path + Say(kNoDotsAllowed));
    }
    return pairs == 0;
}

// Every command line passes here after the engine split it and before it is dispatched; the engine goes on
// with the parameter as left here. USER and PASS carry no path, so a name or password holding ":" or a
// leading "/" reaches the login check as typed.
void TFtpServerApp::FtpServer1ClientCommand(TFtpServer& Sender, TFtpCtrlSocket& Client, std::string& Keyword,
                                            std::string& Params, std::string&) {
    if (Params.size() > kLongParameterLength) {
        Params.resize(kCutParameterLength);
        WriteLog(kLongParameter);
    }
    const bool credentials = Keyword == "USER" || Keyword == "PASS";
    if (!credentials) RewritePathParameter(*this, Sender, Client, Keyword, Params);
    if (InfoMemo.Count() > kScreenLogLimit) InfoMemo.Clear();
    if (Options.logev) {
        WriteLog(kDetailKey + Keyword + kDetailParameter + (Keyword == "PASS" ? kHiddenPassword : Params));
    }
}

// CWD and CDUP: the engine has already made the new folder the current one and restores the old one on refusal.
void TFtpServerApp::FtpServer1ChangeDirectory(TFtpServer&, TFtpCtrlSocket& Client, const std::string&, bool& Allowed) {
    Allowed = false;
    const std::string& directory = Client.CurrentDirectory;
    const TUserRecord* user = users_.FindUser(Client.UserName);
    bool allowed = user && UnderAnyRoot(*user, directory);
    bool missing = false;
    if (allowed && !IsDirectory(directory)) {
        allowed = false;
        missing = true;
    }
    if (allowed) {
        const int pairs = CountAdjacentDots(directory);
        for (int i = 0; i < pairs; ++i) {
            WriteLog(kUser + Client.PeerAddress + Say(kTriedToEnter) + directory + Say(kNoDotsAllowed));
        }
        allowed = pairs == 0;
    }
    const std::string prefix = UserLineHead(Client.UserName, Client.PeerAddress);
    if (allowed) {
        WriteLog(prefix + Say(kEntered) + directory);
    } else if (missing) {
        WriteLog(prefix + Say(kTriedToEnter) + directory + Say(kDoesNotExist));
    } else {
        WriteLog(prefix + Say(kTriedToEnter) + directory + Say(kNoPermission));
    }
    Allowed = allowed;
}

void TFtpServerApp::FtpServer1BuildDirectory(TFtpServer&, TFtpCtrlSocket&, std::string&, bool) {}

// Raised for LIST and NLST after the real entries; appends at the listing's current position.
void TFtpServerApp::FtpServer1ModifyDirEvent(TFtpServer&, TFtpCtrlSocket& Client, const std::string&, bool Detailed) {
    TStream* listing = Client.TransferStream;
    if (!listing) return;
    std::string lines;
    if (Options.cb20) {
        if (Detailed) lines += kVirtualFileLine;
        lines += Options.Edit3 + kVirtualFileExtension + "\r\n";
    }
    const TUserRecord* user = users_.FindUser(Client.UserName);
    if (user && Options.cb6 && DrivesOf(user) > 1) {
        const auto roots = RootsOf(*user);
        // Only the listing of a root itself shows the others; a root entered twice shows them once.
        for (int k = 0; k < 4; ++k) {
            if (!IsRootFolder(Client.CurrentDirectory, roots[static_cast<std::size_t>(k)])) continue;
            for (int other : kOtherRoots[k]) {
                std::string_view name = roots[static_cast<std::size_t>(other)];
                if (IsBlank(name)) continue;
                if (name.back() == '\\') name.remove_suffix(1);
                if (Detailed) lines += kOtherRootLine;
                lines.append(name);
                lines += "\r\n";
            }
            break;
        }
    }
    if (!lines.empty()) listing->WriteText(lines);
}

// The data connection of a download (or listing) is open; the virtual text file is put in place of the file.
void TFtpServerApp::FtpServer1RetrSessionConnected(TFtpServer&, TFtpCtrlSocket& Client, TWSocket&, int AError) {
    if (AError != 0) {
        LogDataError(Client, kDataConnectedError, AError);
        return;
    }
    // A flag left by a virtual download whose end was never reported must not cover this transfer.
    Client.UserData = 0;
    if (!Options.cb20 || Client.LocalFilePath.empty()) return;
    const std::string virtualName = UpperAscii(Options.Edit3 + kVirtualFileExtension);
    if (UpperAscii(FileNamePart(Client.ClientFileName)) != virtualName) return;
    WriteLog(Say(kVirtualFile));
    Client.UserData = 1;
    auto text = std::make_unique<TMemoryStream>();
    for (const std::string& line : Options.Memo1) text->WriteText(line + "\r\n");
    text->Seek(0, SeekOrigin::Begin);
    Client.ReleaseTransferStream();
    // Handed to the engine, which frees it however the transfer ends (also when the session goes away).
    Client.TransferStream = text.release();
    Client.StreamOwned = true;
    Client.ClientFileName.clear();
}

void TFtpServerApp::FtpServer1RetrSessionClosed(TFtpServer&, TFtpCtrlSocket& Client, TWSocket&, int AError) {
    if (AError != 0) LogDataError(Client, kDataClosedError, AError);
    const bool virtualFile = Client.UserData == 1;
    // Files only: a listing has no local file, and the operator's text file costs the user no ratio.
    if (AError == 0 && !Client.TransferAborted && !Client.LocalFilePath.empty() && !virtualFile) {
        AddCompletedTransfer(Client.BytesOut, Client.FilesOut, Client.TransferredBytes);
    }
    // The engine has already freed the text it was handed.
    if (virtualFile) Client.UserData = 0;
}

void TFtpServerApp::FtpServer1AnswerToClient(TFtpServer&, TFtpCtrlSocket&, std::string&) {}

}  // namespace vftp
