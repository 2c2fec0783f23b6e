// Start-up, start block, listen failure, single instance, language and close of the application, with a real
// listener on an ephemeral loopback-reachable port and real files in a temporary home folder.
#include <filesystem>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <optional>
#include <stdexcept>

#include "app_fixture.h"
#include "platform/date_time.h"
#include "platform/instance_lock.h"

namespace vftp::test {
namespace {

// Fixture that owns one application in a temporary home folder; tests rebuild it with Restart when
// they need new start parameters, another port or a fresh read of the files written there.
class LifecycleTest : public AppTest {
protected:
    void SetUp() override {
        // The clock is fixed before the base setup, so every timestamp and start time the
        // application writes is one constant and whole log lines can be compared with literals.
        SetClockForTesting([] { return EncodeDateTime(2026, 12, 8, 10, 11, 12, 0); });
        AppTest::SetUp();
        // The first application has no parameters and a system-chosen port; tests that change
        // files or parameters call Restart again.
        Restart({});
    }
    void TearDown() override {
        AppTest::TearDown();
        // The test clock is cleared only after the base teardown, so anything written while the
        // application is torn down still uses the fixed time.
        SetClockForTesting({});
    }

    // A fresh application in the same home folder, listening on a port of the system's choice.
    void Restart(std::vector<std::string> params, std::string port = "0") {
        // The old application is destroyed before the new one is constructed, so two applications
        // never exist at once over the same home folder.
        app.reset();
        TAppStartup startup;
        startup.HomeFolder = home.Path();
        startup.Params = std::move(params);
        // "0" asks the system for a free port; an empty string sets no override, so the
        // application uses the port stored in its settings file.
        startup.PortOverride = std::move(port);
        app = std::make_unique<TFtpServerApp>(loop, frontEnd, startup);
        // The lambda reads the fixture's addresses member at each call, so a test may set
        // addresses after Restart and before StartServer.
        app->LocalAddresses = [this] { return addresses; };
    }

    void WriteFile(const std::string& name, const std::string& content) {
        // Binary mode keeps the bytes as given, including CR LF pairs, NUL bytes and the other
        // junk the override-file cases write.
        std::ofstream(home.Path() + "/" + name, std::ios::binary) << content;
    }
    bool Exists(const std::string& name) const { return access((home.Path() + "/" + name).c_str(), F_OK) == 0; }

    // FormCreate, FormShow and the posted WMStartup, as the loop delivers it.
    void StartUp() {
        // Both signals are reset so startupDone reacts only to this start, not to a label or close
        // request left by an earlier one.
        frontEnd.countLabel.clear();
        frontEnd.closeRequests = 0;
        app->FormCreate();
        app->FormShow();
        // At most ten rounds of zero-timeout event processing; the loop stops as soon as the
        // posted start-up has shown a client count or asked the front end to close.
        for (int i = 0; i < 10 && !startupDone(); ++i) loop.ProcessEvents(0);
    }
    // A close request marks a refused start, a non-empty count label a completed one.
    bool startupDone() const { return frontEnd.closeRequests > 0 || !frontEnd.countLabel.empty(); }

    // The port the listener actually bound, which differs from "0" when the system chose it.
    std::string Port() { return app->FtpServer1().Listener().GetBoundPort(); }
    bool Logged(const std::string& line) const {
        return std::find(LogLines().begin(), LogLines().end(), line) != LogLines().end();
    }
    std::string LineStartingWith(const std::string& head) const {
        for (const std::string& line : LogLines())
            if (line.rfind(head, 0) == 0) return line;
        // A sentinel rather than an empty string, so a failed comparison shows that no line with
        // that prefix was logged.
        return "<none>";
    }

    std::vector<std::string> addresses;
};

// Both languages run against the same application; the German block has no star lines, and each
// case also checks the stop line and the status flags reported to the front end.
TEST_F(LifecycleTest, StartBlockInBothLanguages) {
    struct Case {
        char letter;
        std::vector<std::string> lines;  // %PORT% and %HOME% stand for the run's values
    };
    const std::vector<Case> cases = {
        {'E',
         {"The Vostral FTP-Server v8.4.1f(e)", "*****", "Home folder: %HOME%", "Listening on port %PORT%", "*****",
          "[IEP active]", "IP detected: 192.168.1.5 [LAN]", "IP detected: 10.0.0.7 [INTERNET]", "Selected IP: 10.0.0.7",
          "Anonymous login enabled", "Logfile enabled", "Idletime enabled (7min.)", "Show multidirectorys enabled ",
          "Virtual textfile enabled", "The following filetypes are not allowed: *.mp3;*.exe;",
          "08.12.2026/10:11:12 ! The Vostral FTP Server started"}},
        {'G',
         {"The Vostral FTP-Server v8.4.1f(g)", "Basisordner: %HOME%", "Lauscht auf Port %PORT%", "[IEP aktiv]",
          "Verfügbare IP dieses Rechners: 192.168.1.5 [Lokales Netzwerk]",
          "Verfügbare IP dieses Rechners: 10.0.0.7 [INTERNET]", "Derzeitige IP: 10.0.0.7", "Anonymous Login aktiviert",
          "Logdatei aktiviert", "Idletime aktiviert (7min.)", "Multidirectorys werden angezeigt",
          "Virtuelle Textdatei aktiviert", "Die folgenden Dateitypen sind nicht erlaubt: *.mp3;*.exe;",
          "08.12.2026/10:11:12 ! The Vostral FTP Server gestartet"}},
    };
    // The expected lines class the first address as LAN and the second as INTERNET, and the
    // internet one is selected.
    addresses = {"192.168.1.5", "10.0.0.7"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letter);
        app->InfoMemo.Clear();
        app->LanguageLetter = c.letter;
        app->AnonymousAllowed = true;
        app->IdleMinutes = 7;
        // With these four switches on, the block shows the enabled forms; the forbidden list is
        // logged as each extension with a leading star and a trailing semicolon, so ".mp3" becomes
        // "*.mp3;".
        app->Options.cb4 = app->Options.cb5 = app->Options.cb6 = app->Options.cb20 = true;
        app->Options.ListBox1 = {".mp3", ".exe"};
        app->StartServer();
        ASSERT_TRUE(app->FtpServer1().IsListening());
        std::vector<std::string> expected;
        for (std::string line : c.lines) {
            // Each placeholder occurs at most once per line, so one find and replace per token is
            // enough; 6 is the length of both "%PORT%" and "%HOME%".
            if (auto at = line.find("%PORT%"); at != std::string::npos) line.replace(at, 6, Port());
            if (auto at = line.find("%HOME%"); at != std::string::npos) line.replace(at, 6, home.Path());
            expected.push_back(line);
        }
        EXPECT_EQ(LogLines(), expected);
        EXPECT_EQ(frontEnd.statuses.back(), true);
        // The start time holds only the time of day of the fixed clock, with a prefix per
        // language.
        EXPECT_EQ(frontEnd.startTime, std::string(c.letter == 'E' ? "Starttime: " : "Startzeit: ") + "10:11:12");

        app->StopServer();
        EXPECT_FALSE(app->FtpServer1().IsListening());
        EXPECT_EQ(LogLines().back(), std::string("08.12.2026/10:11:12 ! Vostral FTP Server ") +
                                         (c.letter == 'E' ? "stopped" : "gestoppt"));
        EXPECT_EQ(frontEnd.statuses.back(), false);
    }
}

// With no options set, every switch is logged in its disabled form and the forbidden-list line
// ends right after the colon and space.
TEST_F(LifecycleTest, SwitchesOffAndEmptyForbiddenList) {
    app->LanguageLetter = 'E';
    app->StartServer();
    for (const char* line :
         {"Anonymous login disabled", "Logfile disabled", "Idletime disabled", "Show multidirectorys disabled",
          "Virtual textfile disabled", "The following filetypes are not allowed: "})
        EXPECT_TRUE(Logged(line)) << line;
}

// Each case rewrites or removes avm.txt before starting; its first line overrides the detected
// address unless it is empty, "localhost" or unusable, as the junk and endless-line cases expect.
TEST_F(LifecycleTest, SelectedAddressAndOverrideFile) {
    using namespace std::string_literals;
    struct Case {
        const char* name;
        std::vector<std::string> addresses;
        std::optional<std::string> avm;  // none: no file
        std::string selected;
    };
    // Without an override the first internet address is selected, otherwise the last address; with
    // no address at all a placeholder of question marks is logged.
    const std::vector<Case> cases = {
        {"first internet address wins", {"192.168.1.5", "10.0.0.7", "84.1.1.1"}, {}, "10.0.0.7"},
        {"only LAN: the last", {"127.0.0.1", "192.168.1.5"}, {}, "192.168.1.5"},
        {"0.0 counts as LAN", {"10.0.0.7", "0.0.0.0"}, {}, "10.0.0.7"},
        {"short address", {"12"}, {}, "12"},
        {"no address", {}, {}, "???.???.???.???"},
        {"override", {"10.0.0.7"}, "84.12.3.4\r\nsecond line\r\n", "84.12.3.4"},
        {"override with LF", {"10.0.0.7"}, "84.12.3.5\n", "84.12.3.5"},
        {"localhost ignored", {"10.0.0.7"}, "localhost\r\n", "10.0.0.7"},
        {"empty file", {"10.0.0.7"}, "", "10.0.0.7"},
        {"empty first line", {"10.0.0.7"}, "\r\n84.12.3.4\r\n", "10.0.0.7"},
        {"binary junk", {"10.0.0.7"}, "\x01\xff.\x02.\x7f.\x00 junk"s, "10.0.0.7"},
        {"endless line", {"10.0.0.7"}, std::string(100000, '.'), "10.0.0.7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        addresses = c.addresses;
        if (c.avm)
            WriteFile("avm.txt", *c.avm);
        else
            unlink((home.Path() + "/avm.txt").c_str());
        // Clearing the memo keeps LineStartingWith from finding the line of an earlier case.
        app->InfoMemo.Clear();
        app->LanguageLetter = 'E';
        app->StartServer();
        EXPECT_EQ(LineStartingWith("Selected IP: "), "Selected IP: " + c.selected);
        // Stopping releases the listener so the next case can start again on the same application.
        app->StopServer();
    }
}

// An exception from the address query must not abort the start: the listener still opens, the
// placeholder address is logged and the block still ends with the started line.
TEST_F(LifecycleTest, AddressListFailureStillWritesTheBlock) {
    app->LocalAddresses = []() -> std::vector<std::string> {
        throw std::runtime_error("Winsock Get Host Name failed");
    };
    app->LanguageLetter = 'E';
    app->StartServer();
    EXPECT_TRUE(app->FtpServer1().IsListening());
    EXPECT_EQ(LineStartingWith("Selected IP: "), "Selected IP: ???.???.???.???");
    EXPECT_EQ(LogLines().back(), "08.12.2026/10:11:12 ! The Vostral FTP Server started");
}

TEST_F(LifecycleTest, ListenerUsesTheStoredPortUnlessTheRunNamesOne) {
    // A free port to store: taken from the system, then released.
    int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Binding port 0 on loopback lets the system pick a free port; getsockname reads it back, and
    // the socket is closed so the application can bind that port.
    ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&sin), sizeof sin), 0);
    socklen_t len = sizeof sin;
    getsockname(probe, reinterpret_cast<sockaddr*>(&sin), &len);
    close(probe);
    const std::string stored = std::to_string(ntohs(sin.sin_port));
    // Only the Port key of the Data section is written; all other settings take their defaults.
    WriteFile("vftp.ini", "[Data]\nPort=" + stored + "\n");

    // With an empty override the application reads the port from vftp.ini.
    Restart({}, "");
    StartUp();
    ASSERT_TRUE(app->FtpServer1().IsListening());
    EXPECT_EQ(Port(), stored);
    EXPECT_EQ(app->PortText, stored);
    // Closing writes the settings back, which the second half inspects.
    app->FormClose();

    // --port names the port for this run only; the stored one is written back unchanged.
    Restart({}, "0");
    StartUp();
    ASSERT_TRUE(app->FtpServer1().IsListening());
    EXPECT_NE(Port(), stored);
    app->FormClose();
    std::string ini;
    // Reading up to a NUL delimiter takes the whole text file in one call.
    std::getline(std::ifstream(home.Path() + "/vftp.ini"), ini, '\0');
    EXPECT_NE(ini.find("Port=" + stored), std::string::npos) << ini;
}

// A socket already listening on a system-chosen port makes the application's listen fail on that
// port, in either language.
TEST_F(LifecycleTest, ListenFailureIsLoggedAndStaysRed) {
    int taken = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(taken, 0);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    // Bound to every local address, so the port is busy whichever address the application binds.
    sin.sin_addr.s_addr = htonl(INADDR_ANY);
    ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&sin), sizeof sin), 0);
    ASSERT_EQ(listen(taken, 1), 0);
    socklen_t len = sizeof sin;
    getsockname(taken, reinterpret_cast<sockaddr*>(&sin), &len);
    const std::string port = std::to_string(ntohs(sin.sin_port));

    for (char letter : {'E', 'G'}) {
        // A fresh application per language, each pointed at the busy port by the override.
        Restart({}, port);
        app->LanguageLetter = letter;
        app->StartServer();
        EXPECT_FALSE(app->FtpServer1().IsListening());
        EXPECT_EQ(frontEnd.statuses.back(), false);
        ASSERT_FALSE(LogLines().empty());
        const std::string head = letter == 'E'
                                     ? "08.12.2026/10:11:12 ! The server cannot listen on port " + port + ": "
                                     : "08.12.2026/10:11:12 ! Der Server kann nicht auf Port " + port + " lauschen: ";
        // Only the prefix is compared; the rest of the line carries the system's error text.
        EXPECT_EQ(LogLines().back().rfind(head, 0), 0u) << LogLines().back();
        EXPECT_FALSE(Logged("08.12.2026/10:11:12 ! The Vostral FTP Server started"));
    }
    // The blocking socket is closed only after both languages have been tried.
    close(taken);
}

TEST_F(LifecycleTest, StartUpStartsServerAndServerstopStopsItAtAnyPosition) {
    // The stop switch sits between unrelated parameters to show its position does not matter; the
    // server starts during start-up in the default German and is stopped right after.
    Restart({"/x", "/serverStop", "/y"});
    StartUp();
    EXPECT_FALSE(app->FtpServer1().IsListening());
    EXPECT_TRUE(Logged("08.12.2026/10:11:12 ! The Vostral FTP Server gestartet"));
    EXPECT_EQ(LogLines().back(), "08.12.2026/10:11:12 ! Vostral FTP Server gestoppt");

    Restart({});
    StartUp();
    EXPECT_TRUE(app->FtpServer1().IsListening());
    // A normal start ends with the German zero-client label, which is also what startupDone waits
    // for.
    EXPECT_EQ(frontEnd.countLabel, "Kein User im System");
}

// Only a first parameter of "/e", in either case, switches to English; "/E" in second place leaves
// the default German.
TEST_F(LifecycleTest, SlashEOnlyAsFirstParameter) {
    Restart({"/e"});
    app->FormCreate();
    EXPECT_EQ(app->LanguageLetter, 'E');
    Restart({"/x", "/E"});
    app->FormCreate();
    EXPECT_EQ(app->LanguageLetter, 'G');
}

// With no init.spk the first start asks for a language; an unconfirmed answer is discarded and
// nothing is written, so the next start asks again.
TEST_F(LifecycleTest, LanguageQuestionOfAFirstStart) {
    frontEnd.answerLanguage = 'E';
    frontEnd.confirmLanguage = false;
    StartUp();
    EXPECT_EQ(frontEnd.languageQuestions, 1);
    EXPECT_EQ(app->LanguageLetter, 'G');
    EXPECT_FALSE(Exists("init.spk"));
    app->FormClose();

    Restart({});
    frontEnd.confirmLanguage = true;
    StartUp();
    EXPECT_EQ(frontEnd.languageQuestions, 2);
    EXPECT_EQ(app->LanguageLetter, 'E');
    EXPECT_EQ(frontEnd.appliedLanguages.back(), 'E');
    // init.spk is written only after a confirmed choice.
    EXPECT_TRUE(Exists("init.spk"));
    EXPECT_TRUE(Logged("08.12.2026/10:11:12 ! The Vostral FTP Server started"));
}

TEST_F(LifecycleTest, StoredLanguageWithInitSpk) {
    // Only the presence of init.spk matters here; with it no question is asked, and RadioButton2
    // checked selects English.
    WriteFile("init.spk", "x");
    WriteFile("vftp.ini", "[language]\nRadioButton1_Checked=False\nRadioButton2_Checked=True\n");
    StartUp();
    EXPECT_EQ(frontEnd.languageQuestions, 0);
    EXPECT_EQ(app->LanguageLetter, 'E');
    EXPECT_TRUE(Logged("08.12.2026/10:11:12 ! The Vostral FTP Server started"));

    // "/E" shows English first; the stored German choice wins for the start block.
    WriteFile("vftp.ini", "[language]\nRadioButton1_Checked=True\nRadioButton2_Checked=False\n");
    app->FormClose();
    Restart({"/E"});
    frontEnd.appliedLanguages.clear();
    StartUp();
    // The "/E" parameter reaches the front end first, before the stored German choice replaces it
    // for the log.
    EXPECT_EQ(frontEnd.appliedLanguages.front(), 'E');
    EXPECT_EQ(app->LanguageLetter, 'G');
    EXPECT_TRUE(Logged("08.12.2026/10:11:12 ! The Vostral FTP Server gestartet"));
}

TEST_F(LifecycleTest, StoredMaximumAndIdleMinutesApplyFromStartUp) {
    WriteFile("init.spk", "x");
    WriteFile("vftp.ini", "[Optionen]\nEdit1_Text=7\nEdit2_Text=25\nCheckBox1_Checked=True\n");
    app->FormCreate();
    app->FormShow();
    // The maximum is applied during FormCreate and FormShow already, while the idle limit and the
    // anonymous switch take effect only after the posted start-up runs.
    EXPECT_EQ(app->FtpServer1().MaxClients, 7);  // already before the options dialog's start-up load
    // No close request is expected here, so the loop waits on the count label alone.
    for (int i = 0; i < 10 && frontEnd.countLabel.empty(); ++i) loop.ProcessEvents(0);
    EXPECT_EQ(app->IdleMinutes, 25);
    EXPECT_TRUE(app->AnonymousAllowed);

    // Not integers: the maximum stays, the idle limit is 10.
    app->FormClose();
    WriteFile("vftp.ini", "[Optionen]\nEdit1_Text=7x\nEdit2_Text=5m\n");
    Restart({});
    // A value set before start-up shows that an unreadable maximum keeps the current value instead
    // of resetting it.
    app->FtpServer1().MaxClients = 3;
    StartUp();
    EXPECT_EQ(app->FtpServer1().MaxClients, 3);
    EXPECT_EQ(app->IdleMinutes, 10);
}

TEST_F(LifecycleTest, ApplyOptionsAfterTheDialogsOk) {
    // Unlike start-up, the dialog path coerces its values: "5m" becomes 59 and is written back to
    // the field, and a non-numeric maximum becomes 0.
    app->Options.Edit1 = "12";
    app->Options.Edit2 = "5m";
    app->ApplyOptions();
    EXPECT_EQ(app->FtpServer1().MaxClients, 12);
    EXPECT_EQ(app->IdleMinutes, 59);
    EXPECT_EQ(app->Options.Edit2, "59");
    app->Options.Edit1 = "many";
    app->ApplyOptions();
    EXPECT_EQ(app->FtpServer1().MaxClients, 0);
}

// Worked cases: width 200 is raised to 310 while left -50 becomes 0; left 900 with width 400 moves
// to 624, ending at 1024; top 700 with height 300 moves to 468, ending at 768; heights 250 and 251
// pass unchanged; an empty section gives 650 by 361 at the origin.
TEST_F(LifecycleTest, StoredGeometryIsClamped) {
    struct Case {
        const char* window;
        TWindowSettings expected;  // Top, Left, Width, Height
    };
    const std::vector<Case> cases = {
        {"Left=-50\nWidth=200\nTop=10\nHeight=300\n", {10, 0, 310, 300, 0}},
        {"Left=900\nWidth=400\nTop=10\nHeight=300\n", {10, 624, 400, 300, 0}},
        {"Left=0\nWidth=400\nTop=0\nHeight=250\n", {0, 0, 400, 250, 0}},
        {"Left=0\nWidth=400\nTop=0\nHeight=251\n", {0, 0, 400, 251, 0}},
        {"Top=700\nHeight=300\n", {468, 0, 650, 300, 0}},
        {"", {0, 0, 650, 361, 0}},  // a first start: left edge, design size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        WriteFile("vftp.ini", std::string("[Window]\n") + c.window);
        Restart({});
        // FormShow alone is enough for the stored window section to be read and clamped into
        // Saved.
        app->FormShow();
        EXPECT_EQ(app->Saved.Top, c.expected.Top);
        EXPECT_EQ(app->Saved.Left, c.expected.Left);
        EXPECT_EQ(app->Saved.Width, c.expected.Width);
        EXPECT_EQ(app->Saved.Height, c.expected.Height);
    }
}

TEST_F(LifecycleTest, SecondInstanceInTheSameHomeIsRefusedAndWritesNothing) {
    // Holding the instance lock of the home folder makes the application find another server
    // already running there.
    TInstanceLock running(home.Path());
    ASSERT_TRUE(running.Acquire());
    // The running server's user file, unreadable to this process for the moment, is left where it is.
    WriteFile("VFTPUSERS10.USR", std::string(1000, 'x'));
    // The refused start asks to close once, logs the shutdown line, asks no language question and
    // never listens.
    StartUp();
    EXPECT_EQ(frontEnd.closeRequests, 1);
    EXPECT_TRUE(Exists("VFTPUSERS10.USR"));
    EXPECT_EQ(std::filesystem::file_size(home.Path() + "/VFTPUSERS10.USR"), 1000u);
    EXPECT_EQ(frontEnd.languageQuestions, 0);
    EXPECT_TRUE(Logged("Server already running. Shutdown."));
    EXPECT_FALSE(app->FtpServer1().IsListening());
    // A user changed after the refusal must still not be saved: the file keeps its 1000 bytes
    // through FormClose, and no window section reaches vftp.ini.
    SetUser(0, "joe", "pw", home.Local() + "pub\\");
    app->FormClose();
    EXPECT_EQ(std::filesystem::file_size(home.Path() + "/VFTPUSERS10.USR"), 1000u);
    std::string ini;
    std::getline(std::ifstream(home.Path() + "/vftp.ini"), ini, '\0');
    EXPECT_EQ(ini.find("[Window]"), std::string::npos) << ini;
}

// Close stops the server once, releases the protect server and saves the users; a second close
// adds no stop line.
TEST_F(LifecycleTest, CloseSavesTheUserFileAndStopsOnce) {
    StartUp();
    ASSERT_TRUE(app->FtpServer1().IsListening());
    ASSERT_NE(app->ProtectServer(), nullptr);
    SetUser(0, "joe", "pw", home.Local());
    app->FormClose();
    EXPECT_FALSE(app->FtpServer1().IsListening());
    EXPECT_EQ(app->ProtectServer(), nullptr);
    EXPECT_EQ(std::count(LogLines().begin(), LogLines().end(), "08.12.2026/10:11:12 ! Vostral FTP Server gestoppt"), 1);
    app->FormClose();  // a second close does nothing
    EXPECT_EQ(std::count(LogLines().begin(), LogLines().end(), "08.12.2026/10:11:12 ! Vostral FTP Server gestoppt"), 1);

    Restart({});
    // A fresh application over the same home folder finds the user saved by the close.
    EXPECT_TRUE(app->Users().LoadUserFile().ok);
    EXPECT_EQ(app->Users().UserTable()[0].UserName, "joe");
}

TEST_F(LifecycleTest, UnreadableUserFileIsReportedWithItsCopy) {
    // 1000 bytes of 'x' are not a readable user file; the error line names the file and the name
    // of the kept copy.
    WriteFile("VFTPUSERS10.USR", std::string(1000, 'x'));
    app->LanguageLetter = 'E';
    app->FormShow();
    const std::string line = LineStartingWith("08.12.2026/10:11:12 ! The user file could not be read: ");
    EXPECT_NE(line.find("VFTPUSERS10.USR"), std::string::npos) << line;
    EXPECT_NE(line.find("It was kept as "), std::string::npos) << line;
}

// Client count texts in English and German for zero and one client; the tray hint carries the
// count in parentheses.
TEST_F(LifecycleTest, ClientCountTexts) {
    app->LanguageLetter = 'E';
    app->UpdateClientCount();
    EXPECT_EQ(frontEnd.countLabel, "No users in system");
    EXPECT_EQ(frontEnd.trayHint, "The Vostral FTP Server (0)");

    app->StartServer();
    int client = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_port = htons(static_cast<uint16_t>(std::stoi(Port())));
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&sin), sizeof sin), 0);
    // Up to 100 rounds of 20 ms each give the server time to accept and register the connection.
    for (int i = 0; i < 100 && app->FtpServer1().ClientCount() == 0; ++i) loop.ProcessEvents(20);
    ASSERT_EQ(app->FtpServer1().ClientCount(), 1);
    app->UpdateClientCount();
    EXPECT_EQ(frontEnd.countLabel, "1 user(s)");
    EXPECT_EQ(frontEnd.trayHint, "The Vostral FTP Server (1)");
    app->LanguageLetter = 'G';
    app->UpdateClientCount();
    EXPECT_EQ(frontEnd.countLabel, "1 User");
    app->LanguageLetter = 'G';
    close(client);
}

TEST_F(LifecycleTest, OperatorCommands) {
    app->StartServer();
    // Each double click toggles the listener: the first stops the started server, the second
    // starts it again.
    app->ImagesDblClick();
    EXPECT_FALSE(app->FtpServer1().IsListening());
    app->ImagesDblClick();
    EXPECT_TRUE(app->FtpServer1().IsListening());

    app->LanguageLetter = 'E';
    app->LschealleUser1Click();
    EXPECT_EQ(LogLines().back(), "All users will be disconnected");
    // Clearing the display empties the memo that LogLines reads.
    app->Cleardisplay1Click();
    EXPECT_TRUE(LogLines().empty());

    // Choosing the language from the menu marks English in the options but does not create
    // init.spk.
    app->SetLanguage('E');
    EXPECT_EQ(app->LanguageLetter, 'E');
    EXPECT_EQ(frontEnd.appliedLanguages.back(), 'E');
    EXPECT_TRUE(app->Options.RadioButton2);
    EXPECT_FALSE(Exists("init.spk"));
}

}  // namespace
}  // namespace vftp::test
