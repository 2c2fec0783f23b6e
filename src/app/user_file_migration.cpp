// One-time conversion of the user files of earlier versions into the user table.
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

}  // namespace

// Where a user file of an earlier version keeps its fields; it holds the first pathCount of the four roots.
struct OldUserFormat {
    const char* notice;
    const char* fileName;
    const char* backupName;  // nullptr: the converted file is only removed
    std::size_t recordSize;
    std::size_t userName;
    std::size_t password;
    std::size_t rights;
    std::size_t pathCount;
    std::size_t paths[4];
};

UserFileResult TUserStore::ImportSinglePathUsers() {
    constexpr OldUserFormat format{.notice = kSinglePathNotice,
                                   .fileName = kSinglePathUserFileName,
                                   .backupName = nullptr,
                                   .recordSize = kSinglePathRecordSize,
                                   .userName = 0,
                                   .password = 51,
                                   .rights = 357,
                                   .pathCount = 1,
                                   .paths = {102}};
    return ImportOldUsers(format);
}

UserFileResult TUserStore::ImportMultiPathUsers() {
    namespace at = user_record_layout;
    constexpr OldUserFormat format{.notice = kMultiPathNotice,
                                   .fileName = kMultiPathUserFileName,
                                   .backupName = kMultiPathBackupFileName,
                                   .recordSize = kMultiPathRecordSize,
                                   .userName = at::kUserName,
                                   .password = at::kPassword,
                                   .rights = at::kRights,
                                   .pathCount = 4,
                                   .paths = {at::kPath1, at::kPath2, at::kPath3, at::kPath4}};
    return ImportOldUsers(format);
}

UserFileResult TUserStore::ImportOldUsers(const OldUserFormat& format) {
    ShowInformation(format.notice);
    const std::string path = PathOf(format.fileName);
    UserFileResult result;
    std::string content;
    const std::size_t slots = ReadRecords(path, format.recordSize, content, result);
    ShortString<50> name;
    ShortString<254> folder;
    ShortString<2> rights;
    for (std::size_t k = 0; k < slots; ++k) {
        const auto* old = reinterpret_cast<const unsigned char*>(content.data() + k * format.recordSize);
        TUserRecord& slot = (*table_)[k];
        slot.UserName = Field(old, format.userName, name);
        slot.Password = Field(old, format.password, name);
        ShortString<254>* roots[4] = {&slot.Path1, &slot.Path2, &slot.Path3, &slot.Path4};
        for (std::size_t i = 0; i < 4; ++i) {
            if (i < format.pathCount)
                *roots[i] = Field(old, format.paths[i], folder);
            else
                *roots[i] = "";
        }
        slot.Rights = Field(old, format.rights, rights);
        slot.Ratio = "1/1";
        ResetCounters(slot);
    }
    if (!result.ok) {
        // The old file stays where it is, to be converted again.
        FinishIncompleteRead(slots, result, false);
        return result;
    }
    // The backup keeps an earlier backup of the same name; the file goes either way.
    if (format.backupName != nullptr) RenameNoReplace(path, PathOf(format.backupName));
    // Left in place, it would be converted again over the saved table at every start.
    RemoveFile(path, result);
    return result;
}

}  // namespace vftp
