// Login, navigation and session commands over loopback, with their exact reply texts.
#include <string>
#include <vector>

#include "engine_fixture.h"

namespace vftp::test {
namespace {

class SessionCommands : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The hook runs once per connection, before any login. The login test expects
        // CurrentDirectory to equal this home after PASS.
        server->OnClientConnect = [](TFtpServer&, TFtpCtrlSocket& client, int) {
            client.HomeDirectory = "C:\\virtual\\pub\\";
        };
    }
};

TEST_F(SessionCommands, CommandsBeforeLoginAreRefused) {
    auto c = ConnectGreeted();
    // Each known command here needs a login and must get the 530 reply. The unknown XYZ gets 500
    // instead, so an unknown command is reported ahead of the missing login.
    for (const char* cmd : {"PWD", "XPWD", "CWD x", "CDUP", "TYPE I", "MODE S", "SYST", "FEAT", "XYZ"}) {
        SCOPED_TRACE(cmd);
        std::string expected = std::string(cmd) == "XYZ" ? "500 'XYZ': command not understood.\r\n"
                                                         : "530 Please login with USER and PASS.\r\n";
        EXPECT_EQ(Command(*c, cmd), expected);
    }
    // These need no login.
    EXPECT_EQ(Command(*c, "NOOP"), "200 Ok. Parameter was ''.\r\n");
    EXPECT_EQ(Command(*c, "STRU F"), "200 Ok. STRU parameter 'F' ignored.\r\n");
    // STRU is recorded as the current command even though no one is logged in. Clients(0) is the
    // only client of this fixture.
    EXPECT_EQ(server->Clients(0)->CurrentCommand, ftpcSTRU);
    // PASS while the session waits for a user name is refused with 503 and never reaches
    // authentication.
    EXPECT_EQ(Command(*c, "PASS x"), "503 Login with USER first.\r\n");
}

TEST_F(SessionCommands, LoginStateMachine) {
    std::vector<std::pair<std::string, std::string>> attempts;
    bool accept = false;
    // The hook records each user and password pair it sees. ok takes the value of accept, so the
    // outcome can be switched between attempts.
    server->OnAuthenticate = [&](TFtpServer&, TFtpCtrlSocket&, const std::string& u, const std::string& p, bool& ok) {
        attempts.emplace_back(u, p);
        ok = accept;
    };
    auto c = ConnectGreeted();
    TFtpCtrlSocket& s = *server->Clients(0);
    EXPECT_EQ(s.FtpState, TFtpCtrlState::ftpcWaitingUserCode);

    // USER with no argument is still accepted. The name is empty, so the reply reads "for ." and
    // the state moves on to waiting for the password.
    EXPECT_EQ(Command(*c, "USER"), "331 Password required for .\r\n");
    EXPECT_EQ(s.FtpState, TFtpCtrlState::ftpcWaitingPassword);
    // The padded argument reaches the hook trimmed to "pw", as the attempts check shows. A refused
    // login sends the state back to waiting for USER.
    EXPECT_EQ(Command(*c, "PASS  pw "), "530 Login incorrect.\r\n");
    EXPECT_EQ(s.FtpState, TFtpCtrlState::ftpcWaitingUserCode);
    // After the failure this PASS is refused before the hook, so attempts keeps its single entry.
    EXPECT_EQ(Command(*c, "PASS pw"), "503 Login with USER first.\r\n");
    ASSERT_EQ(attempts.size(), 1u);
    EXPECT_EQ(attempts[0], std::make_pair(std::string(""), std::string("pw")));

    accept = true;
    // User names are trimmed the same way: "USER  joe " yields joe.
    EXPECT_EQ(Command(*c, "USER  joe "), "331 Password required for joe.\r\n");
    EXPECT_EQ(Command(*c, "PASS pw"), "230 User joe logged in.\r\n");
    EXPECT_EQ(s.FtpState, TFtpCtrlState::ftpcReady);
    // A successful login starts at the home set on connect, and PassWord keeps the accepted
    // password.
    EXPECT_EQ(s.CurrentDirectory, "C:\\virtual\\pub\\");
    EXPECT_EQ(s.PassWord, "pw");
    // Once logged in, another PASS is refused the same way as one that follows no USER.
    EXPECT_EQ(Command(*c, "PASS pw"), "503 Login with USER first.\r\n");

    // USER again logs the session out until the next PASS.
    EXPECT_EQ(Command(*c, "USER ann"), "331 Password required for ann.\r\n");
    EXPECT_EQ(Command(*c, "PWD"), "530 Please login with USER and PASS.\r\n");
    EXPECT_EQ(Command(*c, "PASS pw"), "230 User ann logged in.\r\n");
    EXPECT_EQ(Command(*c, "PWD"), "257 \"/C:/virtual/pub/\" is current directory.\r\n");
}

TEST_F(SessionCommands, AuthenticateMayRenameTheUser) {
    // The hook leaves ok as it came in and only rewrites UserName. The 230 reply still follows,
    // and it names the user the hook wrote, not ftp.
    server->OnAuthenticate = [](TFtpServer&, TFtpCtrlSocket& client, const std::string&, const std::string&, bool&) {
        client.UserName = "anonymous";
    };
    auto c = ConnectGreeted();
    Command(*c, "USER ftp");
    EXPECT_EQ(Command(*c, "PASS me@example"), "230 User anonymous logged in.\r\n");
}

TEST_F(SessionCommands, UncHomeDirectoryIsRefusedButLoginStands) {
    server->OnAuthenticate = [](TFtpServer&, TFtpCtrlSocket& client, const std::string&, const std::string&, bool&) {
        // A UNC home set during authentication draws 501. The session is still logged in, and PWD
        // answers /C:/TEMP/ rather than the UNC path.
        client.HomeDirectory = "\\\\server\\share\\";
    };
    auto c = ConnectGreeted();
    Command(*c, "USER joe");
    EXPECT_EQ(Command(*c, "PASS x"), "501 Cannot accept UNC path\r\n");
    EXPECT_EQ(Command(*c, "PWD"), "257 \"/C:/TEMP/\" is current directory.\r\n");
}

// The cases run in order, and each starts from the directory the previous one left, so reordering
// them changes the expected replies.
TEST_F(SessionCommands, ChangeDirectoryForms) {
    auto c = ConnectGreeted();
    Login(*c);
    struct Case {
        std::string command, reply, pwd;
    };
    // The CWD reply quotes the directory without the leading slash that PWD adds.
    const std::string ok = "250 CWD command successful. \"";
    const std::string tail = "\" is current directory.\r\n";
    // Traced: "/other" stays on the current drive C:. "D:\data" switches drive. "C:" goes to the
    // drive root, and "virtual/pub" is then taken relative to C:/. "a/.." is kept literally, not
    // resolved. Drive-relative, dot-prefixed, UNC and malformed paths are refused and leave
    // /C:/virtual/pub/ in place. "." and a bare CWD keep the current directory.
    const std::vector<Case> cases = {
        {"CWD sub", ok + "C:/virtual/pub/sub/" + tail, "/C:/virtual/pub/sub/"},
        {"CDUP", ok + "C:/virtual/pub/" + tail, "/C:/virtual/pub/"},
        {"CWD /other", ok + "C:/other/" + tail, "/C:/other/"},
        {"CWD /C:/virtual/pub", ok + "C:/virtual/pub/" + tail, "/C:/virtual/pub/"},
        {"CWD ..", ok + "C:/virtual/" + tail, "/C:/virtual/"},
        {"CWD D:\\data", ok + "D:/data/" + tail, "/D:/data/"},
        {"CWD C:", ok + "C:/" + tail, "/C:/"},
        {"CDUP", ok + "C:/" + tail, "/C:/"},
        {"CWD virtual/pub", ok + "C:/virtual/pub/" + tail, "/C:/virtual/pub/"},
        {"CWD a/..", ok + "C:/virtual/pub/a/../" + tail, "/C:/virtual/pub/a/../"},
        {"CWD /virtual/pub", ok + "C:/virtual/pub/" + tail, "/C:/virtual/pub/"},
        {"CWD D:data", "501 CWD failed. Cannot accept path not relative to current directory\r\n", "/C:/virtual/pub/"},
        {"CWD ./x", "501 CWD failed. Cannot accept relative path using dot notation\r\n", "/C:/virtual/pub/"},
        {"CWD ../x", "501 CWD failed. Cannot accept relative path using dot notation\r\n", "/C:/virtual/pub/"},
        {"CWD //server/share", "501 CWD failed. Cannot accept UNC path\r\n", "/C:/virtual/pub/"},
        {"CWD x:y:z", "501 CWD failed. Invalid directory name syntax\r\n", "/C:/virtual/pub/"},
        {"CWD .", ok + "C:/virtual/pub/" + tail, "/C:/virtual/pub/"},
        {"CWD", ok + "C:/virtual/pub/" + tail, "/C:/virtual/pub/"},
    };
    // After each command PWD confirms the stored directory, including the unchanged one after a
    // refusal.
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.command);
        EXPECT_EQ(Command(*c, tc.command), tc.reply);
        EXPECT_EQ(Command(*c, "PWD"), "257 \"" + tc.pwd + tail);
    }
    // XPWD answers exactly as PWD does.
    EXPECT_EQ(Command(*c, "XPWD"), "257 \"/C:/virtual/pub/\" is current directory.\r\n");
}

TEST_F(SessionCommands, ChangeDirectoryHookRefusesAndSeesTheNewDirectory) {
    std::vector<std::string> asked;
    // The hook sees each candidate in backslash form with a trailing backslash, before it is
    // stored. Setting allowed false keeps the old directory.
    server->OnChangeDirectory = [&](TFtpServer&, TFtpCtrlSocket&, const std::string& dir, bool& allowed) {
        asked.push_back(dir);
        allowed = dir.rfind("C:\\virtual\\", 0) == 0;
    };
    auto c = ConnectGreeted();
    Login(*c);
    EXPECT_EQ(Command(*c, "CWD sub"), "250 CWD command successful. \"C:/virtual/pub/sub/\" is current directory.\r\n");
    EXPECT_EQ(Command(*c, "CWD /etc"), "501 CWD failed. No permission\r\n");
    EXPECT_EQ(Command(*c, "CDUP"), "250 CWD command successful. \"C:/virtual/pub/\" is current directory.\r\n");
    EXPECT_EQ(Command(*c, "CDUP"), "250 CWD command successful. \"C:/virtual/\" is current directory.\r\n");
    EXPECT_EQ(Command(*c, "CDUP"), "501 CWD failed. No permission\r\n");
    EXPECT_EQ(Command(*c, "PWD"), "257 \"/C:/virtual/\" is current directory.\r\n");
    // Refused candidates are listed too: one entry per CWD or CDUP, in call order.
    EXPECT_EQ(asked, (std::vector<std::string>{"C:\\virtual\\pub\\sub\\", "C:\\etc\\", "C:\\virtual\\pub\\",
                                               "C:\\virtual\\", "C:\\"}));
}

TEST_F(SessionCommands, CdupHomeOptionKeepsTheUserBelowHome) {
    // With ftpsCdupHome, CDUP from the home itself is refused. A CWD below the home spelled in
    // other letter case is still accepted, and its reply keeps the letters as typed.
    server->Options = ftpsCdupHome;
    auto c = ConnectGreeted();
    Login(*c);
    EXPECT_EQ(Command(*c, "CDUP"), "501 CWD failed. No permission\r\n");
    EXPECT_EQ(Command(*c, "CWD /C:/VIRTUAL/PUB/x"),
              "250 CWD command successful. \"C:/VIRTUAL/PUB/x/\" is current directory.\r\n");
}

TEST_F(SessionCommands, SessionCommandTexts) {
    auto c = ConnectGreeted();
    Login(*c);
    struct Case {
        std::string command, reply;
    };
    // TYPE echoes its argument as given, in any case. "L 8" is refused with 500, quoting the whole
    // line, and a bare TYPE is quoted with its trailing space. MODE accepts only an argument of
    // exactly S or s, so "S " with a trailing space gets 502. STRU ignores any parameter, and NOOP
    // echoes its full argument.
    const std::vector<Case> cases = {
        {"TYPE I", "200 Type set to I.\r\n"},
        {"TYPE a", "200 Type set to a.\r\n"},
        {"TYPE i", "200 Type set to i.\r\n"},
        {"TYPE A N", "200 Type set to A N.\r\n"},
        {"TYPE L 8", "500 'TYPE L 8': command not understood.\r\n"},
        {"TYPE", "500 'TYPE ': command not understood.\r\n"},
        {"MODE S", "200 MODE Ok\r\n"},
        {"MODE s", "200 MODE Ok\r\n"},
        {"MODE", "501 Missing argument for MODE\r\n"},
        {"MODE B", "502 MODE other than S not supported\r\n"},
        {"MODE S ", "502 MODE other than S not supported\r\n"},
        {"STRU R", "200 Ok. STRU parameter 'R' ignored.\r\n"},
        {"SYST", "215 UNIX Type: L8\r\n"},
        {"NOOP 12 3", "200 Ok. Parameter was '12 3'.\r\n"},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.command);
        EXPECT_EQ(Command(*c, tc.command), tc.reply);
    }
}

TEST_F(SessionCommands, FeatListsNineLines) {
    auto c = ConnectGreeted();
    Login(*c);
    // FEAT answers with nine lines: a 211- opening line, seven features each indented by one
    // space, and "211 END". ReadLine takes one line per call, so it runs nine times.
    c->Send("FEAT\r\n");
    std::string all;
    for (int i = 0; i < 9; ++i) all += ReadLine(*c);
    const std::string expected =
        "211-Extensions supported:\r\n SIZE\r\n REST STREAM\r\n MDTM\r\n MDTM YYYYMMDDHHMMSS[+-TZ] filename\r\n"
        " MLST size*;type*;perm*;create*;modify*;\r\n MFMT\r\n MD5\r\n211 END\r\n";
    EXPECT_EQ(all, expected);
    // Pins the total byte count of the reply, so any change in its text fails here as well.
    EXPECT_EQ(expected.size(), 147u + 9u);
}

TEST_F(SessionCommands, QuitSaysGoodbyeThenCloses) {
    int disconnects = 0;
    // The disconnect hook must fire exactly once, with QUIT still the current command.
    server->OnClientDisconnect = [&](TFtpServer&, TFtpCtrlSocket& client, int) {
        ++disconnects;
        EXPECT_EQ(client.CurrentCommand, ftpcQUIT);
    };
    auto c = ConnectGreeted();
    // The 221 reply arrives before the server closes the connection. The client list is then
    // empty.
    EXPECT_EQ(Command(*c, "QUIT"), "221 Goodbye.\r\n");
    EXPECT_TRUE(WaitClosed(*c));
    EXPECT_TRUE(PumpUntil([&] { return disconnects == 1; }));
    EXPECT_EQ(server->ClientCount(), 0);
}

TEST_F(SessionCommands, CountersAndTimesOfTheSession) {
    auto c = ConnectGreeted();
    TFtpCtrlSocket& s = *server->Clients(0);
    // SessionStart is set on connect, while LastCommandTime stays zero until the first command.
    // Each NOOP counts, even before login.
    EXPECT_GT(s.SessionStart, 0.0);
    EXPECT_EQ(s.LastCommandTime, 0.0);
    Command(*c, "NOOP");
    Command(*c, "NOOP");
    EXPECT_EQ(s.CommandsReceived, 2);
    EXPECT_GE(s.LastCommandTime, s.SessionStart);
    EXPECT_EQ(s.PeerAddress, "127.0.0.1");
}

}  // namespace
}  // namespace vftp::test
