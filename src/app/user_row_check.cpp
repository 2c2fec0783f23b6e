/*
 * Checks the rows of the user editor before they go into the user table, and copies each row that
 * passes into its fixed-size record. CheckAndCopyUserRows works slot by slot: it appends final
 * backslashes to the row, checks it, then copies it. At the first refusal, the slots before it are
 * already copied and the rest keep their old records. The refusal texts are German whatever the
 * language letter is.
 */
#include "app/user_row_check.h"

#include "app/wildcards.h"
#include "ftp/ftp_text.h"
#include "platform/drive_table.h"

namespace vftp {

namespace {

// German in both languages.
constexpr const char* kNoMainPath1 = "Der Pfad des Users ";
constexpr const char* kNoMainPath2 =
    " enthält keine Daten. Tragen Sie hier unbedingt den Hauptpfad des Users ein."
    " Vorgang abgebrochen!";
constexpr const char* kProgramFolderLeadIns[4] = {"Der Pfad des Users ", "Der Pfad 2 des Users ",
                                                  "Der Pfad 3 des Users ", "Der Pfad 4 des Users "};
constexpr const char* kProgramFolderEnd =
    " verweist auf den eigenen Programmordner. Da hier auch die Steuerdateien liegen"
    " stellt dies ein Sicherheitsrisiko dar. Ändern Sie bitte den Pfad."
    " Vorgang abgebrochen!";
constexpr const char* kRatio1 = "Das Ratio des Users ";
constexpr const char* kRatioUpdateEnd =
    " hat eine falsche Syntax (schreibweise).  Ändern Sie bitte den Wert. Vorgang abgebrochen!";
constexpr const char* kRatioOkEnd =
    " hat eine falsche Syntax (schreibweise). Ändern Sie bitte den Wert. Vorgang abgebrochen!";
constexpr const char* kPassword1 = "Das Passwort des Users ";
constexpr const char* kPassword2 = " ist länger als 37 Zeichen. Vorgang abgebrochen!";

}  // namespace

// Takes the local form of the host folder when HostToLocal gives one, and otherwise the folder as
// it is. It then ends it with a backslash so it can equal a user path after AddFinalBackslashes;
// an empty folder becomes a single backslash.
std::string ProgramFolderLocal(const std::string& hostFolder) {
    std::string local = HostToLocal(hostFolder).value_or(hostFolder);
    if (local.empty() || local.back() != '\\') local += '\\';
    return local;
}

void AddFinalBackslashes(TUserRow& row) {
    for (std::string& path : row.Paths)
        if (!path.empty() && path.back() != '\\') path += '\\';
}

std::optional<std::string> CheckUserRow(const TUserRow& row, const TUserRowRules& rules) {
    const std::string& name = row.UserName;
    // Only a named row needs its first path; a row with no name passes this check even without
    // paths.
    if (!name.empty() && row.Paths[0].empty()) return kNoMainPath1 + name + kNoMainPath2;
    // Only the folder itself: the control files lie there, not in the folders below it.
    const std::string program = UpperAscii(rules.ProgramFolder);
    // Both sides are upper-cased, so ASCII case does not matter; k picks the message that names
    // path 1, 2, 3 or 4.
    for (std::size_t k = 0; k < row.Paths.size(); ++k)
        if (!row.Paths[k].empty() && UpperAscii(row.Paths[k]) == program)
            return kProgramFolderLeadIns[k] + name + kProgramFolderEnd;
    if (!Match(row.Ratio, "*/*") ||
        (rules.RefuseLongRatio && row.Ratio.size() > decltype(TUserRecord::Ratio)::kCapacity))
        return kRatio1 + name + (rules.RatioEnd == RatioMessageEnd::Ok ? kRatioOkEnd : kRatioUpdateEnd);
    // Checked on the full string, before CopyUserRow would cut it to the field's 50 bytes.
    if (row.Password.size() > kMaxUserPassword) return kPassword1 + name + kPassword2;
    return std::nullopt;
}

// Copies only each field's visible bytes, so bytes past a field's length never reach the row.
TUserRow UserRowOf(const TUserRecord& record) {
    return TUserRow{record.UserName.str(),
                    record.Password.str(),
                    {record.Path1.str(), record.Path2.str(), record.Path3.str(), record.Path4.str()},
                    record.Rights.str(),
                    record.Ratio.str()};
}

// Each assignment cuts the value to the field's capacity and leaves the bytes past the new length
// as they were. The counters are not touched, so a slot keeps its transfer statistics.
void CopyUserRow(const TUserRow& row, TUserRecord& record) {
    record.UserName = row.UserName;
    record.Password = row.Password;
    record.Path1 = row.Paths[0];
    record.Path2 = row.Paths[1];
    record.Path3 = row.Paths[2];
    record.Path4 = row.Paths[3];
    record.Rights = row.Rights;
    record.Ratio = row.Ratio;
}

std::optional<std::string> CheckAndCopyUserRows(std::array<TUserRow, kUserSlotCount>& rows, UserTableArray& table,
                                                const TUserRowRules& rules) {
    for (std::size_t r = 0; r < rows.size(); ++r) {
        AddFinalBackslashes(rows[r]);
        if (std::optional<std::string> refusal = CheckUserRow(rows[r], rules)) return refusal;
        CopyUserRow(rows[r], table[r]);
    }
    return std::nullopt;
}

}  // namespace vftp
