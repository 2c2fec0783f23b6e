// TFtpServerApp: the server application without its windows. Owns the engine and binds every engine hook to
// its handler; holds the policy state (user table, brute force table, event log, the two address lists, the
// option model, LanguageLetter, AnonymousAllowed, IdleMinutes, the idle timer) and runs start-up and close.
// Front ends render its models and call its commands; it never includes a GUI header.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/event_log.h"
#include "app/front_end.h"
#include "app/line_list.h"
#include "app/phrase.h"
#include "app/protect_server.h"
#include "app/user_store.h"
#include "config/options.h"
#include "config/settings_store.h"
#include "ftp/ftp_server.h"
#include "platform/event_loop.h"

namespace vftp {

class TInstanceLock;

struct TAppStartup {
    std::string HomeFolder;                // holds the user file, logs, settings, "init.spk", "avm.txt"
    std::string IniFileName = "vftp.ini";  // the executable's name, lower-cased, without extension, + ".ini"
    std::vector<std::string> Params;       // command-line parameters ("/E" first, "/SERVERSTOP" anywhere)
    std::string PortOverride;              // --port: the listener's port for this run (not stored)
};

class TFtpServerApp {
public:
    TFtpServerApp(EventLoop& loop, TFrontEnd& frontEnd, TAppStartup startup);
    ~TFtpServerApp();
    TFtpServerApp(const TFtpServerApp&) = delete;
    TFtpServerApp& operator=(const TFtpServerApp&) = delete;

    // Start-up and close, in the order the main window runs them (app_lifecycle.cpp).
    void FormCreate();
    void FormShow();  // posts the start-up message; WMStartup follows from the loop
    void WMStartup();
    void FormClose();
    bool Closed() const { return closed_; }

    // Operator commands (app_lifecycle.cpp).
    void StartServer();
    void StopServer();
    void UpdateClientCount();
    void ImagesDblClick();
    void LschealleUser1Click();
    void Cleardisplay1Click();
    void SetLanguage(char letter);  // Deutsch1Click / Englisch1Click
    // Applies the option model after the options dialog was confirmed (MaxClients, IdleMinutes).
    void ApplyOptions();

    // The event log.
    void WriteLog(const std::string& text) { log_.WriteLog(text); }

    // Engine hooks: lifecycle (app_lifecycle.cpp).
    void FtpServer1Start(TFtpServer& Sender);
    void FtpServer1Stop(TFtpServer& Sender);
    // Admission and authentication (app_admission.cpp).
    void FtpServer1ClientConnect(TFtpServer& Sender, TFtpCtrlSocket& Client, int AError);
    void FtpServer1Authenticate(TFtpServer& Sender, TFtpCtrlSocket& Client, const std::string& UserName,
                                const std::string& Password, bool& Authenticated);
    void FtpServer1ClientDisconnect(TFtpServer& Sender, TFtpCtrlSocket& Client, int AError);
    std::string getUsernamebyip(const std::string& address) const;
    // Virtual file system mapping (app_vfs.cpp).
    bool ispermitted(const std::string& userName, const std::string& path);
    // The same for the record the caller has already looked up (nullptr: no such user).
    bool ispermitted(const TUserRecord* user, const std::string& userName, const std::string& path);
    void FtpServer1ClientCommand(TFtpServer& Sender, TFtpCtrlSocket& Client, std::string& Keyword, std::string& Params,
                                 std::string& Answer);
    void FtpServer1ChangeDirectory(TFtpServer& Sender, TFtpCtrlSocket& Client, const std::string& Directory,
                                   bool& Allowed);
    void FtpServer1BuildDirectory(TFtpServer& Sender, TFtpCtrlSocket& Client, std::string& Directory, bool Detailed);
    void FtpServer1ModifyDirEvent(TFtpServer& Sender, TFtpCtrlSocket& Client, const std::string& Directory,
                                  bool Detailed);
    void FtpServer1RetrSessionConnected(TFtpServer& Sender, TFtpCtrlSocket& Client, TWSocket& Data, int AError);
    void FtpServer1RetrSessionClosed(TFtpServer& Sender, TFtpCtrlSocket& Client, TWSocket& Data, int AError);
    void FtpServer1AnswerToClient(TFtpServer& Sender, TFtpCtrlSocket& Client, std::string& Answer);
    // Access rights and transfer policy (app_policy.cpp).
    void FtpServer1ValidateGet(TFtpServer& Sender, TFtpCtrlSocket& Client, std::string& FilePath, bool& Allowed);
    void FtpServer1ValidatePut(TFtpServer& Sender, TFtpCtrlSocket& Client, std::string& FilePath, bool& Allowed);
    void FtpServer1MakeDirectory(TFtpServer& Sender, TFtpCtrlSocket& Client, const std::string& Directory,
                                 bool& Allowed);
    void FtpServer1ValidateDele(TFtpServer& Sender, TFtpCtrlSocket& Client, std::string& FilePath, bool& Allowed);
    void FtpServer1ValidateRnFr(TFtpServer& Sender, TFtpCtrlSocket& Client, std::string& FilePath, bool& Allowed);
    void FtpServer1ValidateRnTo(TFtpServer& Sender, TFtpCtrlSocket& Client, std::string& FilePath, bool& Allowed);
    // Not bound by the original design, which left RMD, SIZE, MDTM/MFMT and MD5 unconfined: the same roots and
    // rights decide them (RMD as a delete, SIZE and MD5 as a download, MFMT as an upload).
    void FtpServer1ValidateRmd(TFtpServer& Sender, TFtpCtrlSocket& Client, std::string& FilePath, bool& Allowed);
    void FtpServer1ValidateSize(TFtpServer& Sender, TFtpCtrlSocket& Client, std::string& FilePath, bool& Allowed);
    void FtpServer1ValidateMfmt(TFtpServer& Sender, TFtpCtrlSocket& Client, std::string& FilePath, bool& Allowed);
    void FtpServer1CalculateMd5(TFtpServer& Sender, TFtpCtrlSocket& Client, std::string& FilePath, std::string& Md5Sum,
                                bool& Allowed);
    void FtpServer1StorSessionConnected(TFtpServer& Sender, TFtpCtrlSocket& Client, TWSocket& Data, int AError);
    void FtpServer1StorSessionClosed(TFtpServer& Sender, TFtpCtrlSocket& Client, TWSocket& Data, int AError);
    void FtpServer1RetrDataSent(TFtpServer& Sender, TFtpCtrlSocket& Client, TWSocket& Data, int AError);
    // Idle supervision and session statistics (app_idle.cpp).
    std::string getidletime(const std::string& address) const;
    std::string getlastcomtime(const std::string& address) const;
    std::string seitwann(const std::string& address) const;
    std::string getbytes(const std::string& address) const;
    std::string getbytesout(const std::string& address) const;
    std::string getbytesin(const std::string& address) const;
    std::string getfilesout(const std::string& address) const;
    std::string getfilesin(const std::string& address) const;
    std::string getpathname(const std::string& address) const;
    std::string getfilename(const std::string& address) const;
    void KillClient(const std::string& address);
    void idletimerTimer();

    // Models and state the front ends read.
    TOptions Options;
    TDateFormats Formats;
    char LanguageLetter = 'G';
    bool AnonymousAllowed = false;
    int IdleMinutes = 10;
    std::string PortText = "21";
    TWindowSettings Saved;
    bool Initialized = false;
    TLineList InfoMemo;     // the screen log
    TLineList UserList;     // the main window's list of connected addresses
    TLineList ActiveUsers;  // the active users window's list of connected addresses

    TFtpServer& FtpServer1() { return *engine_; }
    TUserStore& Users() { return users_; }
    TProtectServer* ProtectServer() { return protect_.get(); }
    TSettingsStore& Settings() { return settings_; }
    TFrontEnd& FrontEnd() { return frontEnd_; }
    const TAppStartup& Startup() const { return startup_; }

    // Seams of the start-up (app_lifecycle.cpp): the host's IPv4 addresses for the start block (empty: the
    // socket layer's list) and the screen the stored window geometry is clamped against.
    std::function<std::vector<std::string>()> LocalAddresses;
    int ScreenWidth = 1024;
    int ScreenHeight = 768;

    // English or German by LanguageLetter.
    const char* Say(const char* english, const char* german) const { return Say(TPhrase{english, german}); }
    const char* Say(const TPhrase& phrase) const { return PhraseFor(LanguageLetter, phrase); }
    // The current date and time as log lines begin with them: short date + "/" + long time.
    std::string DateTimeStamp() const;
    // The head of a log line about a user's session: stamp + " User: " + name + " IP: " + address.
    std::string UserLineHead(const std::string& userName, const std::string& address) const;

private:
    class MainWindow;
    void BindEngineHooks();
    void PostStartup();  // FormShow's message to itself; WMStartup runs when the loop delivers it
    void FtpServer1AcceptError(TFtpServer& Sender, int AError);
    // A data connection's failure line: "! " + address + what + the error number (app_policy.cpp).
    void LogDataError(const TFtpCtrlSocket& client, const char* what, int error);
    // The closed hooks of downloads and uploads report alike.
    static constexpr const char* kDataClosedError = " Data session closed. Error #";

    EventLoop& loop_;
    TFrontEnd& frontEnd_;
    TAppStartup startup_;
    TSettingsStore settings_;
    TEventLog log_;
    TUserStore users_;
    std::unique_ptr<TProtectServer> protect_;
    std::unique_ptr<TFtpServer> engine_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<Timer> idletimer_;
    std::unique_ptr<TInstanceLock> instanceLock_;
    bool closed_ = false;
    // app_admission.cpp: sessions refused before they were entered in the two address lists; their close
    // removes no entry, so a refusal never takes away the entry of another session from the same address.
    std::vector<int32_t> unlistedSessions_;
};

}  // namespace vftp
