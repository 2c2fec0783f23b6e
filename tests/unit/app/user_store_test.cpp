/*
 * Runs TUserStore against a temporary folder for each test, checking the 250-record user file
 * VFTPUSERS10.USR byte for byte and the way older files are taken over. The older files are
 * FTPUSERS.DAT with 360-byte records, VFTPUSERS.DAT with 1125-byte records, and VFTPUSERS3.DAT or
 * VFTPUSERS3.USR with plain passwords. Loading picks one source, converts or renames it, and
 * reports conversions through the notice callback that the fixture collects. Saving writes the
 * current layout with enciphered passwords. Damaged files are moved aside and not overwritten. The
 * lookups by name work on the table in memory.
 */
#include "app/user_store.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/uencrypt.h"

#include "support/temp_folder.h"

namespace vftp {
namespace {

namespace fs = std::filesystem;
namespace at = user_record_layout;

// 250 records of at::kRecordSize bytes each: 250 * 1152 = 288000.
constexpr std::size_t kFileSize = 288000;

// Writes a length-prefixed string field into a record image.
void PutField(std::string& image, std::size_t offset, const std::string& value) {
    // The length is a single byte, so values must stay under 256 characters. Bytes after the
    // copied string keep whatever the image held, which lets a test leave the remains of a longer
    // value behind a shorter length.
    image[offset] = static_cast<char>(value.size());
    std::memcpy(image.data() + offset + 1, value.data(), value.size());
}

class UserStoreTest : public ::testing::Test {
protected:
    std::unique_ptr<TUserStore> NewStore() {
        // Every notice the store sends is collected, so tests can count conversion messages and
        // check that ordinary loads send none.
        return std::make_unique<TUserStore>(home_, [this](const std::string& text) { notices_.push_back(text); });
    }
    std::string Path(const std::string& name) const { return home_ + "/" + name; }
    void Put(const std::string& name, const std::string& content) {
        // The stream is a temporary, so it is flushed and closed at the end of the statement,
        // before any store opens the file.
        std::ofstream(Path(name), std::ios::binary) << content;
    }
    std::string Get(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The names are sorted so the listing can be compared with a vector. An exact comparison also
    // shows that no backup or temporary file was left behind.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(home_)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    // An empty record is not all zero bytes: rights "r", ratio "1/1" and all four counters 1.
    static void ExpectEmptyRecord(const TUserRecord& r) {
        EXPECT_TRUE(r.UserName.empty());
        EXPECT_TRUE(r.Password.empty());
        EXPECT_TRUE(r.Path1.empty() && r.Path2.empty() && r.Path3.empty() && r.Path4.empty());
        EXPECT_EQ(r.Rights.str(), "r");
        EXPECT_EQ(r.Ratio.str(), "1/1");
        EXPECT_EQ(r.BytesIn, 1);
        EXPECT_EQ(r.BytesOut, 1);
        EXPECT_EQ(r.FilesIn, 1);
        EXPECT_EQ(r.FilesOut, 1);
    }

    test::TempFolder temp_{"vftp-users"};
    // home_ is declared after temp_, so temp_ already exists when its path is taken here.
    std::string home_ = temp_.Path();
    std::vector<std::string> notices_;
};

// Without any user file the load still succeeds with empty records, and the first save creates
// only the current file.
TEST_F(UserStoreTest, FirstStartHasEmptyRecordsAndWritesAFullFile) {
    auto store = NewStore();
    const UserFileResult loaded = store->LoadUserFile();
    EXPECT_TRUE(loaded.ok);
    for (const auto& record : store->UserTable()) ExpectEmptyRecord(record);
    ASSERT_TRUE(store->SaveUserFile().ok);
    EXPECT_EQ(Files(), std::vector<std::string>{"VFTPUSERS10.USR"});
    const std::string image = Get("VFTPUSERS10.USR");
    ASSERT_EQ(image.size(), kFileSize);
    // Rights are written as length 1, the character, and then zeros up to the end of the field.
    EXPECT_EQ(image.substr(at::kRights, 3), std::string("\x01r\0", 3));
    EXPECT_EQ(image.substr(at::kRatio, 4),
              "\x03"
              "1/1");
    // Counters are stored as 4-byte little-endian integers, so the value 1 is 01 00 00 00.
    EXPECT_EQ(image.substr(at::kBytesIn, 4), std::string("\x01\0\0\0", 4));
    EXPECT_TRUE(notices_.empty());
}

TEST_F(UserStoreTest, RecordFieldsLieAtTheirOffsets) {
    auto store = NewStore();
    store->ClearUserTable();
    TUserRecord& r = store->UserTable()[3];
    r.UserName = "bob";
    r.Password = "a";
    r.Path1 = "C:\\ftp\\";
    r.Path2 = "D:\\two\\";
    r.Path3 = "E:\\three\\";
    r.Path4 = "F:\\four\\";
    r.Rights = "a";
    r.Ratio = "2/1";
    // 0x01020304 is written as bytes 04 03 02 01, -2 as fe ff ff ff in two's complement, and
    // 2147483647 as ff ff ff 7f.
    r.BytesIn = 0x01020304;
    r.BytesOut = -2;
    r.FilesIn = 7;
    r.FilesOut = 2147483647;
    ASSERT_TRUE(store->SaveUserFile().ok);
    // Enciphering happens only on the way to the disk; after the save the record in memory holds
    // the plain password again.
    EXPECT_EQ(r.Password.str(), "a");  // plain again in memory

    const std::string image = Get("VFTPUSERS10.USR");
    ASSERT_EQ(image.size(), kFileSize);
    // Slot 3 begins at 3 * kRecordSize in the file; the field offsets are counted from the start
    // of a record.
    const std::string rec = image.substr(3 * at::kRecordSize, at::kRecordSize);
    EXPECT_EQ(rec.substr(at::kUserName, 4),
              "\x03"
              "bob");
    EXPECT_EQ(rec.substr(at::kPassword, 3),
              "\x02"
              "zC");  // one character enciphers to two
    EXPECT_EQ(rec.substr(at::kPath1, 8),
              "\x07"
              "C:\\ftp\\");
    EXPECT_EQ(rec.substr(at::kPath2, 8),
              "\x07"
              "D:\\two\\");
    EXPECT_EQ(rec.substr(at::kPath3, 10),
              "\x09"
              "E:\\three\\");
    EXPECT_EQ(rec.substr(at::kPath4, 9),
              "\x08"
              "F:\\four\\");
    EXPECT_EQ(rec.substr(at::kRights, 2),
              "\x01"
              "a");
    EXPECT_EQ(rec.substr(at::kRatio, 4),
              "\x03"
              "2/1");
    EXPECT_EQ(rec.substr(at::kBytesIn, 16), std::string("\x04\x03\x02\x01"
                                                        "\xfe\xff\xff\xff"
                                                        "\x07\0\0\0"
                                                        "\xff\xff\xff\x7f",
                                                        16));

    // A second store reading the same folder has to get the values back, including the negative
    // and the maximal counter.
    auto reloaded = NewStore();
    ASSERT_TRUE(reloaded->LoadUserFile().ok);
    const TUserRecord& back = reloaded->UserTable()[3];
    EXPECT_EQ(back.UserName.str(), "bob");
    EXPECT_EQ(back.Password.str(), "a");
    EXPECT_EQ(back.Path4.str(), "F:\\four\\");
    EXPECT_EQ(back.BytesOut, -2);
    EXPECT_EQ(back.FilesOut, 2147483647);
}

TEST_F(UserStoreTest, FileRoundTripsByteForByteIncludingBytesBeyondTheLengths) {
    // Slot 0 as an earlier save would have left it: remains of longer values after each string.
    std::string image(kFileSize, '\0');
    for (std::size_t k = 0; k < 250; ++k) {
        std::string rec(at::kRecordSize, '\0');
        PutField(rec, at::kRights, "r");
        PutField(rec, at::kRatio, "1/1");
        // Setting only the first byte of each counter gives the value 1 in little-endian order.
        rec[at::kBytesIn] = rec[at::kBytesOut] = rec[at::kFilesIn] = rec[at::kFilesOut] = 1;
        image.replace(k * at::kRecordSize, at::kRecordSize, rec);
    }
    PutField(image, at::kUserName, "carolXYZ");
    image[at::kUserName] = 5;
    // "pw" is 2 bytes, that is 16 bits, which needs 3 six-bit characters. A length of 3 therefore
    // covers the cipher exactly and leaves "junkjunk" behind it.
    PutField(image, at::kPassword, EncryptText("pw", kUserFileKey) + "junkjunk");
    image[at::kPassword] = 3;
    PutField(image, at::kPath1, "C:\\longer\\path\\");
    image[at::kPath1] = 3;
    Put("VFTPUSERS10.USR", image);

    auto store = NewStore();
    ASSERT_TRUE(store->LoadUserFile().ok);
    EXPECT_EQ(store->UserTable()[0].UserName.str(), "carol");
    EXPECT_EQ(store->UserTable()[0].Password.str(), "pw");
    EXPECT_EQ(store->UserTable()[0].Path1.str(), "C:\\");
    ASSERT_TRUE(store->SaveUserFile().ok);
    // The saved image equals the image that was loaded, so the store writes back the bytes beyond
    // each length as they were read.
    EXPECT_EQ(Get("VFTPUSERS10.USR"), image);
}

TEST_F(UserStoreTest, PasswordsUpToThirtySevenCharactersSurviveSaveAndLoad) {
    // 37 characters are 296 bits, which needs 50 six-bit characters: exactly the room the password
    // field offers.
    const std::string p37 = "A23456789B123456789C123456789D1234567";
    auto store = NewStore();
    store->ClearUserTable();
    store->UserTable()[0].Password = "x";
    store->UserTable()[1].Password = p37;
    store->UserTable()[2].Password = p37 + "EXTRA";  // too long for the field: cut to 37
    ASSERT_TRUE(store->SaveUserFile().ok);
    // A password that is too long is cut in memory as well as in the file.
    EXPECT_EQ(store->UserTable()[2].Password.str(), p37);
    // This reads the password length byte of slot 1, which holds the 37-character password.
    EXPECT_EQ(static_cast<unsigned char>(Get("VFTPUSERS10.USR")[at::kRecordSize + at::kPassword]), 50);

    auto reloaded = NewStore();
    ASSERT_TRUE(reloaded->LoadUserFile().ok);
    EXPECT_EQ(reloaded->UserTable()[0].Password.str(), "x");
    EXPECT_EQ(reloaded->UserTable()[1].Password.str(), p37);
    EXPECT_EQ(reloaded->UserTable()[2].Password.str(), p37);
}

TEST_F(UserStoreTest, ConvertsSinglePathFile) {
    // The single-path format places the name at 0, the password at 51, the path at 102 and the
    // rights at 357 of each 360-byte record; 250 records make 90000 bytes.
    std::string old(250 * 360, '\0');
    PutField(old, 0, "alice");
    PutField(old, 51, "secret");
    PutField(old, 102, "C:\\ftp\\alice\\");
    PutField(old, 357, "a");
    PutField(old, 249 * 360, "last");
    PutField(old, 249 * 360 + 357, "w");
    Put("FTPUSERS.DAT", old);
    // When both older files exist, FTPUSERS.DAT is converted and VFTPUSERS.DAT stays where it is
    // until a later load.
    Put("VFTPUSERS.DAT", std::string(250 * 1125, '\0'));  // the older format wins

    auto store = NewStore();
    ASSERT_TRUE(store->LoadUserFile().ok);
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_EQ(notices_[0].rfind("Die Freigabemöglichkeiten dieser Version gehen über", 0), 0u);
    EXPECT_NE(notices_[0].find("in das neue Format konvertiert."), std::string::npos);
    const TUserRecord& alice = store->UserTable()[0];
    EXPECT_EQ(alice.UserName.str(), "alice");
    EXPECT_EQ(alice.Password.str(), "secret");
    EXPECT_EQ(alice.Path1.str(), "C:\\ftp\\alice\\");
    EXPECT_TRUE(alice.Path2.empty() && alice.Path3.empty() && alice.Path4.empty());
    EXPECT_EQ(alice.Rights.str(), "a");
    EXPECT_EQ(alice.Ratio.str(), "1/1");
    // A converted record gets the default ratio and counters of 1, because the old format has
    // neither.
    EXPECT_EQ(alice.BytesIn + alice.BytesOut + alice.FilesIn + alice.FilesOut, 4);
    EXPECT_EQ(store->UserTable()[249].UserName.str(), "last");
    EXPECT_EQ(store->UserTable()[249].Rights.str(), "w");
    // The converted source is deleted once its contents are in memory.
    EXPECT_FALSE(fs::exists(Path("FTPUSERS.DAT")));

    ASSERT_TRUE(store->SaveUserFile().ok);
    auto reloaded = NewStore();
    // The new file is written by now, yet VFTPUSERS.DAT is still taken over on this load, and that
    // sends a second notice.
    ASSERT_TRUE(reloaded->LoadUserFile().ok);  // now VFTPUSERS.DAT's turn
    EXPECT_EQ(notices_.size(), 2u);
}

TEST_F(UserStoreTest, ConvertsMultiPathFileAndKeepsItAsOld) {
    // Records of 1125 bytes share the current field offsets up to the rights; slot 7 begins at 7 *
    // 1125 = 7875.
    std::string old(250 * 1125, '\0');
    const std::size_t base = 7 * 1125;
    PutField(old, base + at::kUserName, "dave");
    PutField(old, base + at::kPassword, "pw");
    PutField(old, base + at::kPath1, "C:\\one\\");
    PutField(old, base + at::kPath2, "C:\\two\\");
    PutField(old, base + at::kPath3, "");
    PutField(old, base + at::kPath4, "C:\\four\\");
    PutField(old, base + at::kRights, "a");
    Put("VFTPUSERS.DAT", old);

    auto store = NewStore();
    ASSERT_TRUE(store->LoadUserFile().ok);
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_EQ(notices_[0].rfind("Diese Version führt Benutzer Ratios ein.", 0), 0u);
    EXPECT_NE(
        notices_[0].find("heißt VFTPUSERS3.USR. Danke für Ihr Vertrauen in diese Software und weiterhin viel Spaß."),
        std::string::npos);
    const TUserRecord& dave = store->UserTable()[7];
    EXPECT_EQ(dave.UserName.str(), "dave");
    EXPECT_EQ(dave.Password.str(), "pw");
    EXPECT_EQ(dave.Path2.str(), "C:\\two\\");
    EXPECT_EQ(dave.Path4.str(), "C:\\four\\");
    EXPECT_EQ(dave.Rights.str(), "a");
    EXPECT_EQ(dave.Ratio.str(), "1/1");
    EXPECT_EQ(dave.FilesOut, 1);
    // Path1, Path2 and Path4 are set and Path3 is empty, so the count of drives is 3.
    EXPECT_EQ(store->getUserDrivesbyName("dave"), 3);
    // The source is renamed to VFTPUSERS.OLD with its bytes unchanged. No current file exists
    // until a save.
    EXPECT_EQ(Files(), std::vector<std::string>{"VFTPUSERS.OLD"});
    EXPECT_EQ(Get("VFTPUSERS.OLD"), old);
}

TEST_F(UserStoreTest, MultiPathConversionDoesNotReplaceAnEarlierBackup) {
    Put("VFTPUSERS.DAT", std::string(250 * 1125, '\0'));
    Put("VFTPUSERS.OLD", "earlier");
    auto store = NewStore();
    ASSERT_TRUE(store->LoadUserFile().ok);
    // VFTPUSERS.DAT is gone after the conversion, and the backup that already existed keeps its
    // content.
    EXPECT_EQ(Files(), std::vector<std::string>{"VFTPUSERS.OLD"});
    EXPECT_EQ(Get("VFTPUSERS.OLD"), "earlier");
}

// A 1152-byte-record file with plain passwords, as the ratio version wrote it.
std::string PlainUserFile(const std::string& name, const std::string& password) {
    // Only record 0 is filled. The other slots are zero bytes, not empty records.
    std::string image(kFileSize, '\0');
    PutField(image, at::kUserName, name);
    PutField(image, at::kPassword, password);
    PutField(image, at::kRights, "w");
    PutField(image, at::kRatio, "3/1");
    image[at::kBytesIn] = 9;
    return image;
}

// The ratio version's file is renamed to VFTPUSERS3.USR without a notice, and its passwords are
// read as plain text, not deciphered.
TEST_F(UserStoreTest, RatioVersionFileIsRenamedAndLoadedWithPlainPasswords) {
    Put("VFTPUSERS3.DAT", PlainUserFile("erin", "plain"));
    auto store = NewStore();
    ASSERT_TRUE(store->LoadUserFile().ok);
    EXPECT_TRUE(notices_.empty());
    EXPECT_EQ(Files(), std::vector<std::string>{"VFTPUSERS3.USR"});
    EXPECT_EQ(store->UserTable()[0].Password.str(), "plain");
    EXPECT_EQ(store->UserTable()[0].BytesIn, 9);
    // The ratio text "3/1" becomes 3.0.
    EXPECT_EQ(store->getUserRatiobyName("erin"), 3.0);
}

TEST_F(UserStoreTest, RatioVersionFileWinsOverTheCurrentFileUntilTheNextSave) {
    Put("VFTPUSERS3.USR", PlainUserFile("frank", "old"));
    auto current = NewStore();
    current->ClearUserTable();
    current->UserTable()[0].UserName = "grace";
    // The save writes the current file and removes VFTPUSERS3.USR, so only one user file is left.
    ASSERT_TRUE(current->SaveUserFile().ok);  // writes 10.USR and removes 3.USR
    EXPECT_EQ(Files(), std::vector<std::string>{"VFTPUSERS10.USR"});

    // VFTPUSERS3.USR is put back next to the current file; the load then prefers it over the
    // current file.
    Put("VFTPUSERS3.USR", PlainUserFile("frank", "old"));
    auto store = NewStore();
    ASSERT_TRUE(store->LoadUserFile().ok);
    EXPECT_EQ(store->UserTable()[0].UserName.str(), "frank");
    EXPECT_EQ(store->UserTable()[0].Password.str(), "old");
    // Saving again writes frank's data as the current file and removes VFTPUSERS3.USR.
    ASSERT_TRUE(store->SaveUserFile().ok);
    EXPECT_EQ(Files(), std::vector<std::string>{"VFTPUSERS10.USR"});

    auto reloaded = NewStore();
    ASSERT_TRUE(reloaded->LoadUserFile().ok);
    EXPECT_EQ(reloaded->UserTable()[0].UserName.str(), "frank");
    EXPECT_EQ(reloaded->UserTable()[0].Password.str(), "old");
}

TEST_F(UserStoreTest, ShortUserFileIsKeptAsideNotOverwritten) {
    auto writer = NewStore();
    writer->ClearUserTable();
    writer->UserTable()[0].UserName = "henry";
    writer->UserTable()[0].Password = "pw";
    writer->UserTable()[2].UserName = "ivy";
    ASSERT_TRUE(writer->SaveUserFile().ok);
    // 2 * 1152 + 100 = 2404 bytes: records 0 and 1 are whole, record 2 is cut 100 bytes in.
    const std::string damaged = Get("VFTPUSERS10.USR").substr(0, 2 * at::kRecordSize + 100);
    Put("VFTPUSERS10.USR", damaged);

    auto store = NewStore();
    const UserFileResult loaded = store->LoadUserFile();
    EXPECT_FALSE(loaded.ok);
    EXPECT_EQ(loaded.file, Path("VFTPUSERS10.USR"));
    EXPECT_FALSE(loaded.error.empty());
    // The damaged file is moved to a name that begins with VFTPUSERS10.USR.bad, so the original
    // path is free for the next save.
    ASSERT_EQ(loaded.keptAs.rfind(Path("VFTPUSERS10.USR.bad"), 0), 0u) << loaded.keptAs;
    EXPECT_EQ(Get(fs::path(loaded.keptAs).filename()), damaged);
    EXPECT_FALSE(fs::exists(Path("VFTPUSERS10.USR")));
    // Whole records read are kept; the rest are empty records, not zeroed slots.
    EXPECT_EQ(store->UserTable()[0].UserName.str(), "henry");
    EXPECT_EQ(store->UserTable()[0].Password.str(), "pw");
    ExpectEmptyRecord(store->UserTable()[2]);
    ExpectEmptyRecord(store->UserTable()[249]);

    // The next save writes a full file under the current name and leaves the kept copy as it was.
    ASSERT_TRUE(store->SaveUserFile().ok);
    EXPECT_EQ(Get("VFTPUSERS10.USR").size(), kFileSize);
    EXPECT_EQ(Get(fs::path(loaded.keptAs).filename()), damaged);

    // A second damaged file the same day gets a name of its own.
    Put("VFTPUSERS10.USR", "x");
    const UserFileResult again = NewStore()->LoadUserFile();
    EXPECT_FALSE(again.ok);
    EXPECT_NE(again.keptAs, loaded.keptAs);
    EXPECT_EQ(Get(fs::path(again.keptAs).filename()), "x");
    EXPECT_EQ(Get(fs::path(loaded.keptAs).filename()), damaged);
}

TEST_F(UserStoreTest, ShortOldFileStaysForTheNextAttempt) {
    // Ten records of 360 bytes, 3600 bytes in all, far short of the 90000 the format needs.
    std::string old(10 * 360, '\0');
    PutField(old, 0, "jack");
    Put("FTPUSERS.DAT", old);
    auto store = NewStore();
    const UserFileResult loaded = store->LoadUserFile();
    EXPECT_FALSE(loaded.ok);
    EXPECT_EQ(loaded.file, Path("FTPUSERS.DAT"));
    // A damaged old file stays in place, unlike a damaged current file, so the conversion can be
    // tried again.
    EXPECT_EQ(Get("FTPUSERS.DAT"), old);
    EXPECT_EQ(store->UserTable()[0].UserName.str(), "jack");
    ExpectEmptyRecord(store->UserTable()[10]);
}

TEST_F(UserStoreTest, FailedSaveKeepsThePreviousFile) {
    auto store = NewStore();
    store->ClearUserTable();
    store->UserTable()[0].UserName = "kim";
    ASSERT_TRUE(store->SaveUserFile().ok);
    const std::string before = Get("VFTPUSERS10.USR");
    ::chmod(Path("VFTPUSERS10.USR").c_str(), 0444);
    store->UserTable()[0].UserName = "lee";
    const UserFileResult saved = store->SaveUserFile();
    EXPECT_FALSE(saved.ok);
    EXPECT_EQ(saved.file, Path("VFTPUSERS10.USR"));
    // The failed save leaves the earlier content and no extra file in the folder.
    EXPECT_EQ(Get("VFTPUSERS10.USR"), before);
    EXPECT_EQ(Files(), std::vector<std::string>{"VFTPUSERS10.USR"});

    // This store's folder does not exist, so even a first save has nowhere to write.
    TUserStore nowhere(home_ + "/missing");
    EXPECT_FALSE(nowhere.SaveUserFile().ok);
}

TEST_F(UserStoreTest, LookupsTakeTheFirstExactMatch) {
    auto store = NewStore();
    store->ClearUserTable();
    auto& t = store->UserTable();
    t[1].UserName = "max";
    t[1].Rights = "a";
    t[1].Path1 = "C:\\a\\";
    t[1].Path3 = "C:\\c\\";
    // Slot 4 repeats slot 1's name; lookups scan from slot 0 and stop at the first match, so its
    // rights "w" never show.
    t[4].UserName = "max";  // a second slot of the same name is never found
    t[4].Rights = "w";
    t[5].UserName = "blank";
    t[5].Path1 = "   ";
    t[5].Path2 = " ";
    t[0].UserName = "Max";

    // Names compare exactly, case included: "max" is slot 1, "Max" is slot 0, "MAX" matches
    // nothing.
    EXPECT_EQ(store->getUserIDbyName("max"), 1);
    EXPECT_EQ(store->getUserIDbyName("Max"), 0);
    EXPECT_EQ(store->getUserIDbyName("MAX"), -1);
    // Slots 0 and 1 are named, so the empty name first matches slot 2.
    EXPECT_EQ(store->getUserIDbyName(""), 2);  // the first unused slot
    EXPECT_EQ(store->FindUser("max"), &t[1]);
    EXPECT_EQ(store->FindUser("MAX"), nullptr);
    EXPECT_EQ(store->getUserRightsbyName("max"), "a");
    // For an unknown name the rights default to "r" and the drive count is -1.
    EXPECT_EQ(store->getUserRightsbyName("nobody"), "r");
    EXPECT_EQ(store->getUserDrivesbyName("max"), 2);
    // Paths made only of spaces do not count as drives: slot 5 has two of them and the result is
    // 0.
    EXPECT_EQ(store->getUserDrivesbyName("blank"), 0);
    EXPECT_EQ(store->getUserDrivesbyName("nobody"), -1);
}

TEST_F(UserStoreTest, RatioTextsThatAreNoTwoNonZeroIntegersCountAsOne) {
    const std::pair<const char*, double> cases[] = {
        {"1/1", 1.0},
        {"2/1", 2.0},
        {"1/4", 0.25},
        {"0/5", 1.0},
        {"5/0", 1.0},
        {"x/1", 1.0},
        {"1-1", 1.0},
        {"2/1/4", 1.0},
        {"/", 1.0},
        {"", 1.0},
        {"3/", 1.0},
        {"-1/2", -0.5},
        {"99999999/3", 33333333.0},
        {"9999999999", 1.0},
    };
    auto store = NewStore();
    store->ClearUserTable();
    store->UserTable()[0].UserName = "u";
    for (const auto& [ratio, expected] : cases) {
        store->UserTable()[0].Ratio = ratio;
        EXPECT_DOUBLE_EQ(store->getUserRatiobyName("u"), expected) << ratio;
    }
    // A name that is not in the table also gives 1.
    EXPECT_DOUBLE_EQ(store->getUserRatiobyName("nobody"), 1.0);
}

TEST_F(UserStoreTest, ResetTransferCountersSetsEverySlotToOne) {
    auto store = NewStore();
    store->ClearUserTable();
    store->UserTable()[9].BytesIn = 500;
    store->UserTable()[249].FilesOut = 3;
    // The reset sets every counter of all 250 slots to 1, not to 0, so each record sums to 4.
    store->ResetTransferCounters();
    for (const auto& r : store->UserTable()) {
        EXPECT_EQ(r.BytesIn + r.BytesOut + r.FilesIn + r.FilesOut, 4);
    }
}

}  // namespace
}  // namespace vftp
