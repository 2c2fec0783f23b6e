// User table: loading, saving and lookups by name. Conversions of older files are in
// user_file_migration.cpp.
#include "app/user_store.h"

#include <unistd.h>

#include <optional>
#include <utility>

#include "app/uencrypt.h"
#include "ftp/ftp_text.h"
#include "platform/atomic_file.h"
#include "platform/date_time.h"
#include "platform/text_number.h"

namespace vftp {

namespace {

// Blanks before the number are allowed, after it not.
std::optional<int> ParseInteger(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    // Only leading blanks are skipped here; the rest, trailing blanks included, is left to
    // ParseDecimalInt, so " 3" is read as 3.
    return ParseDecimalInt(text);
}

}  // namespace

// The table is allocated once, here, and never replaced, so the references UserTable() hands out
// stay valid as long as the store does.
TUserStore::TUserStore(std::string homeFolder, InformationHook showInformation)
    : homeFolder_(std::move(homeFolder)), showInformation_(std::move(showInformation)),
      table_(std::make_unique<UserTableArray>()) {}

// An empty home folder means the working folder, and a "/" is added only when missing: "/srv/ftp"
// and "/srv/ftp/" both give "/srv/ftp/VFTPUSERS10.USR".
std::string TUserStore::PathOf(std::string_view fileName) const {
    std::string path = homeFolder_.empty() ? std::string(".") : homeFolder_;
    if (path.back() != '/') path += '/';
    path += fileName;
    return path;
}

void TUserStore::ShowInformation(const std::string& text) const {
    if (showInformation_) showInformation_(text);
}

void TUserStore::ClearUserTable() {
    for (auto& record : *table_) MakeEmptyUserRecord(record);
}

void TUserStore::ResetTransferCounters() {
    for (auto& record : *table_) ResetCounters(record);
}

// Older formats are checked first and win over the current file, so a leftover older file would be
// read again at every start; SaveUserFile removes the ratio file for that reason. With no user
// file at all the table is emptied and the result stays ok.
UserFileResult TUserStore::LoadUserFile() {
    if (FileExists(PathOf(kSinglePathUserFileName))) return ImportSinglePathUsers();
    if (FileExists(PathOf(kMultiPathUserFileName))) return ImportMultiPathUsers();

    const std::string ratioFile = PathOf(kRatioUserFileName);
    const std::string ratioFileOld = PathOf(kRatioUserFileOldName);
    // A rename that fails (the new name is taken) leaves the old file alone.
    if (FileExists(ratioFileOld)) RenameNoReplace(ratioFileOld, ratioFile);
    // The ratio file's passwords are taken as they stand, without deciphering.
    if (FileExists(ratioFile)) return ReadUserRecords(ratioFile, false);

    const std::string userFile = PathOf(kUserFileName);
    if (FileExists(userFile)) return ReadUserRecords(userFile, true);
    ClearUserTable();
    return {};
}

// Counts only whole records. With 1152-byte records a 3000-byte file gives 2 slots and the error
// "path: 3000 of 288000 bytes", while bytes beyond a full table are ignored and still count as ok.
// On a failed read the error from ReadWholeFile is kept, and the slot count still comes from
// content.
std::size_t TUserStore::ReadRecords(const std::string& path, std::size_t recordSize, std::string& content,
                                    UserFileResult& result) {
    const bool readable = ReadWholeFile(path, content, &result.error);
    const std::size_t slots = std::min(kUserSlotCount, content.size() / recordSize);
    if (readable && slots == kUserSlotCount) return slots;
    result.ok = false;
    result.file = path;
    if (readable) {
        result.error = path + ": " + std::to_string(content.size()) + " of " +
                       std::to_string(kUserSlotCount * recordSize) + " bytes";
    }
    return slots;
}

// A file that is already missing is no error; only a failed unlink marks the result.
void TUserStore::RemoveFile(const std::string& path, UserFileResult& result) {
    if (FileExists(path) && ::unlink(path.c_str()) != 0) {
        result.ok = false;
        result.file = path;
        result.error = path + ": cannot be deleted";
    }
}

// The slots the file covers are loaded in order. On a short or failed read the rest are emptied
// and the file is put aside, so a later save cannot overwrite it with the part that was read.
UserFileResult TUserStore::ReadUserRecords(const std::string& path, bool enciphered) {
    constexpr std::size_t kRecordSize = user_record_layout::kRecordSize;
    UserFileResult result;
    std::string content;
    const std::size_t slots = ReadRecords(path, kRecordSize, content, result);
    for (std::size_t k = 0; k < slots; ++k) {
        TUserRecord& record = (*table_)[k];
        LoadUserRecord(record, reinterpret_cast<const unsigned char*>(content.data() + k * kRecordSize));
        // The assignment keeps the password's first 50 bytes.
        if (enciphered) record.Password = DecryptText(record.Password.view(), kUserFileKey);
    }
    if (!result.ok) FinishIncompleteRead(slots, result, true);
    return result;
}

void TUserStore::FinishIncompleteRead(std::size_t slotsRead, UserFileResult& result, bool keepAside) {
    // Slots the file did not reach get the empty record rather than zero counters.
    for (std::size_t k = slotsRead; k < kUserSlotCount; ++k) MakeEmptyUserRecord((*table_)[k]);
    // When the rename aside fails, the path is remembered, and SaveUserFile keeps refusing until
    // the file has been moved.
    if (keepAside && !KeepAside(result.file, result)) unreadableFile_ = result.file;
}

// Tries the name + ".bad" + today's date, then the same name with ".2" up to ".100", and takes the
// first free one. A failed rename ends the search at once rather than trying further names.
bool TUserStore::KeepAside(const std::string& path, UserFileResult& result) {
    if (!FileExists(path)) return true;  // gone meanwhile: nothing left to protect
    const std::string base = path + ".bad" + FormatDateTime("yyyy-mm-dd", Now());
    std::string error = "no free name";
    for (int n = 1; n <= 100; ++n) {
        const std::string name = n == 1 ? base : base + "." + std::to_string(n);
        if (FileExists(name)) continue;
        if (RenameNoReplace(path, name, &error)) {
            result.keptAs = name;
            return true;
        }
        break;
    }
    if (!result.error.empty()) result.error += "; ";
    result.error += "cannot keep it aside: " + error;
    return false;
}

UserFileResult TUserStore::SaveUserFile() {
    UserFileResult result;
    // A remembered unreadable file that has meanwhile disappeared needs no moving; one that is
    // still there blocks the save until it is renamed aside.
    if (!unreadableFile_.empty()) {
        if (FileExists(unreadableFile_) && !KeepAside(unreadableFile_, result)) {
            result.ok = false;
            result.file = unreadableFile_;
            return result;
        }
        unreadableFile_.clear();
    }

    constexpr std::size_t kRecordSize = user_record_layout::kRecordSize;
    std::string image(kUserSlotCount * kRecordSize, '\0');
    for (std::size_t k = 0; k < kUserSlotCount; ++k) {
        TUserRecord& record = (*table_)[k];
        // The enciphered password passes through the record, so the bytes beyond the plain
        // password afterwards hold what the file holds there.
        record.Password = EncryptText(record.Password.view(), kUserFileKey);
        StoreUserRecord(record, reinterpret_cast<unsigned char*>(image.data() + k * kRecordSize));
        // Deciphering again leaves the table holding plain passwords for the lookups after the
        // save.
        record.Password = DecryptText(record.Password.view(), kUserFileKey);
    }

    const std::string userFile = PathOf(kUserFileName);
    // On a failed write the ratio file is also left where it is.
    if (!ReplaceFileContent(userFile, image, &result.error)) {
        result.ok = false;
        result.file = userFile;
        return result;
    }
    // A copy left behind would be loaded instead of this file at the next start.
    RemoveFile(PathOf(kRatioUserFileName), result);
    return result;
}

int TUserStore::getUserIDbyName(std::string_view name) const {
    for (std::size_t k = 0; k < kUserSlotCount; ++k) {
        if ((*table_)[k].UserName == name) return static_cast<int>(k);
    }
    return -1;
}

const TUserRecord* TUserStore::FindUser(std::string_view name) const {
    const int id = getUserIDbyName(name);
    return id < 0 ? nullptr : &(*table_)[static_cast<std::size_t>(id)];
}

TUserRecord* TUserStore::FindUser(std::string_view name) {
    // The record lies in this object's own table, so the non-const overload reuses the const
    // search and drops const from its answer.
    return const_cast<TUserRecord*>(std::as_const(*this).FindUser(name));
}

std::string TUserStore::getUserRightsbyName(std::string_view name) const { return RightsOf(FindUser(name)); }

double TUserStore::getUserRatiobyName(std::string_view name) const { return RatioOf(FindUser(name)); }

int TUserStore::getUserDrivesbyName(std::string_view name) const { return DrivesOf(FindUser(name)); }

std::string RightsOf(const TUserRecord* user) { return user ? user->Rights.str() : std::string("r"); }

// The text after the last "/" is the divisor: "3/2" gives 1.5 and " 2/ 4" gives 0.5. No slash, a
// part that does not parse, or a zero on either side each give 1.0.
double RatioOf(const TUserRecord* user) {
    if (!user) return 1.0;
    const std::string_view ratio = user->Ratio.view();
    const auto slash = ratio.rfind('/');
    if (slash == std::string_view::npos) return 1.0;
    const auto in = ParseInteger(ratio.substr(0, slash));
    const auto out = ParseInteger(ratio.substr(slash + 1));
    if (!in || !out || *in == 0 || *out == 0) return 1.0;
    return static_cast<double>(*in) / static_cast<double>(*out);
}

// A path of only blanks or control characters is not counted, so a known user whose four paths are
// all blank gives 0 rather than -1.
int DrivesOf(const TUserRecord* user) {
    if (!user) return -1;
    int count = 0;
    for (const auto* path : {&user->Path1, &user->Path2, &user->Path3, &user->Path4}) {
        if (!TrimBlanksAndControls(path->view()).empty()) ++count;
    }
    return count;
}

}  // namespace vftp
