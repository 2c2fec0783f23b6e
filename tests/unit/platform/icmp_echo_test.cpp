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

}  // namespace
}  // namespace vftp
