// TProtectServer: the brute force table. Remembers the addresses of the 21 most recent failed logins;
// an address with three or more of them is blocked.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace vftp {

class TProtectServer {
public:
    static constexpr int kSlots = 21;

    TProtectServer() { ResetTable(); }
    void ResetTable();
    void AddFailure(std::string_view address);
    bool IsBlocked(std::string_view address) const;
    const std::array<std::string, kSlots>& Table() const { return table_; }

private:
    std::array<std::string, kSlots> table_;
};

}  // namespace vftp
