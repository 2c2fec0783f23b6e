/*
 * Tests the file operations that take drive-letter paths and act on the host folder those paths
 * map to. These cover existence and size checks, setting modification times from local or UTC
 * date-time values, renaming, deleting, making and removing folders, and creating uniquely named
 * empty files. Each case works in a fresh temporary folder reached through drive C. Results are
 * checked both through the tested functions and with direct POSIX calls on the host path, along
 * with the errno each failure leaves.
 */
#include "platform/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "platform/date_time.h"

#include "support/temp_folder.h"

namespace vftp {
namespace {

class FileSystemTest : public ::testing::Test {
protected:
    void MakeFile(const std::string& name, const std::string& content = "") {
        std::ofstream(host_ + "/" + name, std::ios::binary) << content;
    }
    // L builds the drive-letter path and H the host path for the same name, so one name can be
    // acted on one way and checked the other.
    std::string L(const std::string& name) const { return local_ + "\\" + name; }
    std::string H(const std::string& name) const { return host_ + "/" + name; }
    // Reads the host modification time directly, bypassing the code under test.
    std::time_t MTime(const std::string& name) const {
        struct stat info {};
        EXPECT_EQ(::stat(H(name).c_str(), &info), 0);
        return info.st_mtime;
    }

    test::TempFolder temp_{"vftp-fs"};
    std::string host_ = temp_.Path();
    // Without the final backslash.
    std::string local_ = temp_.Local().substr(0, temp_.Local().size() - 1);
};

TEST_F(FileSystemTest, ExistenceTests) {
    MakeFile("file", "abc");
    ASSERT_EQ(::mkdir(H("dir").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("dir", H("dirlink").c_str()), 0);
    ASSERT_EQ(::symlink("gone", H("dangling").c_str()), 0);

    struct Case {
        const char* name;
        bool path, file, directory;
        std::int64_t size;
    };
    // Links are followed: dirlink counts as a directory, while the dangling link exists as a path
    // but is neither a file nor a directory. FileSize gives -1 for anything that is not a regular
    // file.
    for (const Case& c : {Case{"file", true, true, false, 3}, Case{"dir", true, false, true, -1},
                          Case{"dir\\", true, false, true, -1}, Case{"dirlink", true, false, true, -1},
                          Case{"dangling", true, false, false, -1}, Case{"missing", false, false, false, -1}}) {
        EXPECT_EQ(PathExists(L(c.name)), c.path) << c.name;
        EXPECT_EQ(FileExists(L(c.name)), c.file) << c.name;
        EXPECT_EQ(IsDirectory(L(c.name)), c.directory) << c.name;
        EXPECT_EQ(FileSize(L(c.name)), c.size) << c.name;
    }
    // errno is cleared first, so the ENOENT checked below can only come from the lookup on the
    // unmapped drive Y.
    errno = 0;
    EXPECT_FALSE(FileExists("Y:\\file"));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_TRUE(IsDirectory("C:\\"));
}

TEST_F(FileSystemTest, SizeOfHugeSparseFileIsFull64Bit) {
    constexpr std::int64_t fiveGb = 5LL * 1024 * 1024 * 1024;
    const int fd = ::open(H("big").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, fiveGb), 0);
    ::close(fd);
    EXPECT_EQ(FileSize(L("big")), fiveGb);
}

TEST_F(FileSystemTest, SetFileDateLocalCutsToTwoSeconds) {
    MakeFile("f");
    // 57.6 s must come back as 56 s: the fraction is dropped and the seconds are cut to an even
    // number, not rounded up to 58.
    const TDateTime wanted = EncodeDateTime(2021, 6, 15, 12, 34, 57, 600);
    ASSERT_TRUE(SetFileDateLocal(L("f"), wanted));
    const TDateTime stored = EncodeDateTime(2021, 6, 15, 12, 34, 56, 0);
    EXPECT_EQ(MTime("f"), DateTimeToTimeT(stored));
}

TEST_F(FileSystemTest, SetFileDateUtcTakesTheFieldsAsUtc) {
    MakeFile("f");
    // 5.999 s becomes 4 by the same two-second cut. timegm reads the expected fields as UTC;
    // tm_year 121 and tm_mon 0 mean 2021 and January.
    ASSERT_TRUE(SetFileDateUtc(L("f"), EncodeDateTime(2021, 1, 2, 3, 4, 5, 999)));
    struct tm fields {};
    fields.tm_year = 121;
    fields.tm_mon = 0;
    fields.tm_mday = 2;
    fields.tm_hour = 3;
    fields.tm_min = 4;
    fields.tm_sec = 4;
    EXPECT_EQ(MTime("f"), ::timegm(&fields));
}

TEST_F(FileSystemTest, SetFileDateFailures) {
    MakeFile("f");
    ASSERT_EQ(::mkdir(H("dir").c_str(), 0755), 0);
    const TDateTime valid = EncodeDateTime(2020, 5, 5, 5, 5, 6, 0);
    EXPECT_FALSE(SetFileDateLocal(L("missing"), valid));
    EXPECT_FALSE(SetFileDateUtc(L("missing"), valid));
    // A folder is refused as well as a missing path.
    EXPECT_FALSE(SetFileDateLocal(L("dir"), valid));
    // Outside what a DOS date holds.
    EXPECT_FALSE(SetFileDateLocal(L("f"), EncodeDateTime(1979, 12, 31, 0, 0, 0, 0)));
    EXPECT_FALSE(SetFileDateUtc(L("f"), EncodeDateTime(2108, 1, 1, 0, 0, 0, 0)));
    // A negative date-time value is refused too.
    EXPECT_FALSE(SetFileDateUtc(L("f"), -1.0));
    if (::geteuid() != 0) {  // root may write any file
        MakeFile("ro");
        ASSERT_EQ(::chmod(H("ro").c_str(), 0444), 0);
        const std::time_t before = MTime("ro");
        EXPECT_FALSE(SetFileDateLocal(L("ro"), valid));
        // A refused write must leave the old modification time in place.
        EXPECT_EQ(MTime("ro"), before);
    }
}

TEST_F(FileSystemTest, RenameNeverReplacesATarget) {
    MakeFile("a", "A");
    MakeFile("b", "B");
    errno = 0;
    // The target b exists, so the rename fails with EEXIST and both files stay as they were, b
    // still holding its one byte.
    EXPECT_FALSE(RenameFile(L("a"), L("b")));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_TRUE(FileExists(L("a")));
    EXPECT_EQ(FileSize(L("b")), 1);

    EXPECT_TRUE(RenameFile(L("a"), L("c")));
    EXPECT_FALSE(PathExists(L("a")));
    EXPECT_TRUE(FileExists(L("c")));

    EXPECT_FALSE(RenameFile(L("a"), L("d")));  // the source is gone now
    EXPECT_EQ(errno, ENOENT);

    ASSERT_TRUE(CreateDirectory(L("dir")));
    // Folders can be renamed as well.
    EXPECT_TRUE(RenameFile(L("dir"), L("dir2")));
    EXPECT_TRUE(IsDirectory(L("dir2")));
}

TEST_F(FileSystemTest, DeleteRemovesFilesOnly) {
    MakeFile("f");
    MakeFile("ro");
    ASSERT_EQ(::chmod(H("ro").c_str(), 0444), 0);
    ASSERT_EQ(::mkdir(H("dir").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("gone", H("dangling").c_str()), 0);

    EXPECT_TRUE(DeleteFile(L("f")));
    EXPECT_FALSE(PathExists(L("f")));
    EXPECT_FALSE(DeleteFile(L("f")));
    EXPECT_FALSE(DeleteFile(L("dir")));
    EXPECT_TRUE(IsDirectory(L("dir")));
    EXPECT_FALSE(DeleteFile(L("ro")));  // read-only files are protected
    EXPECT_EQ(errno, EACCES);
    EXPECT_TRUE(FileExists(L("ro")));
    // A dangling link is removed like a file, even though FileExists reports false for it.
    EXPECT_TRUE(DeleteFile(L("dangling")));
}

TEST_F(FileSystemTest, MakeAndRemoveDirectories) {
    EXPECT_TRUE(CreateDirectory(L("new")));
    EXPECT_TRUE(IsDirectory(L("new")));
    EXPECT_FALSE(CreateDirectory(L("new")));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_FALSE(CreateDirectory(L("no\\parent")));  // one level only

    MakeFile("new/inside");
    EXPECT_FALSE(RemoveDirectory(L("new")));  // not empty
    EXPECT_TRUE(FileExists(L("new\\inside")));
    EXPECT_FALSE(RemoveDirectory(L("new\\inside")));  // not a folder
    ASSERT_TRUE(DeleteFile(L("new\\inside")));
    // A trailing backslash on the folder name is accepted.
    EXPECT_TRUE(RemoveDirectory(L("new\\")));
    EXPECT_FALSE(PathExists(L("new")));
    EXPECT_FALSE(RemoveDirectory(L("new")));
}

TEST_F(FileSystemTest, UniqueFileNamesAreNewAndDistinct) {
    // Names are FTP, one to four upper-case hex digits, then .TMP; 300 calls must give 300
    // distinct names, each an empty file created in the folder.
    const std::regex form(R"(FTP[0-9A-F]{1,4}\.TMP)");
    std::set<std::string> names;
    for (int i = 0; i < 300; ++i) {
        // The folder may come with or without its trailing separator.
        const auto path = CreateUniqueFile(i % 2 == 0 ? local_ : local_ + "\\");
        ASSERT_TRUE(path) << i;
        // The returned path is the folder followed by exactly one backslash, whichever form was
        // passed in.
        ASSERT_EQ(path->rfind(local_ + "\\", 0), 0u) << *path;
        const std::string name = path->substr(local_.size() + 1);
        EXPECT_TRUE(std::regex_match(name, form)) << name;
        EXPECT_TRUE(names.insert(name).second) << name;
        EXPECT_EQ(FileSize(*path), 0) << *path;
    }
    // A missing folder and an unmapped drive both give no name.
    EXPECT_FALSE(CreateUniqueFile(L("missing")));
    EXPECT_FALSE(CreateUniqueFile("Y:\\"));
}

TEST_F(FileSystemTest, UniqueFileNameSkipsNamesTakenWithoutExtension) {
    // Every name without ".TMP" taken except one: that one must be the answer.
    for (unsigned n = 1; n <= 0xFFFF; ++n) {
        // Creates FTP1 through FTPFFFF without an extension, skipping FTP1A2B. Since a bare name
        // blocks its .TMP form, the only free number is 1A2B, and the answer must be FTP1A2B.TMP.
        if (n == 0x1A2B) continue;
        char name[16];
        std::snprintf(name, sizeof name, "FTP%X", n);
        const int fd = ::open(H(name).c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    EXPECT_EQ(CreateUniqueFile(local_), L("FTP1A2B.TMP"));
    EXPECT_FALSE(CreateUniqueFile(local_));  // nothing left
}

}  // namespace
}  // namespace vftp
