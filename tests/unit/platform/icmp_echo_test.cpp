// An echo where the user may not send ICMP: the ping fails with a status and a line that say why, and
// nothing else breaks. Run as root, the case is made by a child process that gives up its privileges.
#include "platform/icmp_echo.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vftp {
namespace {

// What the child reports through its exit code.
enum ChildResult { kAsExpected = 0, kWrongOutcome = 1, kIcmpAllowed = 2, kPrivilegesKept = 3 };

int PingWithoutIcmp() {
    TICMP icmp;
    if (icmp.OpenError().empty()) return kIcmpAllowed;
    std::vector<std::string> lines;
    int replies = -1;
    icmp.OnDisplay = [&](const std::string& line) { lines.push_back(line); };
    icmp.OnEchoReply = [&](int n) { replies = n; };
    icmp.SetAddress("127.0.0.1");
    const bool ok = icmp.Ping() == 0 && replies == 0 && icmp.LastStatus() == TICMP::kGeneralFailure &&
                    icmp.StatusText() == "General failure" && !lines.empty() && lines.back() == icmp.OpenError();
    return ok ? kAsExpected : kWrongOutcome;
}

TEST(IcmpEcho, WithoutPermissionThePingFailsWithItsReason) {
    if (geteuid() != 0) {
        TICMP icmp;
        if (!icmp.OpenError().empty()) {
            EXPECT_EQ(PingWithoutIcmp(), kAsExpected);
            return;
        }
        GTEST_SKIP() << "ICMP is allowed to this user and it cannot give it up";
    }
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // nobody/nogroup: no raw sockets, and ICMP datagram sockets only where ping_group_range admits the group.
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(kPrivilegesKept);
        _exit(PingWithoutIcmp());
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child crashed";
    const int result = WEXITSTATUS(status);
    if (result == kIcmpAllowed) GTEST_SKIP() << "this machine lets every group send ICMP echoes";
    EXPECT_EQ(result, kAsExpected);
}

// Resolve: a dotted address is taken as it is, a name is looked up, and a failed lookup says so.
TEST(IcmpEcho, ResolveTakesDottedAddressesAndLooksUpNames) {
    struct Case {
        const char* address;
        bool resolves;
        const char* hostIP;
    };
    const Case cases[] = {
        {"127.0.0.1", true, "127.0.0.1"},
        {"10.1.2.3", true, "10.1.2.3"},
        {"localhost", true, "127.0.0.1"},
        {"no-such-host.invalid", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        TICMP icmp;
        std::vector<std::string> lines;
        icmp.OnDisplay = [&](const std::string& line) { lines.push_back(line); };
        icmp.SetAddress(c.address);
        EXPECT_EQ(icmp.Resolve(), c.resolves);
        if (c.resolves) {
            EXPECT_EQ(icmp.HostIP(), c.hostIP);
            EXPECT_FALSE(icmp.HostName().empty());
            EXPECT_TRUE(lines.empty());
        } else {
            EXPECT_GE(icmp.LastStatus(), 11001);
            EXPECT_LE(icmp.LastStatus(), 11003);
            EXPECT_EQ(lines, std::vector<std::string>{std::string("Unable to resolve ") + c.address});
        }
    }
}

TEST(IcmpEcho, LookupGivesTheCanonicalNameOnlyWhenAskedFor) {
    const Ipv4Lookup plain = LookupIpv4("localhost", false);
    ASSERT_EQ(plain.Error, 0);
    EXPECT_EQ(DottedIpv4(plain.Address), "127.0.0.1");
    EXPECT_FALSE(plain.CanonicalName);
    const Ipv4Lookup named = LookupIpv4("localhost", true);
    ASSERT_EQ(named.Error, 0);
    EXPECT_TRUE(named.CanonicalName);
    const Ipv4Lookup missing = LookupIpv4("no-such-host.invalid", true);
    EXPECT_NE(missing.Error, 0);
    EXPECT_EQ(missing.Address, 0xFFFFFFFFu);
}

}  // namespace
}  // namespace vftp
