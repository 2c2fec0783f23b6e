// The brute force table: a short history of failed logins, newest first; nothing here is timed.
#include "app/protect_server.h"

#include <algorithm>

namespace vftp {

namespace {
// Never a client's peer address, so an empty slot counts for nobody.
constexpr const char* kEmptySlot = "0.0.0.0";
constexpr int kBlockingFailures = 3;
}  // namespace

void TProtectServer::ResetTable() { table_.fill(kEmptySlot); }

void TProtectServer::AddFailure(std::string_view address) {
    // The oldest failure drops out at the end; the newest takes slot 0.
    std::move_backward(table_.begin(), table_.end() - 1, table_.end());
    table_[0] = std::string(address);
}

bool TProtectServer::IsBlocked(std::string_view address) const {
    const auto count =
        std::count_if(table_.begin(), table_.end(), [&](const std::string& slot) { return slot == address; });
    return count >= kBlockingFailures;
}

}  // namespace vftp
