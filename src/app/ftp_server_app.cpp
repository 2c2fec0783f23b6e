/*
 * Builds the application around the FTP engine, whose defaults are set and whose hooks are bound
 * to the application's handler methods in the constructor. The constructor also starts the idle
 * timer, which runs until destruction. Start-up continues asynchronously: PostStartup posts a
 * message to the private MainWindow target, whose handler calls WMStartup once the event loop
 * delivers it. DateTimeStamp and UserLineHead build the heads of log lines. The destructor stops
 * the timer before releasing the engine, so no hook or idle check outlives the teardown.
 */
#include "app/ftp_server_app.h"

#include "platform/instance_lock.h"

namespace vftp {

namespace {
// Posted by PostStartup and matched by MainWindow::HandleMessage; both use this one constant.
constexpr uint32_t WM_STARTUP = 1025;
constexpr int kIdleTimerInterval = 60000;
}  // namespace

// Stands in for the main window's own message queue: the start-up continuation runs from it.
class TFtpServerApp::MainWindow : public MessageTarget {
public:
    MainWindow(EventLoop& loop, TFtpServerApp& app) : MessageTarget(loop), app_(app) {}

protected:
    // Any message other than the start-up one is ignored.
    void HandleMessage(const Message& message) override {
        if (message.Msg == WM_STARTUP) app_.WMStartup();
    }

private:
    TFtpServerApp& app_;
};

// The log gets references to Options, Formats, LanguageLetter and InfoMemo, so these must stay
// alive as long as the log does.
TFtpServerApp::TFtpServerApp(EventLoop& loop, TFrontEnd& frontEnd, TAppStartup startup)
    : loop_(loop), frontEnd_(frontEnd), startup_(std::move(startup)),
      settings_(startup_.HomeFolder, startup_.IniFileName),
      log_(startup_.HomeFolder, Options, Formats, LanguageLetter, InfoMemo),
      users_(startup_.HomeFolder, [this](const std::string& text) { frontEnd_.ShowInformation(text); }),
      engine_(std::make_unique<TFtpServer>(loop, "FtpServer1")), window_(std::make_unique<MainWindow>(loop, *this)),
      idletimer_(std::make_unique<Timer>(loop)), instanceLock_(std::make_unique<TInstanceLock>(startup_.HomeFolder)) {
    engine_->Addr = "0.0.0.0";
    engine_->Port = "21";
    engine_->Banner = "220 Vostral FTP Server ready";
    engine_->MaxClients = 0;
    // Every hook captures this, so the engine must not outlive the application; the destructor
    // resets it explicitly.
    BindEngineHooks();
    // The idle check runs from start-up to exit, listening or not.
    idletimer_->Start(kIdleTimerInterval, [this] { idletimerTimer(); });
}

TFtpServerApp::~TFtpServerApp() {
    // Stopped first so its callback, which captures this, does not fire while the application is
    // being torn down.
    idletimer_->Stop();
    // Sessions still alive go with the engine, without hooks.
    engine_.reset();
}

void TFtpServerApp::BindEngineHooks() {
    using namespace std::placeholders;
    // Each placeholder count matches the parameter count of the bound handler; changing a
    // handler's signature means changing its binding here.
    TFtpServer& e = *engine_;
    e.OnStart = [this](TFtpServer& s) { FtpServer1Start(s); };
    e.OnStop = [this](TFtpServer& s) { FtpServer1Stop(s); };
    e.OnClientConnect = std::bind(&TFtpServerApp::FtpServer1ClientConnect, this, _1, _2, _3);
    e.OnClientDisconnect = std::bind(&TFtpServerApp::FtpServer1ClientDisconnect, this, _1, _2, _3);
    e.OnAuthenticate = std::bind(&TFtpServerApp::FtpServer1Authenticate, this, _1, _2, _3, _4, _5);
    e.OnClientCommand = std::bind(&TFtpServerApp::FtpServer1ClientCommand, this, _1, _2, _3, _4, _5);
    e.OnChangeDirectory = std::bind(&TFtpServerApp::FtpServer1ChangeDirectory, this, _1, _2, _3, _4);
    e.OnBuildDirectory = std::bind(&TFtpServerApp::FtpServer1BuildDirectory, this, _1, _2, _3, _4);
    e.OnModifyDirEvent = std::bind(&TFtpServerApp::FtpServer1ModifyDirEvent, this, _1, _2, _3, _4);
    e.OnValidateGet = std::bind(&TFtpServerApp::FtpServer1ValidateGet, this, _1, _2, _3, _4);
    e.OnValidatePut = std::bind(&TFtpServerApp::FtpServer1ValidatePut, this, _1, _2, _3, _4);
    e.OnValidateDele = std::bind(&TFtpServerApp::FtpServer1ValidateDele, this, _1, _2, _3, _4);
    e.OnValidateRnFr = std::bind(&TFtpServerApp::FtpServer1ValidateRnFr, this, _1, _2, _3, _4);
    e.OnValidateRnTo = std::bind(&TFtpServerApp::FtpServer1ValidateRnTo, this, _1, _2, _3, _4);
    e.OnValidateRmd = std::bind(&TFtpServerApp::FtpServer1ValidateRmd, this, _1, _2, _3, _4);
    e.OnValidateSize = std::bind(&TFtpServerApp::FtpServer1ValidateSize, this, _1, _2, _3, _4);
    e.OnValidateMfmt = std::bind(&TFtpServerApp::FtpServer1ValidateMfmt, this, _1, _2, _3, _4);
    e.OnCalculateMd5 = std::bind(&TFtpServerApp::FtpServer1CalculateMd5, this, _1, _2, _3, _4, _5);
    e.OnMakeDirectory = std::bind(&TFtpServerApp::FtpServer1MakeDirectory, this, _1, _2, _3, _4);
    e.OnRetrSessionConnected = std::bind(&TFtpServerApp::FtpServer1RetrSessionConnected, this, _1, _2, _3, _4);
    e.OnRetrSessionClosed = std::bind(&TFtpServerApp::FtpServer1RetrSessionClosed, this, _1, _2, _3, _4);
    e.OnStorSessionConnected = std::bind(&TFtpServerApp::FtpServer1StorSessionConnected, this, _1, _2, _3, _4);
    e.OnStorSessionClosed = std::bind(&TFtpServerApp::FtpServer1StorSessionClosed, this, _1, _2, _3, _4);
    e.OnRetrDataSent = std::bind(&TFtpServerApp::FtpServer1RetrDataSent, this, _1, _2, _3, _4);
    e.OnAnswerToClient = std::bind(&TFtpServerApp::FtpServer1AnswerToClient, this, _1, _2, _3);
    e.OnAcceptError = [this](TFtpServer& s, int error) { FtpServer1AcceptError(s, error); };
}

// Returns at once; WMStartup runs later, when the event loop delivers the message, not within this
// call.
void TFtpServerApp::PostStartup() { window_->Post(WM_STARTUP); }

void TFtpServerApp::FtpServer1AcceptError(TFtpServer&, int AError) {
    WriteLog(DateTimeStamp() + Say(" ! Incoming connection dropped: ", " ! Eingehende Verbindung verworfen: ") +
             WSocketErrorShort(AError));
}

// Date and time come from one Now() reading, so the two halves always describe the same instant;
// they are joined with "/".
std::string TFtpServerApp::DateTimeStamp() const {
    TDateTime now = Now();
    return FormatDateTime(Formats.ShortDate, now) + "/" + FormatDateTime(Formats.LongTime, now);
}

// Gives per-user log lines a common head of stamp, " User: " name and " IP: " address, as the
// change-of-directory entries use.
std::string TFtpServerApp::UserLineHead(const std::string& userName, const std::string& address) const {
    return DateTimeStamp() + " User: " + userName + " IP: " + address;
}

}  // namespace vftp
