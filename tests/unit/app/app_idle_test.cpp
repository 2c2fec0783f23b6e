/*
 * Tests the idle supervision and the per-address query functions against live connections, with a
 * clock that the test moves by setting `now`. Each case connects clients, optionally sends a NOOP
 * at a chosen moment to set the last command time, then advances the clock and calls the idle
 * timer handler directly instead of waiting for it. The cases check the whole-minute departure
 * line, the closing of every session from an idle address, and the two user lists emptying. The
 * query cases check that the last session of an address supplies every reported value, and that an
 * address without a session gives "?".
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/date_time.h"
#include "unit/app/live_app_fixture.h"

namespace vftp::test {
namespace {

// One minute and one second as fractions of a day, the unit that start + after adds to; 40 *
// kMinute after 14:30 is 15:10.
constexpr double kMinute = 1.0 / 1440;
constexpr double kSecond = 1.0 / 86400;

class IdleTest : public LiveAppTest {
protected:
    // The clock returns `now`, so every stamp and idle time follows what the test sets. cb3 is off
    // so that several sessions from one address are admitted, cb5 switches supervision on, and the
    // threshold is 10 minutes.
    void SetUp() override {
        LiveAppTest::SetUp();
        // 14:30, so a clock minute (30) never passes for an idle time.
        start = EncodeDateTime(2024, 3, 5, 14, 30, 0, 0);
        now = start;
        SetClockForTesting([this] { return now; });
        app->Options.cb3 = false;
        app->Options.cb5 = true;
        app->IdleMinutes = 10;
    }
    // An admitted client whose last command (a NOOP) arrived `after` its session start.
    std::unique_ptr<ScriptedClient> ClientWithCommandAt(double after) {
        auto c = ConnectAdmitted();
        now = start + after;
        EXPECT_EQ(Command(*c, "NOOP").substr(0, 4), "200 ");
        return c;
    }
    int CountLines(const std::string& line) const {
        int n = 0;
        for (const std::string& l : LogLines()) n += l == line ? 1 : 0;
        return n;
    }
    // Stamps with the current `now`, so it matches only while the clock still stands where the
    // disconnect happened.
    std::string Disconnected() const { return app->DateTimeStamp() + " ! User:  IP: 127.0.0.1 getrennt"; }

    TDateTime start = 0;
    TDateTime now = 0;
};

struct IdleCase {
    const char* name;
    // The name becomes the instance's test name; `threshold` goes to IdleMinutes and `switchOn` to
    // cb5.
    bool command;  // a command was sent right at the session start; else none at all
    double idle;   // since that command, or since the start
    int threshold;
    bool switchOn;
    const char* minutes;  // in the departure line; nullptr: the client stays
};

class IdleSupervision : public IdleTest, public ::testing::WithParamInterface<IdleCase> {};

// The idle time is cut to whole minutes before the compare: 9m59s gives 9, which is below 10, so
// the client stays. 65 minutes at threshold 10 drops the client, and the line shows "65". Below 10
// the count has two digits, as with "05".
TEST_P(IdleSupervision, DropsWholeMinutesAtOrAboveTheThreshold) {
    const IdleCase& c = GetParam();
    app->Options.cb5 = c.switchOn;
    app->IdleMinutes = c.threshold;
    auto client = c.command ? ClientWithCommandAt(0) : ConnectAdmitted();
    now = start + c.idle;
    app->InfoMemo.Clear();
    app->idletimerTimer();
    if (c.minutes == nullptr) {
        // Gives any close a chance to happen before checking that the client is still there.
        Pump();
        EXPECT_EQ(app->FtpServer1().ClientCount(), 1);
        EXPECT_TRUE(LogLines().empty());
        return;
    }
    ASSERT_TRUE(WaitClosed(*client));
    ASSERT_TRUE(WaitClients(0));
    EXPECT_EQ(LogLines(),
              (std::vector<std::string>{
                  "User 127.0.0.1 verursachte seit " + std::string(c.minutes) + " Minuten keinen Traffic. Getrennt!",
                  Disconnected(),
              }));
    EXPECT_EQ(app->UserList.Count(), 0);
    EXPECT_EQ(app->ActiveUsers.Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IdleSupervision,
    ::testing::Values(IdleCase{"Idle9m59sStays", true, 9 * kMinute + 59 * kSecond, 10, true, nullptr},
                      IdleCase{"Idle10mDropped", true, 10 * kMinute, 10, true, "10"},
                      // An hour and five minutes is 65 minutes, not 5.
                      IdleCase{"Idle1h05mDropped", true, 65 * kMinute, 10, true, "65"},
                      IdleCase{"ThresholdAboveAnHour", true, 61 * kMinute, 60, true, "61"},
                      IdleCase{"MoreThan99Minutes", true, 125 * kMinute, 10, true, "125"},
                      IdleCase{"LeadingZero", true, 5 * kMinute, 5, true, "05"},
                      // Before the first command the session start counts, not the time of day.
                      IdleCase{"NoCommandYetStays", false, 5 * kMinute, 10, true, nullptr},
                      IdleCase{"NoCommandYetDropped", false, 11 * kMinute, 10, true, "11"},
                      IdleCase{"SwitchOffKeepsEverybody", true, 300 * kMinute, 10, false, nullptr}),
    [](const auto& p) { return std::string(p.param.name); });

// 12 minutes after the NOOP with the threshold at 10, so the English departure line is logged
// first.
TEST_F(IdleTest, EnglishDepartureLine) {
    app->LanguageLetter = 'E';
    auto client = ClientWithCommandAt(0);
    now = start + 12 * kMinute;
    app->InfoMemo.Clear();
    app->idletimerTimer();
    ASSERT_TRUE(WaitClients(0));
    ASSERT_FALSE(LogLines().empty());
    EXPECT_EQ(LogLines().front(), "User 127.0.0.1 had no traffic for 12  minutes. Disconnected!");
}

// The stale entries before and after the live address are skipped without stopping the scan. Only
// the idle live address leaves the list, and the stale entries keep their order.
TEST_F(IdleTest, AnAddressWithoutSessionIsSkippedAndTheOthersStillExamined) {
    app->UserList.Add("10.9.9.9");  // listed, but its session is gone
    app->idletimerTimer();          // a tick with a stale entry only: nothing happens
    auto client = ClientWithCommandAt(0);
    app->UserList.Add("10.9.9.8");
    ASSERT_EQ(app->UserList.Lines(), (std::vector<std::string>{"10.9.9.9", "127.0.0.1", "10.9.9.8"}));
    now = start + 20 * kMinute;
    app->InfoMemo.Clear();
    app->idletimerTimer();
    ASSERT_TRUE(WaitClients(0));
    EXPECT_EQ(CountLines("User 127.0.0.1 verursachte seit 20 Minuten keinen Traffic. Getrennt!"), 1);
    EXPECT_EQ(app->UserList.Lines(), (std::vector<std::string>{"10.9.9.9", "10.9.9.8"}));
}

// The NOOPs come at 0 and 5 minutes. At 12 minutes the later session has been idle 7, below 10, so
// both stay; at 15 minutes it has been idle 10, so both sessions are closed and two departure
// lines are logged.
TEST_F(IdleTest, TwoSessionsOfOneAddressAreJudgedByTheLaterAndBothDropped) {
    auto first = ClientWithCommandAt(0);
    auto second = ClientWithCommandAt(5 * kMinute);
    ASSERT_EQ(app->FtpServer1().ClientCount(), 2);

    // The first has been idle 12 minutes, but the later session (7) decides for the address.
    now = start + 12 * kMinute;
    app->idletimerTimer();
    Pump();
    EXPECT_EQ(app->FtpServer1().ClientCount(), 2);

    now = start + 15 * kMinute;
    app->InfoMemo.Clear();
    app->idletimerTimer();
    ASSERT_TRUE(WaitClosed(*first));
    ASSERT_TRUE(WaitClosed(*second));
    ASSERT_TRUE(WaitClients(0));
    EXPECT_EQ(CountLines(Disconnected()), 2);
    EXPECT_EQ(app->UserList.Count(), 0);
    EXPECT_EQ(app->ActiveUsers.Count(), 0);
}

// The address must match whole, so another address and a prefix of the live one close nothing; the
// exact address closes both sessions.
TEST_F(IdleTest, KillClientClosesEverySessionOfTheAddressOnly) {
    auto first = ConnectAdmitted();
    auto second = ConnectAdmitted();
    app->KillClient("127.0.0.2");
    app->KillClient("127.0.0.");
    Pump();
    EXPECT_EQ(app->FtpServer1().ClientCount(), 2);

    app->InfoMemo.Clear();
    app->KillClient("127.0.0.1");
    ASSERT_TRUE(WaitClients(0));
    EXPECT_FALSE(first->Drain());
    EXPECT_FALSE(second->Drain());
    EXPECT_EQ(LogLines(), (std::vector<std::string>{Disconnected(), Disconnected()}));
    EXPECT_EQ(app->UserList.Count(), 0);
    EXPECT_EQ(app->ActiveUsers.Count(), 0);
}

// Before any command, the idle time runs from the session start: 3m07s. Later, every query reads
// the second, last session and ignores the first's 500. Idle is 47:30 − 45:00 = 00:02:30. Bytes
// are in units of 1024, remainder dropped: 5 GiB + 1023 gives 5242880. The four counters show as
// stored minus one: 1→0, 0→-1, 2147483647→2147483646, 3→2.
TEST_F(IdleTest, QueriesRenderTheLastSessionOfTheAddress) {
    auto first = ConnectAdmitted();
    now = start + 3 * kMinute + 7 * kSecond;
    // Before the first command: idle since the session start, no last command yet.
    EXPECT_EQ(app->getidletime("127.0.0.1"), "00:03:07");
    EXPECT_EQ(app->getlastcomtime("127.0.0.1"), "00:00:00");
    EXPECT_EQ(app->seitwann("127.0.0.1"), "14:30:00");

    now = start + 40 * kMinute;
    auto second = ConnectAdmitted();  // starts at 15:10
    now = start + 45 * kMinute;
    EXPECT_EQ(Command(*second, "NOOP").substr(0, 4), "200 ");
    now = start + 47 * kMinute + 30 * kSecond;
    ASSERT_EQ(app->FtpServer1().ClientCount(), 2);

    TFtpCtrlSocket& a = Client(0);
    TFtpCtrlSocket& b = Client(1);
    a.BytesOut = 500;
    a.LocalFilePath = "C:\\first.bin";
    b.BytesOut = 1;
    b.BytesIn = 0;  // an anonymous session: never loaded
    b.FilesOut = 2147483647;
    b.FilesIn = 3;
    b.TransferredBytes = 5LL * 1024 * 1024 * 1024 + 1023;
    b.LocalFilePath = "C:\\srv\\pub\\big.iso";
    b.ClientFileName = "pub/big.iso";

    EXPECT_EQ(app->getidletime("127.0.0.1"), "00:02:30");
    EXPECT_EQ(app->getlastcomtime("127.0.0.1"), "15:15:00");
    EXPECT_EQ(app->seitwann("127.0.0.1"), "15:10:00");
    EXPECT_EQ(app->getbytes("127.0.0.1"), "5242880");
    EXPECT_EQ(app->getbytesout("127.0.0.1"), "0");
    EXPECT_EQ(app->getbytesin("127.0.0.1"), "-1");
    EXPECT_EQ(app->getfilesout("127.0.0.1"), "2147483646");
    EXPECT_EQ(app->getfilesin("127.0.0.1"), "2");
    EXPECT_EQ(app->getpathname("127.0.0.1"), "C:\\srv\\pub\\big.iso");
    EXPECT_EQ(app->getfilename("127.0.0.1"), "pub/big.iso");
}

// A trailing space or an empty string matches no session, just like an unknown address, so every
// query gives "?".
TEST_F(IdleTest, QueriesOfAnAddressWithoutSessionGiveAQuestionMark) {
    auto client = ConnectAdmitted();
    for (const std::string& address : {std::string("10.9.9.9"), std::string("127.0.0.1 "), std::string("")}) {
        SCOPED_TRACE(address);
        EXPECT_EQ(app->getidletime(address), "?");
        EXPECT_EQ(app->getlastcomtime(address), "?");
        EXPECT_EQ(app->seitwann(address), "?");
        EXPECT_EQ(app->getbytes(address), "?");
        EXPECT_EQ(app->getbytesout(address), "?");
        EXPECT_EQ(app->getbytesin(address), "?");
        EXPECT_EQ(app->getfilesout(address), "?");
        EXPECT_EQ(app->getfilesin(address), "?");
        EXPECT_EQ(app->getpathname(address), "?");
        EXPECT_EQ(app->getfilename(address), "?");
    }
}

}  // namespace
}  // namespace vftp::test
