// The ping tool with its event loop driven through the bridge: the lines it writes for a dotted address, an
// unknown name and a cancelled lookup, and the echo itself to 127.0.0.1 where the machine allows ICMP.
#include "ui/ping_window.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <chrono>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "gui_fixture.h"
#include "platform/event_loop.h"
#include "platform/icmp_echo.h"
#include "platform/ping.h"
#include "ui/event_loop_bridge.h"

namespace vftp {
namespace {

// Members are built in declaration order, so the loop exists before the bridge and the window that
// both take it.
class PingWindowTest : public ::testing::Test {
protected:
    bool WaitFor(const std::function<bool()>& pred) { return test::WaitForQt(pred, 10); }
    // Lines splits the memo text on '\n'; an empty memo gives one empty string.
    QStringList Lines() { return window.findChild<QPlainTextEdit*>("DisplayMemo")->toPlainText().split('\n'); }
    QPushButton* Button(const char* name) { return window.findChild<QPushButton*>(name); }
    // Idle means no lookup or ping is pending: Ping is enabled and Cancel is disabled.
    bool Idle() { return Button("PingButton")->isEnabled() && !Button("CancelButton")->isEnabled(); }

    EventLoop loop;
    TEventLoopBridge bridge{loop};
    TPingTstForm window{loop, nullptr};
};

TEST_F(PingWindowTest, ADottedAddressSkipsTheLookupAndPingsAtOnce) {
    // A dotted address skips the DNS lookup, so everything is written before PingUser returns and
    // no waiting is needed.
    window.PingUser("127.0.0.1");
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.findChild<QLineEdit*>("HostEdit")->text(), "127.0.0.1");
    EXPECT_TRUE(Idle());
    const QStringList lines = Lines();
    ASSERT_GE(lines.size(), 4) << lines.join('|').toStdString();
    EXPECT_EQ(lines[0], "Kontaktiere DNS Server '127.0.0.1'");
    EXPECT_EQ(lines[1], "Rechner '127.0.0.1' ist 127.0.0.1");
    EXPECT_EQ(lines[2], "Sende 56 Bytes an 127.0.0.1 (127.0.0.1)");
    // A non-empty OpenError means no ICMP socket could be opened. Then the third line ends in
    // "General failure", ErrorString's text for 11050, and the next line repeats the reason.
    const std::string why = window.Ping1().Icmp().OpenError();
    if (!why.empty()) {
        // No ICMP on this machine: the failure is said plainly.
        EXPECT_EQ(lines[3], "Kann Rechner nicht erreichen (127.0.0.1) : General failure");
        EXPECT_EQ(lines.value(4).toStdString(), why);
        GTEST_SKIP() << "no ICMP socket here: " << why;
    }
    // With ICMP, the reply line must match with any whole number of msec.
    EXPECT_TRUE(QRegularExpression("^Empfange 56 Bytes von 127\\.0\\.0\\.1 in \\d+ msec$").match(lines[3]).hasMatch())
        << lines[3].toStdString();
}

TEST_F(PingWindowTest, ANameThatDoesNotResolveIsReportedAndThePingButtonComesBack) {
    window.findChild<QLineEdit*>("HostEdit")->setText("no-such-host.invalid");
    Button("PingButton")->click();
    // The lookup runs through the loop, so Ping stays disabled and Cancel enabled until it
    // finishes.
    EXPECT_FALSE(Button("PingButton")->isEnabled());
    EXPECT_TRUE(Button("CancelButton")->isEnabled());
    ASSERT_TRUE(WaitFor([&] { return Idle(); }));
    EXPECT_EQ(Lines(), QStringList({"Kontaktiere DNS Server 'no-such-host.invalid'",
                                    "Unbekannter Rechnername 'no-such-host.invalid'"}));
}

TEST_F(PingWindowTest, ACancelledLookupReportsAndItsLateResultIsDropped) {
    int reports = 0;
    uint16_t error = 0;
    TPing& ping = window.Ping1();
    auto shown = ping.OnDnsLookupDone;
    // The wrapper counts reports and keeps the window's own handler, so the memo lines still
    // appear.
    ping.OnDnsLookupDone = [&](uint16_t e) {
        ++reports;
        error = e;
        shown(e);
    };
    window.findChild<QLineEdit*>("HostEdit")->setText("cancelled.invalid");
    Button("PingButton")->click();
    Button("CancelButton")->click();
    // Cancel reports at once with kCancelled, and the window writes the same unknown-name line as
    // a failed lookup.
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(error, TPing::kCancelled);
    EXPECT_TRUE(Idle());
    EXPECT_EQ(Lines().value(1), "Unbekannter Rechnername 'cancelled.invalid'");
    // A second lookup supersedes nothing pending; only its own result is reported.
    window.findChild<QLineEdit*>("HostEdit")->setText("later.invalid");
    Button("PingButton")->click();
    ASSERT_TRUE(WaitFor([&] { return Idle(); }));
    // A count of 2, not 3, shows the cancelled lookup's late result was never reported.
    EXPECT_EQ(reports, 2);
    EXPECT_EQ(Lines(),
              QStringList({"Kontaktiere DNS Server 'later.invalid'", "Unbekannter Rechnername 'later.invalid'"}));
}

TEST_F(PingWindowTest, OpenedWithoutAnAddressLeavesHostAndMemoAsTheyWere) {
    window.findChild<QLineEdit*>("HostEdit")->setText("earlier");
    window.findChild<QPlainTextEdit*>("DisplayMemo")->setPlainText("kept");
    // An empty address only shows the window; host, memo and buttons stay as they were.
    window.PingUser("");
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.findChild<QLineEdit*>("HostEdit")->text(), "earlier");
    EXPECT_EQ(Lines(), QStringList({"kept"}));
    EXPECT_TRUE(Idle());
}

TEST(IcmpStatusText, KnownCodesAndTheRest) {
    struct Case {
        int code;
        const char* text;
    };
    // Known codes map to fixed texts; any other code, negative ones included, gives "ICMP error #"
    // followed by the number.
    const Case cases[] = {
        {0, "No error"},    {11010, "Request timed out"}, {11018, "Bad Destination"}, {11050, "General failure"},
        {11255, "Pending"}, {11022, "ICMP error #11022"}, {-1, "ICMP error #-1"},
    };
    for (const Case& c : cases) EXPECT_EQ(TICMP::ErrorString(c.code), c.text) << c.code;
}

}  // namespace
}  // namespace vftp
