// The user table and the user file it is kept in.
//
// TUserStore owns the 250 user records (`UserTable`), loads them from the user file in the home
// folder (converting the files of earlier versions once), writes them back, and answers the
// lookups by user name. Passwords are plain in the table and enciphered in the file. Nothing here
// throws for I/O: load and save report a UserFileResult, and conversion notices go to the
// `showInformation` hook the application supplies.
//
// A user file that exists but cannot be read whole is never overwritten with the part that was
// read: it is renamed aside (name + ".bad" + date) at once, and while that has not succeeded
// SaveUserFile refuses to write. Saves replace the file through a temporary file, so a failed
// save leaves the previous file whole.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/user_record.h"

namespace vftp {

inline constexpr std::size_t kUserSlotCount = 250;
inline constexpr const char* kUserFileName = "VFTPUSERS10.USR";
// Earlier versions, read only to convert them.
inline constexpr const char* kSinglePathUserFileName = "FTPUSERS.DAT";  // 360-byte records
inline constexpr const char* kMultiPathUserFileName = "VFTPUSERS.DAT";  // 1125-byte records
inline constexpr const char* kMultiPathBackupFileName = "VFTPUSERS.OLD";
inline constexpr const char* kRatioUserFileOldName = "VFTPUSERS3.DAT";  // 1152 bytes, plain passwords
inline constexpr const char* kRatioUserFileName = "VFTPUSERS3.USR";

using UserTableArray = std::array<TUserRecord, kUserSlotCount>;

// Outcome of a load or save. On failure `file` names the file concerned and `error` says why;
// `keptAs` names the copy an unreadable user file was renamed to (empty when none was made).
struct OldUserFormat;  // user_file_migration.cpp

struct UserFileResult {
    bool ok = true;
    std::string file;
    std::string error;
    std::string keptAs;
};

class TUserStore {
public:
    using InformationHook = std::function<void(const std::string&)>;

    // `homeFolder` holds the user files; `showInformation` shows a conversion notice and returns
    // when the operator has read it (may be empty).
    explicit TUserStore(std::string homeFolder, InformationHook showInformation = {});

    // All slots start zeroed (empty strings, counters 0) until a load or ClearUserTable.
    UserTableArray& UserTable() { return *table_; }
    const UserTableArray& UserTable() const { return *table_; }

    UserFileResult LoadUserFile();
    UserFileResult SaveUserFile();
    // The empty record in every slot.
    void ClearUserTable();
    // Sets the four transfer counters of every slot back to 1.
    void ResetTransferCounters();

    // Exact, case-sensitive name comparisons; the lowest matching slot wins. An empty name finds
    // the first unused slot.
    int getUserIDbyName(std::string_view name) const;
    // The record of that slot; nullptr when no slot matches.
    const TUserRecord* FindUser(std::string_view name) const;
    TUserRecord* FindUser(std::string_view name);
    std::string getUserRightsbyName(std::string_view name) const;  // "r" when unknown
    double getUserRatiobyName(std::string_view name) const;        // in / out, else 1.0
    int getUserDrivesbyName(std::string_view name) const;          // non-blank paths, -1 when unknown

    std::string PathOf(std::string_view fileName) const;

private:
    UserFileResult ImportSinglePathUsers();
    UserFileResult ImportMultiPathUsers();
    // Both conversions: the notice, the old records into the slots, then the old file backed up or removed.
    UserFileResult ImportOldUsers(const OldUserFormat& format);
    // Reads 1152-byte records into the slots; `enciphered` deciphers the passwords.
    UserFileResult ReadUserRecords(const std::string& path, bool enciphered);
    // Reads the file into `content`; returns how many whole records (up to the slot count) it
    // holds, and fills `result` when it cannot be read or holds fewer than a full table.
    static std::size_t ReadRecords(const std::string& path, std::size_t recordSize, std::string& content,
                                   UserFileResult& result);
    // Deletes the file if it is there; fills `result` when it stays.
    static void RemoveFile(const std::string& path, UserFileResult& result);
    // Fills the slots that a short read left unset and keeps an unreadable user file aside.
    void FinishIncompleteRead(std::size_t slotsRead, UserFileResult& result, bool keepAside);
    bool KeepAside(const std::string& path, UserFileResult& result);
    void ShowInformation(const std::string& text) const;

    std::string homeFolder_;
    InformationHook showInformation_;
    std::unique_ptr<UserTableArray> table_;
    std::string unreadableFile_;  // a user file still to be kept aside before the next save
};

// The answers of the lookups by name, for a record FindUser gave (nullptr: no such user), so that
// a caller needing several of them searches the table once.
std::string RightsOf(const TUserRecord* user);  // "r" when unknown
double RatioOf(const TUserRecord* user);        // in / out, else 1.0
int DrivesOf(const TUserRecord* user);          // non-blank paths, -1 when unknown

}  // namespace vftp
