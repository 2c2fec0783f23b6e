// One-time conversion of the user files of earlier versions into the user table.
#include <unistd.h>

#include "app/user_store.h"
#include "platform/atomic_file.h"

namespace vftp {

namespace {

constexpr const char* kSinglePathNotice =
    "Die Freigabemöglichkeiten dieser Version gehen über die früherer Versionen hinaus. Es ist nun "
    "möglich mehr als einen Ordner pro User freizugeben. Aus diesem Grund wurde das Format der Datei "
    "FTPUSERS.DAT geändert. Um Ihnen eine erneute Eingabe Ihrer Daten zu ersparen, werden Ihre alten "
    "Freigabedaten nun in das neue Format konvertiert.";

constexpr const char* kMultiPathNotice =
    "Diese Version führt Benutzer Ratios ein. Ihre Benutzerdaten werden nun in ein neues Format "
    "konvertiert. Die alten Daten werden in der Datei VFTPUSERS.OLD gesichert. Die neue Freigabedatei "
    "heißt VFTPUSERS3.USR. Danke für Ihr Vertrauen in diese Software und weiterhin viel Spaß.";

constexpr std::size_t kSinglePathRecordSize = 360;
constexpr std::size_t kMultiPathRecordSize = 1125;

template <std::size_t N>
std::string_view Field(const unsigned char* record, std::size_t offset, ShortString<N>& scratch) {
    scratch.Load(record + offset);
    return scratch.view();
}

void SetFreshRatio(TUserRecord& slot) {
    slot.Ratio = "1/1";
    slot.BytesIn = 1;
    slot.BytesOut = 1;
    slot.FilesIn = 1;
    slot.FilesOut = 1;
}

// Reads whole old records; returns how many, and fills `result` when the file fell short.
std::size_t ReadOldRecords(const std::string& path, std::size_t recordSize, std::string& content,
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

void RemoveConverted(const std::string& path, UserFileResult& result) {
    // Left in place, it would be converted again over the saved table at every start.
    if (FileExists(path) && ::unlink(path.c_str()) != 0) {
        result.ok = false;
        result.file = path;
        result.error = path + ": cannot be deleted";
    }
}

}  // namespace

UserFileResult TUserStore::ImportSinglePathUsers() {
    ShowInformation(kSinglePathNotice);
    const std::string path = PathOf(kSinglePathUserFileName);
    UserFileResult result;
    std::string content;
    const std::size_t slots = ReadOldRecords(path, kSinglePathRecordSize, content, result);
    ShortString<50> name;
    ShortString<254> folder;
    ShortString<2> rights;
    for (std::size_t k = 0; k < slots; ++k) {
        const auto* old = reinterpret_cast<const unsigned char*>(content.data() + k * kSinglePathRecordSize);
        TUserRecord& slot = (*table_)[k];
        slot.UserName = Field(old, 0, name);
        slot.Password = Field(old, 51, name);
        slot.Path1 = Field(old, 102, folder);
        slot.Path2 = "";
        slot.Path3 = "";
        slot.Path4 = "";
        slot.Rights = Field(old, 357, rights);
        SetFreshRatio(slot);
    }
    if (!result.ok) {
        // The old file stays where it is, to be converted again.
        FinishIncompleteRead(slots, result, false);
        return result;
    }
    RemoveConverted(path, result);
    return result;
}

UserFileResult TUserStore::ImportMultiPathUsers() {
    namespace at = user_record_layout;
    ShowInformation(kMultiPathNotice);
    const std::string path = PathOf(kMultiPathUserFileName);
    UserFileResult result;
    std::string content;
    const std::size_t slots = ReadOldRecords(path, kMultiPathRecordSize, content, result);
    ShortString<50> name;
    ShortString<254> folder;
    ShortString<2> rights;
    for (std::size_t k = 0; k < slots; ++k) {
        const auto* old = reinterpret_cast<const unsigned char*>(content.data() + k * kMultiPathRecordSize);
        TUserRecord& slot = (*table_)[k];
        slot.UserName = Field(old, at::kUserName, name);
        slot.Password = Field(old, at::kPassword, name);
        slot.Path1 = Field(old, at::kPath1, folder);
        slot.Path2 = Field(old, at::kPath2, folder);
        slot.Path3 = Field(old, at::kPath3, folder);
        slot.Path4 = Field(old, at::kPath4, folder);
        slot.Rights = Field(old, at::kRights, rights);
        SetFreshRatio(slot);
    }
    if (!result.ok) {
        FinishIncompleteRead(slots, result, false);
        return result;
    }
    // The backup keeps an earlier backup of the same name; the file goes either way.
    RenameNoReplace(path, PathOf(kMultiPathBackupFileName));
    RemoveConverted(path, result);
    return result;
}

}  // namespace vftp
