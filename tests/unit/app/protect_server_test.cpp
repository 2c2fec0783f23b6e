#include "app/protect_server.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vftp {
namespace {

// Failures of `address`, then `others` failures of other addresses, then one more of `address`.
struct PushOutCase {
    int before;
    int others;
    bool blocked;
};

class ProtectServerPushOut : public ::testing::TestWithParam<PushOutCase> {};

TEST_P(ProtectServerPushOut, OnlyTheLast21FailuresCount) {
    const PushOutCase c = GetParam();
    TProtectServer table;
    for (int i = 0; i < c.before; ++i) table.AddFailure("10.0.0.5");
    // Each of these addresses differs, so none of them gets near the blocking count; each one only
    // pushes the older entries one slot further toward the end.
    for (int i = 0; i < c.others; ++i) table.AddFailure("10.0.1." + std::to_string(i));
    table.AddFailure("10.0.0.5");
    EXPECT_EQ(table.IsBlocked("10.0.0.5"), c.blocked);
}

INSTANTIATE_TEST_SUITE_P(Sequences, ProtectServerPushOut,
                         ::testing::Values(PushOutCase{2, 18, true},   // all three still in the table
                                           PushOutCase{2, 19, false},  // the first one pushed out
                                           PushOutCase{1, 0, false},   // two are not enough
                                           PushOutCase{2, 0, true},
                                           PushOutCase{3, 17, true},  // 4 of them, the oldest two at the end
                                           PushOutCase{3, 19, false}));

TEST(ProtectServer, StartsEmptyAndResetFreesEveryAddress) {
    TProtectServer table;
    for (const std::string& slot : table.Table()) EXPECT_EQ(slot, "0.0.0.0");
    for (int i = 0; i < 3; ++i) {
        table.AddFailure("10.0.0.5");
        table.AddFailure("10.0.0.6");
    }
    EXPECT_TRUE(table.IsBlocked("10.0.0.5"));
    EXPECT_TRUE(table.IsBlocked("10.0.0.6"));
    // Both addresses had three entries each, and after the reset neither counts; every slot reads
    // as on a fresh table.
    table.ResetTable();
    EXPECT_FALSE(table.IsBlocked("10.0.0.5"));
    EXPECT_FALSE(table.IsBlocked("10.0.0.6"));
    for (const std::string& slot : table.Table()) EXPECT_EQ(slot, "0.0.0.0");
}

TEST(ProtectServer, NewestFirstAndTheQueryChangesNothing) {
    TProtectServer table;
    table.AddFailure("a");
    table.AddFailure("b");
    const auto before = table.Table();
    EXPECT_FALSE(table.IsBlocked("a"));
    // IsBlocked only reads. The image copied before the query equals the image after it.
    EXPECT_EQ(table.Table(), before);
    EXPECT_EQ(before[0], "b");
    EXPECT_EQ(before[1], "a");
    EXPECT_EQ(before[2], "0.0.0.0");
}

TEST(ProtectServer, WholeExactAddressesOnly) {
    TProtectServer table;
    for (int i = 0; i < 3; ++i) table.AddFailure("10.0.0.5");
    EXPECT_FALSE(table.IsBlocked("10.0.0.50"));
    EXPECT_FALSE(table.IsBlocked("10.0.0."));
    EXPECT_FALSE(table.IsBlocked("10.0.0.5 "));
}

}  // namespace
}  // namespace vftp
