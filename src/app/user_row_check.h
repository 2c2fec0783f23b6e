// The checks a user row passes before it reaches the user table.
//
// The user dialog's "Aktualisieren" and "OK" and the headless users command refuse a row with the same
// German messages, in the same order: main path, program folder, ratio, password. Pure text rules: no
// window, no file.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "app/user_store.h"

namespace vftp {

// One row of the user grid, in the order of its columns.
struct TUserRow {
    std::string UserName;
    std::string Password;
    std::array<std::string, 4> Paths;  // Path1 (main path) to Path4, local form (C:\...)
    std::string Rights;
    std::string Ratio;

    friend bool operator==(const TUserRow&, const TUserRow&) = default;
};

// Longer passwords do not survive the user file's cipher, so they are refused rather than cut.
inline constexpr std::size_t kMaxUserPassword = 37;

// "Aktualisieren" words its ratio message with two blanks before "Ändern", "OK" with one.
enum class RatioMessageEnd { Update, Ok };

struct TUserRowRules {
    std::string ProgramFolder;  // local form with its final "\": refused as a user's path
    RatioMessageEnd RatioEnd = RatioMessageEnd::Update;
    bool RefuseLongRatio = false;  // the users command refuses a ratio the record would cut
};

// The program's own folder in local form, with its final "\".
std::string ProgramFolderLocal(const std::string& hostFolder);

// Appends "\" to each non-empty path that does not end with one.
void AddFinalBackslashes(TUserRow& row);

// The German message that refuses the row, or nullopt when it may be copied.
std::optional<std::string> CheckUserRow(const TUserRow& row, const TUserRowRules& rules);

// The record's fields as a row, and a row into the record (each field cut to its length; counters kept).
TUserRow UserRowOf(const TUserRecord& record);
void CopyUserRow(const TUserRow& row, TUserRecord& record);

// "Aktualisieren" over all slots in order: final backslashes added (in `rows` too), each row checked and
// copied into `table`. Stops at the first refused row and returns its message; the rows above it are
// already copied, it and the rows below are not.
std::optional<std::string> CheckAndCopyUserRows(std::array<TUserRow, kUserSlotCount>& rows, UserTableArray& table,
                                                const TUserRowRules& rules);

}  // namespace vftp
