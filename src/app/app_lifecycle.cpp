// Start-up, close and the server's start and stop: how the application comes up from its stored settings,
// refuses a second instance in the same home folder, starts listening and reports it, and saves at the end.
#include <exception>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/ftp_server_app.h"
#include "app/phrase.h"
#include "app/wildcards.h"
#include "ftp/ftp_text.h"
#include "net/wsocket.h"
#include "platform/atomic_file.h"
#include "platform/date_time.h"
#include "platform/instance_lock.h"
#include "platform/text_number.h"

namespace vftp {

namespace {

// Operator-visible texts of this file.
constexpr TPhrase kStartTitle = {"The Vostral FTP-Server v8.4.1f(e)", "The Vostral FTP-Server v8.4.1f(g)"};
constexpr TPhrase kIepActive = {"[IEP active]", "[IEP aktiv]"};
constexpr TPhrase kIpDetected = {"IP detected: ", "Verfügbare IP dieses Rechners: "};
constexpr TPhrase kInternet = {" [INTERNET]", " [INTERNET]"};
constexpr TPhrase kLan = {" [LAN]", " [Lokales Netzwerk]"};
constexpr TPhrase kSelectedIp = {"Selected IP: ", "Derzeitige IP: "};
constexpr TPhrase kAnonymousOn = {"Anonymous login enabled", "Anonymous Login aktiviert"};
constexpr TPhrase kAnonymousOff = {"Anonymous login disabled", "Anonymous Login deaktiviert"};
constexpr TPhrase kLogfileOn = {"Logfile enabled", "Logdatei aktiviert"};
constexpr TPhrase kLogfileOff = {"Logfile disabled", "Logdatei deaktiviert"};
constexpr TPhrase kIdleOn = {"Idletime enabled (", "Idletime aktiviert ("};
constexpr TPhrase kIdleOff = {"Idletime disabled", "Idletime deaktiviert"};
constexpr TPhrase kMultiOn = {"Show multidirectorys enabled ", "Multidirectorys werden angezeigt"};
constexpr TPhrase kMultiOff = {"Show multidirectorys disabled", "Multidirectorys werden nicht angezeigt"};
constexpr TPhrase kVirtualOn = {"Virtual textfile enabled", "Virtuelle Textdatei aktiviert"};
constexpr TPhrase kVirtualOff = {"Virtual textfile disabled", "Virtuelle Textdatei deaktiviert"};
constexpr TPhrase kForbidden = {"The following filetypes are not allowed: ",
                                "Die folgenden Dateitypen sind nicht erlaubt: "};
constexpr TPhrase kStarted = {" ! The Vostral FTP Server started", " ! The Vostral FTP Server gestartet"};
constexpr TPhrase kStopped = {" ! Vostral FTP Server stopped", " ! Vostral FTP Server gestoppt"};
constexpr TPhrase kStartTime = {"Starttime: ", "Startzeit: "};
constexpr TPhrase kDisconnectAll = {"All users will be disconnected", "Alle aktiven Verbindungen werden getrennt"};
constexpr TPhrase kNoUsers = {"No users in system", "Kein User im System"};
constexpr TPhrase kUsers = {" user(s)", " User"};
constexpr const char* kTrayHint = "The Vostral FTP Server (";
constexpr const char* kAlreadyRunning = "Server already running. Shutdown.";
// Lines of our own: the maker's lines after the title, and failures the operator has to see.
constexpr const char* kNoticeFrame = "*****";
constexpr TPhrase kHomeFolder = {"Home folder: ", "Basisordner: "};
constexpr TPhrase kListeningPort = {"Listening on port ", "Lauscht auf Port "};
constexpr TPhrase kListenFailed = {" ! The server cannot listen on port ", " ! Der Server kann nicht auf Port "};
constexpr TPhrase kListenFailedEnd = {": ", " lauschen: "};
constexpr TPhrase kUserFileUnreadable = {" ! The user file could not be read: ",
                                         " ! Die Benutzerdatei ist nicht lesbar: "};
constexpr TPhrase kUserFileKept = {" It was kept as ", " Sie wurde aufbewahrt als "};
constexpr TPhrase kUserFileNotSaved = {" ! The user file could not be saved: ",
                                       " ! Die Benutzerdatei konnte nicht gespeichert werden: "};
constexpr TPhrase kSettingsNotSaved = {" ! Settings not saved: ", " ! Einstellungen nicht gespeichert: "};
constexpr TPhrase kCloseFailed = {" ! Error while closing: ", " ! Fehler beim Beenden: "};
constexpr TPhrase kOtherInstanceOwnsHome = {
    " ! Another server uses this home folder; the user file and settings are left to it.",
    " ! Ein anderer Server nutzt diesen Basisordner; Benutzerdatei und Einstellungen bleiben ihm überlassen."};
constexpr TPhrase kAddressesFailed = {" ! The local addresses could not be read: ",
                                      " ! Die lokalen Adressen sind nicht lesbar: "};
constexpr TPhrase kDriveRefused = {" ! Drive mapping ignored: ", " ! Laufwerkszuordnung ignoriert: "};
constexpr TPhrase kLanguageNotSaved = {" ! The language choice could not be stored: ",
                                       " ! Die Sprachwahl konnte nicht gespeichert werden: "};
// The marker of a chosen language; never read back.
constexpr const char* kInitSpkName = "init.spk";
constexpr const char* kInitSpkContent = "Language chosen / Sprache gewählt\r\n";
constexpr const char* kAvmName = "avm.txt";
constexpr const char* kNoAddress = "???.???.???.???";
// Only the first line of "avm.txt" counts; more than this is not an address.
constexpr std::size_t kAvmReadLimit = 4096;
constexpr std::size_t kAvmLineLimit = 255;
constexpr int kMinWidth = 310;
constexpr int kMinHeight = 250;

// A whole decimal integer of 32 bits, blanks around it allowed; anything else is no integer.
bool TryStrToInt(std::string_view text, int& value) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    const std::optional<int> number = ParseDecimalInt(text);
    if (number) value = *number;
    return number.has_value();
}

std::string InHome(const std::string& home, const char* name) {
    std::string path = home.empty() ? std::string(".") : home;
    if (path.back() != '/') path += '/';
    return path + name;
}

// Loopback, the usual private network and unset addresses count as LAN.
bool IsLanAddress(const std::string& address) {
    std::string_view head = std::string_view(address).substr(0, 3);
    return head == "127" || head == "192" || head == "0.0";
}

// The first line of "avm.txt" when it has the shape of an address; junk and empty files give nothing.
std::string AddressOverride(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::string head(kAvmReadLimit, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(in.gcount()));
    std::string line = head.substr(0, head.find_first_of("\r\n"));
    if (line.empty() || line.size() > kAvmLineLimit) return {};
    for (char c : line)
        if (static_cast<unsigned char>(c) < 32 || c == 127) return {};
    return Match(line, "*.*.*.*") ? line : std::string();
}

}  // namespace

void TFtpServerApp::FormCreate() {
    // IniFileName comes with the start-up values; the log notifier has no state of its own here.
    if (!startup_.Params.empty() && EqualsIgnoreCaseAscii(startup_.Params.front(), "/E")) LanguageLetter = 'E';
    InfoMemo.Clear();
    frontEnd_.ShowServerStatus(false);
}

void TFtpServerApp::FormShow() {
    if (Initialized) return;
    Formats = settings_.ReadDateFormats();
    // A second instance only says so and ends (WMStartup); it must not convert or set aside the user files
    // of the server that runs on this home folder.
    UserFileResult loaded;
    if (!TInstanceLock::HeldElsewhere(startup_.HomeFolder)) loaded = users_.LoadUserFile();
    if (!loaded.ok) {
        std::string line = DateTimeStamp() + Say(kUserFileUnreadable) + loaded.file + " (" + loaded.error + ").";
        if (!loaded.keptAs.empty()) line += Say(kUserFileKept) + loaded.keptAs + ".";
        WriteLog(line);
    }
    Initialized = true;

    // The window sits left of the screen until WMStartup places it, so a missing "Left" ends as 0.
    TWindowSettings current = Saved;
    current.Left = -current.Width;
    current.RunMinimized = 0;
    Saved = settings_.ReadWindow(current);
    for (const std::string& refused : settings_.LoadDrives()) WriteLog(DateTimeStamp() + Say(kDriveRefused) + refused);

    protect_ = std::make_unique<TProtectServer>();

    PortText = settings_.ReadPort();
    if (!settings_.WritePort(PortText)) WriteLog(DateTimeStamp() + Say(kSettingsNotSaved) + settings_.LastError());

    if (Saved.Left < 0) Saved.Left = 0;
    if (Saved.Top < 0) Saved.Top = 0;
    if (Saved.Width < kMinWidth) Saved.Width = kMinWidth;
    if (Saved.Height <= kMinHeight) Saved.Height = kMinHeight;
    if (ScreenWidth < Saved.Left + Saved.Width) Saved.Left = ScreenWidth - Saved.Width;
    if (ScreenHeight < Saved.Top + Saved.Height) Saved.Top = ScreenHeight - Saved.Height;

    Options.StartMinimizedCheckBox = Saved.RunMinimized != 0;

    // The stored maximum counts from the start, not only after the options dialog was confirmed.
    settings_.LoadOptionsDialog(Options);
    int maxClients = 0;
    if (TryStrToInt(Options.Edit1, maxClients)) engine_->MaxClients = maxClients;

    frontEnd_.ApplyLanguage(LanguageLetter);
    PostStartup();
}

void TFtpServerApp::WMStartup() {
    if (closed_) return;
    // One server per home folder: the lock is taken here and held until the process ends.
    if (!instanceLock_->Acquire()) {
        InfoMemo.Add(kAlreadyRunning);
        frontEnd_.RequestClose();
        return;
    }

    settings_.LoadLanguageDialog(Options);
    if (FileExists(InHome(startup_.HomeFolder, kInitSpkName))) {
        if (Options.RadioButton1) {
            LanguageLetter = 'G';
            frontEnd_.ApplyLanguage('G');
        }
        if (Options.RadioButton2) {
            LanguageLetter = 'E';
            frontEnd_.ApplyLanguage('E');
        }
    } else {
        char letter = LanguageLetter;
        if (frontEnd_.AskLanguage(letter)) {
            LanguageLetter = letter == 'E' ? 'E' : 'G';
            Options.RadioButton1 = LanguageLetter == 'G';
            Options.RadioButton2 = LanguageLetter == 'E';
            frontEnd_.ApplyLanguage(LanguageLetter);
            std::string error;
            if (!ReplaceFileContent(InHome(startup_.HomeFolder, kInitSpkName), kInitSpkContent, &error)) {
                WriteLog(DateTimeStamp() + Say(kLanguageNotSaved) + error);
            } else if (!settings_.SaveLanguageDialog(Options)) {
                frontEnd_.ShowInformation(settings_.LastError());
            }
        }
    }

    // The user and options dialogs' stored values, loaded and written straight back.
    settings_.LoadUserDialog(Options);
    if (!settings_.SaveUserDialog(Options)) frontEnd_.ShowInformation(settings_.LastError());
    settings_.LoadOptionsDialog(Options);
    if (!settings_.SaveOptionsDialog(Options)) frontEnd_.ShowInformation(settings_.LastError());

    AnonymousAllowed = Options.CheckBox1;
    if (!TryStrToInt(Options.Edit2, IdleMinutes)) IdleMinutes = 10;

    StartServer();
    for (auto it = startup_.Params.rbegin(); it != startup_.Params.rend(); ++it)
        if (EqualsIgnoreCaseAscii(*it, "/SERVERSTOP")) StopServer();
    UpdateClientCount();
}

void TFtpServerApp::FormClose() {
    if (closed_) return;
    closed_ = true;
    auto report = [this](const std::string& what) { WriteLog(DateTimeStamp() + Say(kCloseFailed) + what); };
    // A second instance leaves the files of the home folder to the server that holds it.
    bool ownsHome = instanceLock_->Held() || instanceLock_->Acquire();
    if (!ownsHome) InfoMemo.Add(DateTimeStamp() + Say(kOtherInstanceOwnsHome));

    // Each step on its own, so one failure does not cost the others.
    try {
        if (ownsHome && Initialized) {
            UserFileResult saved = users_.SaveUserFile();
            if (!saved.ok) WriteLog(DateTimeStamp() + Say(kUserFileNotSaved) + saved.file + " (" + saved.error + ")");
        }
    } catch (const std::exception& e) {
        report(e.what());
    }
    try {
        StopServer();
    } catch (const std::exception& e) {
        report(e.what());
    }
    try {
        if (ownsHome && Initialized) {
            TWindowSettings window = Saved;
            window.RunMinimized = Options.StartMinimizedCheckBox ? 1 : 0;
            bool ok =
                settings_.WriteWindow(window) && settings_.WritePort(PortText) && settings_.RewriteMainWindowStore();
            if (!ok) WriteLog(DateTimeStamp() + Say(kSettingsNotSaved) + settings_.LastError());
        }
    } catch (const std::exception& e) {
        report(e.what());
    }
    protect_.reset();
}

void TFtpServerApp::StartServer() {
    frontEnd_.ShowServerStatus(false);
    // --port wins for this run; the stored port text stays as it was.
    std::string port = startup_.PortOverride.empty() ? PortText : startup_.PortOverride;
    engine_->Port = port;
    try {
        engine_->Start();
    } catch (const std::exception& e) {
        // A port that is taken leaves the server stopped (red) and says why, instead of ending the process.
        WriteLog(DateTimeStamp() + Say(kListenFailed) + port + Say(kListenFailedEnd) + e.what());
        frontEnd_.ShowServerStatus(false);
    }
}

void TFtpServerApp::StopServer() {
    engine_->Stop();
    engine_->DisconnectAll();
}

void TFtpServerApp::UpdateClientCount() {
    int n = engine_->ClientCount();
    std::string count = std::to_string(n);
    if (n == 0)
        frontEnd_.ShowClientCount(Say(kNoUsers), std::string(kTrayHint) + "0)");
    else
        frontEnd_.ShowClientCount(count + Say(kUsers), std::string(kTrayHint) + count + ")");
}

void TFtpServerApp::ImagesDblClick() {
    if (engine_->IsListening())
        StopServer();
    else
        StartServer();
}

void TFtpServerApp::LschealleUser1Click() {
    WriteLog(Say(kDisconnectAll));
    engine_->DisconnectAll();
}

void TFtpServerApp::Cleardisplay1Click() { InfoMemo.Clear(); }

void TFtpServerApp::SetLanguage(char letter) {
    LanguageLetter = letter == 'E' ? 'E' : 'G';
    frontEnd_.ApplyLanguage(LanguageLetter);
    // The language dialog shown and closed with the matching button: its choice is stored, "init.spk" is not.
    Options.RadioButton1 = LanguageLetter == 'G';
    Options.RadioButton2 = LanguageLetter == 'E';
    if (!settings_.SaveLanguageDialog(Options)) frontEnd_.ShowInformation(settings_.LastError());
}

void TFtpServerApp::ApplyOptions() {
    if (!TryStrToInt(Options.Edit2, IdleMinutes)) {
        IdleMinutes = 59;
        Options.Edit2 = "59";
    }
    int maxClients = 0;
    engine_->MaxClients = TryStrToInt(Options.Edit1, maxClients) ? maxClients : 0;
}

void TFtpServerApp::FtpServer1Start(TFtpServer& Sender) {
    std::string forbidden;
    for (const std::string& item : Options.ListBox1) forbidden += "*" + item + ";";
    frontEnd_.ShowServerStatus(true);

    std::vector<std::string> addresses;
    std::string addressError;
    try {
        addresses = LocalAddresses ? LocalAddresses() : TCustomWSocket::LocalAddressList();
    } catch (const std::exception& e) {
        // Without the list the block is still written, with no address selected.
        addressError = e.what();
    }
    std::string selected = kNoAddress;
    for (const std::string& address : addresses) {
        selected = address;
        if (!IsLanAddress(address)) break;
    }
    std::string fromFile = AddressOverride(InHome(startup_.HomeFolder, kAvmName));
    if (!fromFile.empty()) selected = fromFile;

    WriteLog(Say(kStartTitle));
    if (LanguageLetter == 'E') WriteLog(kNoticeFrame);
    WriteLog(Say(kHomeFolder) + startup_.HomeFolder);
    WriteLog(Say(kListeningPort) + Sender.Listener().GetBoundPort());
    if (LanguageLetter == 'E') WriteLog(kNoticeFrame);
    WriteLog(Say(kIepActive));
    if (!addressError.empty()) WriteLog(DateTimeStamp() + Say(kAddressesFailed) + addressError);
    for (const std::string& address : addresses)
        WriteLog(Say(kIpDetected) + address + (IsLanAddress(address) ? Say(kLan) : Say(kInternet)));
    WriteLog(Say(kSelectedIp) + selected);
    WriteLog(Say(AnonymousAllowed ? kAnonymousOn : kAnonymousOff));
    WriteLog(Say(Options.cb4 ? kLogfileOn : kLogfileOff));
    WriteLog(Options.cb5 ? Say(kIdleOn) + std::to_string(IdleMinutes) + "min.)" : Say(kIdleOff));
    WriteLog(Say(Options.cb6 ? kMultiOn : kMultiOff));
    WriteLog(Say(Options.cb20 ? kVirtualOn : kVirtualOff));
    WriteLog(Say(kForbidden) + forbidden);
    WriteLog(DateTimeStamp() + Say(kStarted));
    frontEnd_.ShowStartTime(Say(kStartTime) + FormatDateTime(Formats.LongTime, Now()));
}

void TFtpServerApp::FtpServer1Stop(TFtpServer&) {
    frontEnd_.ShowServerStatus(false);
    WriteLog(DateTimeStamp() + Say(kStopped));
}

}  // namespace vftp
