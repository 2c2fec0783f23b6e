/*
 * Drives the application's admission and login policy against a live server and, for the
 * authentication hook, against sessions with no connection. Each case fixes the clock, changes the
 * option switches, the blocked list or the user table, then checks the reply on the wire, the
 * client count, the two user lists, the log lines and the failure table of the protection server.
 * Refusals happen on connect, before any greeting, and still end with the departure line for an
 * empty user name. The login cases also check which user record a session's counters are loaded
 * from, and which record they are written back to at disconnect.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/date_time.h"
#include "unit/app/live_app_fixture.h"

namespace vftp::test {
namespace {

// The only text a refused client receives before the server closes its connection.
const std::string kRefusal = "421 Connection not allowed.\r\n";
const std::string kGreeting = "220 Vostral FTP Server ready\r\n";

class AdmissionTest : public LiveAppTest {
protected:
    // The stamp is read once, after the clock is fixed, so every expected log line in a test can
    // start with the same text.
    void SetUp() override {
        LiveAppTest::SetUp();
        // A fixed clock makes every stamp of a log line predictable.
        SetClockForTesting([] { return EncodeDateTime(2024, 3, 5, 14, 7, 9, 0); });
        stamp = app->DateTimeStamp();
    }
    // Each failed login adds one entry for its address to the protection table, so the count of
    // matching entries is that address's number of failures.
    int Failures(const std::string& address) const {
        const auto& t = app->ProtectServer()->Table();
        return static_cast<int>(std::count(t.begin(), t.end(), address));
    }
    // Runs the authentication hook as PASS does.
    bool Authenticate(TFtpCtrlSocket& s, const std::string& name, const std::string& password) {
        s.UserName = name;
        bool ok = true;
        app->FtpServer1Authenticate(app->FtpServer1(), s, name, password, ok);
        return ok;
    }
    // Connects and expects the refusal and the close, with no greeting before or after.
    void ExpectRefused() {
        auto c = Connect();
        ASSERT_TRUE(WaitClosed(*c));
        EXPECT_EQ(c->Received(), kRefusal);
    }
    // The active users, then a "|" marker, then the main user list, so one comparison covers both
    // lists; with both empty the result is just {"|"}.
    std::vector<std::string> Lists() const {
        std::vector<std::string> both = app->ActiveUsers.Lines();
        both.push_back("|");
        for (const std::string& s : app->UserList.Lines()) both.push_back(s);
        return both;
    }
    // A refused client never logged in, so its departure line carries an empty user name.
    std::string Disconnected(const std::string& user, const std::string& address = "127.0.0.1") const {
        return stamp + " ! User: " + user + " IP: " + address + " getrennt";
    }
    std::string stamp;
};

// ---- Admission ----

struct BlockedCase {
    // The blocked list given to ListBox2, and whether a connection from the loopback address is
    // expected to be refused.
    std::vector<std::string> items;
    bool refused;
};

class BlockedListTest : public AdmissionTest, public ::testing::WithParamInterface<BlockedCase> {};

// A refused connection is removed from the server and leaves two log lines, the blocked address
// line and the departure line; an admitted one leaves only the connect line.
TEST_P(BlockedListTest, OnlyAWholeExactItemRefuses) {
    app->Options.ListBox2 = GetParam().items;
    if (GetParam().refused) {
        ExpectRefused();
        ASSERT_TRUE(WaitClients(0));
        EXPECT_EQ(LogLines(),
                  (std::vector<std::string>{"!!!Gesperrte IP!!!: IP 127.0.0.1 abgewiesen!!!", Disconnected("")}));
    } else {
        auto c = ConnectAdmitted();
        EXPECT_EQ(LogLines(), std::vector<std::string>{stamp + " ! 127.0.0.1 verbunden"});
    }
}

// Only the first case refuses, since it holds the exact address among other items. A wildcard, a
// leading or trailing space, a longer address that starts with the same digits, and an empty list
// all admit.
INSTANTIATE_TEST_SUITE_P(Items, BlockedListTest,
                         ::testing::Values(BlockedCase{{"10.1.1.1", "127.0.0.1"}, true},
                                           BlockedCase{{"127.0.0.*"}, false}, BlockedCase{{"127.0.0.1 "}, false},
                                           BlockedCase{{" 127.0.0.1"}, false}, BlockedCase{{"127.0.0.10"}, false},
                                           BlockedCase{{}, false}));

// Before any login the session's home is the virtual root, and the admitted address is added to
// both lists. The close then clears both lists and sets the label back to no users.
TEST_F(AdmissionTest, AdmittedClientIsListedAndStartsInTheVirtualRoot) {
    auto c = ConnectAdmitted();
    ASSERT_EQ(app->FtpServer1().ClientCount(), 1);
    EXPECT_EQ(Client(0).HomeDirectory, "C:\\virtual");
    EXPECT_EQ(Lists(), (std::vector<std::string>{"127.0.0.1", "|", "127.0.0.1"}));
    EXPECT_EQ(frontEnd.countLabel, "1 User");

    c->Close();
    ASSERT_TRUE(WaitClients(0));
    EXPECT_EQ(Lists(), std::vector<std::string>{"|"});
    EXPECT_EQ(frontEnd.countLabel, "Kein User im System");
    EXPECT_EQ(LogLines(), (std::vector<std::string>{stamp + " ! 127.0.0.1 verbunden", Disconnected("")}));
}

// Three refusals in English, one after another: by the blocked list, by three recorded failures
// with cb1 on, and, after the table is reset, by a second connection while the first is still
// admitted. That is why the client count ends at 1, not 0.
TEST_F(AdmissionTest, EnglishAdmissionLines) {
    app->LanguageLetter = 'E';
    app->Options.ListBox2 = {"127.0.0.1"};
    ExpectRefused();
    ASSERT_TRUE(WaitClients(0));
    app->Options.ListBox2.clear();
    for (int i = 0; i < 3; ++i) app->ProtectServer()->AddFailure("127.0.0.1");
    app->Options.cb1 = true;
    ExpectRefused();
    ASSERT_TRUE(WaitClients(0));
    app->ProtectServer()->ResetTable();
    auto first = ConnectAdmitted();
    ExpectRefused();
    ASSERT_TRUE(WaitClients(1));
    EXPECT_EQ(LogLines(), (std::vector<std::string>{
                              "!!!Not allowed IP!!!: IP 127.0.0.1 rejected!!!",
                              stamp + " ! User:  IP: 127.0.0.1 disconnected",
                              "!!!Brute Force Protection!!!: IP 127.0.0.1 rejected!!!",
                              stamp + " ! User:  IP: 127.0.0.1 disconnected",
                              stamp + " ! 127.0.0.1 connected",
                              "User already logged in IP 127.0.0.1 rejected!!!",
                              stamp + " ! User:  IP: 127.0.0.1 disconnected",
                          }));
}

// Each attempt fails because no user record exists, and each adds one failure, so the count
// reaches 3. With cb1 off the address is still admitted, which shows that the count alone refuses
// nothing.
TEST_F(AdmissionTest, BruteForceVerdictRefusesOnlyWhileTheSwitchIsOn) {
    // Failed logins with different names from one address add up, whatever the switch says.
    auto s = Session("127.0.0.1");
    for (const char* name : {"joe", "ann", "bob"}) EXPECT_FALSE(Authenticate(*s, name, "x"));
    EXPECT_EQ(Failures("127.0.0.1"), 3);

    app->Options.cb1 = false;
    {
        auto c = ConnectAdmitted();
        c->Close();
        ASSERT_TRUE(WaitClients(0));
    }
    app->Options.cb1 = true;
    // Clears the log, so that only the refusal lines are compared.
    app->InfoMemo.Clear();
    ExpectRefused();
    ASSERT_TRUE(WaitClients(0));
    EXPECT_EQ(LogLines(),
              (std::vector<std::string>{"!!!Brute Force Protection!!!: IP 127.0.0.1 abgewiesen!!!", Disconnected("")}));

    // The options dialog's reset frees the address at once.
    app->ProtectServer()->ResetTable();
    auto c = ConnectAdmitted();
}

TEST_F(AdmissionTest, DoubleLoginIsRefusedAndItsListEntriesGoAtItsClose) {
    std::vector<std::string> changes;
    // Returns a subscriber for one list that records each change as the list name, then " + " or "
    // - ", then the line.
    auto record = [&](const char* list) {
        return [&changes, list](const TLineListChange& c) {
            changes.push_back(std::string(list) + (c.kind == TLineListChange::Added ? " + " : " - ") + c.text);
        };
    };
    app->ActiveUsers.Subscribe(record("active"));
    app->UserList.Subscribe(record("main"));
    // cb3 is left as the fixture set it; this case shows that the second connection from the same
    // address is refused as a double login.
    auto first = ConnectAdmitted();
    auto second = Connect();
    ASSERT_TRUE(WaitClosed(*second));
    EXPECT_EQ(second->Received(), kRefusal);
    ASSERT_TRUE(WaitClients(1));
    // Refused but listed, until its close removes one entry from each list.
    EXPECT_EQ(changes, (std::vector<std::string>{"active + 127.0.0.1", "main + 127.0.0.1", "active + 127.0.0.1",
                                                 "main + 127.0.0.1", "active - 127.0.0.1", "main - 127.0.0.1"}));
    EXPECT_EQ(Lists(), (std::vector<std::string>{"127.0.0.1", "|", "127.0.0.1"}));
    EXPECT_EQ(LogLines(), (std::vector<std::string>{
                              stamp + " ! 127.0.0.1 verbunden",
                              "Benutzer ist bereits eingeloggt IP 127.0.0.1 abgewiesen!!!",
                              Disconnected(""),
                          }));

    // The first connection still works and takes its own entries with it.
    EXPECT_EQ(Command(*first, "NOOP").substr(0, 4), "200 ");
    first->Close();
    ASSERT_TRUE(WaitClients(0));
    EXPECT_EQ(Lists(), std::vector<std::string>{"|"});
}

// With cb3 off, both connections from one address are admitted, and each list holds the address
// twice.
TEST_F(AdmissionTest, WithoutTheDoubleLoginSwitchASecondConnectionIsAdmitted) {
    app->Options.cb3 = false;
    auto first = ConnectAdmitted();
    auto second = ConnectAdmitted();
    EXPECT_EQ(Lists(), (std::vector<std::string>{"127.0.0.1", "127.0.0.1", "|", "127.0.0.1", "127.0.0.1"}));
}

// A refusal that never listed its connection must not take the entry of a live session from that address.
struct UnlistedRefusal {
    // The test name suffix, and which of the two refusal paths to use.
    const char* name;
    bool viaBlockedList;
};

class RefusalKeepsOthersListed : public AdmissionTest, public ::testing::WithParamInterface<UnlistedRefusal> {};

// The live session's single entry in each list must survive the refusal, and must go only when the
// live session itself closes.
TEST_P(RefusalKeepsOthersListed, LiveSessionKeepsItsEntries) {
    app->Options.cb3 = false;
    auto live = ConnectAdmitted();
    if (GetParam().viaBlockedList) {
        app->Options.ListBox2 = {"127.0.0.1"};
    } else {
        for (int i = 0; i < 3; ++i) app->ProtectServer()->AddFailure("127.0.0.1");
        app->Options.cb1 = true;
    }
    ExpectRefused();
    ASSERT_TRUE(WaitClients(1));
    EXPECT_EQ(Lists(), (std::vector<std::string>{"127.0.0.1", "|", "127.0.0.1"}));
    live->Close();
    ASSERT_TRUE(WaitClients(0));
    EXPECT_EQ(Lists(), std::vector<std::string>{"|"});
}

// The third argument names each instance after its `name` field.
INSTANTIATE_TEST_SUITE_P(Refusals, RefusalKeepsOthersListed,
                         ::testing::Values(UnlistedRefusal{"BlockedList", true}, UnlistedRefusal{"BruteForce", false}),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- Authentication ----

struct AuthCase {
    const char* name;
    const char* password;
    bool anonymousAllowed;
    bool ok;
    std::vector<std::string> endings;  // of the log lines after "stamp User: name IP: 10.0.0.5"
    // Entries for the session's address in the protection table after the one attempt.
    int failures;
    const char* home;  // after the attempt
    int bytesOut;      // the session's BytesOut afterwards: the record's when loaded, else 0
};

class AuthenticationTest : public AdmissionTest, public ::testing::WithParamInterface<AuthCase> {
protected:
    // Slots 0 and 1 differ only in the case of the name, and slots 3 and 4 share a name with
    // different passwords. Each record has its own BytesOut, so the value loaded into the session
    // shows which record was used; only joe's record sets all four counters.
    void SetUp() override {
        AdmissionTest::SetUp();
        TUserRecord& joe = SetUser(0, "joe", "pw", "C:\\srv\\joe\\");
        joe.BytesOut = 11;
        joe.BytesIn = 12;
        joe.FilesOut = 13;
        joe.FilesIn = 14;
        SetUser(1, "Joe", "other", "C:\\srv\\Joe2\\").BytesOut = 21;
        SetUser(2, "anonymous", "anon", "C:\\srv\\anonymous\\").BytesOut = 31;
        SetUser(3, "twin", "first", "C:\\srv\\twin1\\").BytesOut = 41;
        SetUser(4, "twin", "second", "C:\\srv\\twin2\\").BytesOut = 51;
        // Slot 5 onwards: empty name, empty password.
    }
};

// Example: "twin" with "second" in ModeB first meets slot 3, whose password differs. That logs a
// wrong-password line and one failure. Slot 4 then matches, so the session logs in with the twin2
// home and BytesOut 51.
TEST_P(AuthenticationTest, DecidesLogsAndReports) {
    const AuthCase& c = GetParam();
    app->AnonymousAllowed = c.anonymousAllowed;
    auto s = Session("10.0.0.5");
    EXPECT_EQ(Authenticate(*s, c.name, c.password), c.ok);
    std::vector<std::string> expected;
    for (const std::string& e : c.endings) expected.push_back(stamp + " User: " + c.name + " IP: 10.0.0.5" + e);
    EXPECT_EQ(LogLines(), expected);
    EXPECT_EQ(Failures("10.0.0.5"), c.failures);
    EXPECT_EQ(s->HomeDirectory, c.home);
    // Nothing is loaded on failure, nor ever for the shared anonymous account.
    EXPECT_EQ(s->BytesOut, c.bytesOut);
    // 11 is only in joe's slot 0, so the other three counters are checked for that record.
    if (c.bytesOut == 11) {
        EXPECT_EQ(std::vector<int>({s->BytesIn, s->FilesOut, s->FilesIn}), std::vector<int>({12, 13, 14}));
    }
}

const std::string kTemp = "C:\\TEMP\\";  // a session's home before any login
// The ending logged in ModeB when no record of the name accepts the password.
const std::string kNoPath = " tried to log in but no path specified";

// With anonymous access off, the name and the password must match exactly, case included: "Joe"
// gets its own record, while "JOE" and "PW" fail. Even anonymous with its record's password is
// refused. Each refusal logs one line and adds one failure.
INSTANTIATE_TEST_SUITE_P(
    ModeA, AuthenticationTest,
    ::testing::Values(AuthCase{"joe", "pw", false, true, {" eingeloggt."}, 0, "C:\\srv\\joe\\", 11},
                      AuthCase{"Joe", "other", false, true, {" eingeloggt."}, 0, "C:\\srv\\Joe2\\", 21},
                      AuthCase{"twin", "second", false, true, {" eingeloggt."}, 0, "C:\\srv\\twin2\\", 51},
                      AuthCase{"joe", "PW", false, false, {" abgewiesen."}, 1, kTemp.c_str(), 0},
                      AuthCase{"JOE", "pw", false, false, {" abgewiesen."}, 1, kTemp.c_str(), 0},
                      AuthCase{"nobody", "pw", false, false, {" abgewiesen."}, 1, kTemp.c_str(), 0},
                      AuthCase{"anonymous", "anon", false, false, {" abgewiesen."}, 1, kTemp.c_str(), 0},
                      // Unused slots have an empty name and password, yet a blank name never logs in.
                      AuthCase{"", "", false, false, {" abgewiesen."}, 1, kTemp.c_str(), 0}));

// With anonymous access on, each record of the name with another password logs its own
// wrong-password line and adds one failure: "twin" with "third" gives 2 of each, plus the closing
// line. An unknown name adds no failure. Anonymous logs in with any case and any password, takes
// the anonymous record's home, and loads no counters, hence 0.
INSTANTIATE_TEST_SUITE_P(
    ModeB, AuthenticationTest,
    ::testing::Values(AuthCase{"joe", "pw", true, true, {" eingeloggt."}, 0, "C:\\srv\\joe\\", 11},
                      AuthCase{"joe",
                               "bad",
                               true,
                               false,
                               {" Versuchte sich einzuloggen. Falsches Passwort.", kNoPath},
                               1,
                               kTemp.c_str(),
                               0},
                      // Every matching record with another password is reported, even on the way to a success.
                      AuthCase{"twin",
                               "second",
                               true,
                               true,
                               {" Versuchte sich einzuloggen. Falsches Passwort.", " eingeloggt."},
                               1,
                               "C:\\srv\\twin2\\",
                               51},
                      AuthCase{"twin",
                               "third",
                               true,
                               false,
                               {" Versuchte sich einzuloggen. Falsches Passwort.",
                                " Versuchte sich einzuloggen. Falsches Passwort.", kNoPath},
                               2,
                               kTemp.c_str(),
                               0},
                      AuthCase{"nobody", "pw", true, false, {kNoPath}, 0, kTemp.c_str(), 0},
                      AuthCase{"", "", true, false, {kNoPath}, 0, kTemp.c_str(), 0},
                      AuthCase{"AnonYmous", "whatever", true, true, {" eingeloggt."}, 0, "C:\\srv\\anonymous\\", 0},
                      AuthCase{"anonymous", "", true, true, {" eingeloggt."}, 0, "C:\\srv\\anonymous\\", 0}));

// Blanking slot 2 leaves no anonymous record, so the login fails. The record "ANONYMOUS" in slot 7
// is then found whatever the case. The session name becomes lower case, while the log line keeps
// the name as typed.
TEST_F(AuthenticationTest, AnonymousNeedsARecordOfThatNameInAnyCase) {
    app->AnonymousAllowed = true;
    SetUser(2, "", "", "");
    auto s = Session("10.0.0.5");
    EXPECT_FALSE(Authenticate(*s, "anonymous", "x"));
    EXPECT_EQ(LogLines(), std::vector<std::string>{stamp + " User: anonymous IP: 10.0.0.5" + kNoPath});

    SetUser(7, "ANONYMOUS", "", "C:\\pub\\");
    EXPECT_TRUE(Authenticate(*s, "Anonymous", "x"));
    EXPECT_EQ(s->UserName, "anonymous");
    EXPECT_EQ(s->HomeDirectory, "C:\\pub\\");
    EXPECT_EQ(LogLines().back(), stamp + " User: Anonymous IP: 10.0.0.5 eingeloggt.");
}

// Three attempts: a success, a wrong password with anonymous access off, and a wrong password with
// it on. The last one logs two lines.
TEST_F(AuthenticationTest, EnglishAuthenticationLines) {
    app->LanguageLetter = 'E';
    auto s = Session("10.0.0.5");
    Authenticate(*s, "joe", "pw");
    Authenticate(*s, "joe", "bad");
    app->AnonymousAllowed = true;
    Authenticate(*s, "joe", "bad");
    const std::string head = stamp + " User: joe IP: 10.0.0.5";
    EXPECT_EQ(LogLines(), (std::vector<std::string>{head + " logged in.", head + " rejected.",
                                                    head + " tried to login. Wrong passwort.", head + kNoPath}));
}

// ---- Counters and disconnect ----

TEST_F(AuthenticationTest, CountersAreWrittenBackToTheFirstRecordOfTheName) {
    // A second joe record in slot 6, which must be left alone. The session is put in the ready
    // state before the disconnect hook runs, and the hook writes the four counters to slot 0, the
    // first record of that name.
    SetUser(6, "joe", "pw", "C:\\elsewhere\\");
    auto s = Session("10.0.0.5");
    ASSERT_TRUE(Authenticate(*s, "joe", "pw"));
    s->FtpState = TFtpCtrlState::ftpcReady;
    s->BytesOut = 101;
    s->BytesIn = 102;
    s->FilesOut = 103;
    s->FilesIn = 104;
    app->FtpServer1ClientDisconnect(app->FtpServer1(), *s, 0);
    const auto& t = app->Users().UserTable();
    EXPECT_EQ(std::vector<int>({t[0].BytesOut, t[0].BytesIn, t[0].FilesOut, t[0].FilesIn}),
              std::vector<int>({101, 102, 103, 104}));
    EXPECT_EQ(t[6].BytesOut, 1);  // as the user file load left it
    EXPECT_EQ(LogLines().back(), Disconnected("joe", "10.0.0.5"));
}

// Slot 1's "Anonymous" comes before slot 2's lower-case record, so the login takes slot 1's home.
// At disconnect, the counters, never loaded and so zero, overwrite only slot 2; slot 1 keeps its
// 5s.
TEST_F(AuthenticationTest, AnonymousZeroCountersGoToTheLowerCaseRecordOnly) {
    app->AnonymousAllowed = true;
    TUserRecord& upper = SetUser(1, "Anonymous", "", "C:\\pub\\");
    upper.BytesOut = upper.BytesIn = upper.FilesOut = upper.FilesIn = 5;
    TUserRecord& lower = app->Users().UserTable()[2];
    lower.BytesOut = lower.BytesIn = lower.FilesOut = lower.FilesIn = 7;
    auto s = Session("10.0.0.5");
    ASSERT_TRUE(Authenticate(*s, "ANONYMOUS", "me@x"));
    EXPECT_EQ(s->HomeDirectory, "C:\\pub\\");  // the first record of the name in any case
    s->FtpState = TFtpCtrlState::ftpcReady;
    app->FtpServer1ClientDisconnect(app->FtpServer1(), *s, 0);
    EXPECT_EQ(std::vector<int>({upper.BytesOut, upper.BytesIn, upper.FilesOut, upper.FilesIn}),
              std::vector<int>({5, 5, 5, 5}));
    EXPECT_EQ(std::vector<int>({lower.BytesOut, lower.BytesIn, lower.FilesOut, lower.FilesIn}),
              std::vector<int>({0, 0, 0, 0}));
}

// Over the wire, PASS loads slot 0's counters and sets the current directory to the record's home.
// QUIT writes them back, so only FilesOut, changed during the session to 40, differs from the
// values SetUp gave.
TEST_F(AuthenticationTest, LoginOverTheWireLoadsAndStoresCounters) {
    app->AnonymousAllowed = true;
    {
        auto c = ConnectAdmitted();
        ASSERT_EQ(Command(*c, "USER joe"), "331 Password required for joe.\r\n");
        ASSERT_EQ(Command(*c, "PASS pw"), "230 User joe logged in.\r\n");
        ASSERT_EQ(app->FtpServer1().ClientCount(), 1);
        EXPECT_EQ(Client(0).BytesOut, 11);
        EXPECT_EQ(Client(0).CurrentDirectory, "C:\\srv\\joe\\");
        Client(0).FilesOut = 40;
        EXPECT_EQ(Command(*c, "QUIT").substr(0, 4), "221 ");
        ASSERT_TRUE(WaitClients(0));
    }
    const auto& joe = app->Users().UserTable()[0];
    EXPECT_EQ(std::vector<int>({joe.BytesOut, joe.BytesIn, joe.FilesOut, joe.FilesIn}),
              std::vector<int>({11, 12, 40, 14}));
    EXPECT_EQ(LogLines().back(), Disconnected("joe"));

    // The engine's 230 names the shared account in lower case, whatever the client typed.
    auto c = ConnectAdmitted();
    Command(*c, "USER AnonYmous");
    EXPECT_EQ(Command(*c, "PASS guest"), "230 User anonymous logged in.\r\n");
}

// After the 530 the session stays connected. Its changed BytesOut is not stored at close, yet the
// departure line names joe, since USER set the name. The one wrong password is one failure.
TEST_F(AuthenticationTest, FailedLoginChangesNoCounters) {
    auto c = ConnectAdmitted();
    Command(*c, "USER joe");
    ASSERT_EQ(Command(*c, "PASS wrong"), "530 Login incorrect.\r\n");
    ASSERT_EQ(app->FtpServer1().ClientCount(), 1);
    Client(0).BytesOut = 999;  // would reach the record if the failed session were stored
    c->Close();
    ASSERT_TRUE(WaitClients(0));
    const auto& joe = app->Users().UserTable()[0];
    EXPECT_EQ(std::vector<int>({joe.BytesOut, joe.BytesIn, joe.FilesOut, joe.FilesIn}),
              std::vector<int>({11, 12, 13, 14}));
    EXPECT_EQ(LogLines().back(), Disconnected("joe"));
    EXPECT_EQ(Failures("127.0.0.1"), 1);
}

// The first session from the address decides: before any session the answer is "?". After USER bob
// on the second session it is "", since the first has no name yet. After the first sends USER amy,
// it is "amy".
TEST_F(AdmissionTest, UserNameByAddressIsTheFirstSessionOfThatAddress) {
    app->Options.cb3 = false;
    EXPECT_EQ(app->getUsernamebyip("127.0.0.1"), "?");
    auto first = ConnectAdmitted();
    auto second = ConnectAdmitted();
    Command(*second, "USER bob");
    EXPECT_EQ(app->getUsernamebyip("127.0.0.1"), "");
    Command(*first, "USER amy");
    EXPECT_EQ(app->getUsernamebyip("127.0.0.1"), "amy");
    EXPECT_EQ(app->getUsernamebyip("127.0.0.2"), "?");
}

}  // namespace
}  // namespace vftp::test
