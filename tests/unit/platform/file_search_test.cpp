/*
 * Tests the search layer that lists host folders through drive-letter paths. MatchesFileMask
 * compares names with wildcard patterns and PassesAttributeMask filters by attribute bits.
 * FindFirstEntry, FindAllEntries and TFileSearch return SearchEntry records holding name,
 * attributes, size and times. The file-based cases build real files, folders and symbolic links in
 * a temporary folder reached through C. One case maps drive Q to that folder, and TearDown removes
 * it again so the process-wide drive table is left as it was found.
 */
#include "platform/file_search.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/drive_table.h"

#include "support/temp_folder.h"

namespace vftp {
namespace {

// ---- wildcard matcher ----

struct MatchCase {
    const char* name;
    const char* pattern;
    bool matches;
};

class FileMaskTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(FileMaskTest, Matches) {
    const MatchCase& c = GetParam();
    // The name and the pattern are printed on failure to identify the row.
    EXPECT_EQ(MatchesFileMask(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
}

// The rows show that *.* matches names with no dot and "." itself, and that foo.* also matches
// plain foo. ASCII letters match in either case. ? takes exactly one character, and * may span
// several occurrences of the next literal. An empty pattern matches nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileMaskTest,
    ::testing::Values(MatchCase{"readme", "*.*", true}, MatchCase{"a.txt", "*.*", true},
                      MatchCase{".hidden", "*.*", true}, MatchCase{".", "*.*", true}, MatchCase{"x", "*", true},
                      MatchCase{"A.TXT", "*.txt", true}, MatchCase{"a.txt", "*.TXT", true},
                      MatchCase{"a.txt.bak", "*.txt", false}, MatchCase{"atxt", "*.txt", false},
                      MatchCase{".", "*.txt", false}, MatchCase{"abc", "a?c", true}, MatchCase{"ac", "a?c", false},
                      MatchCase{"abcc", "a?c", false}, MatchCase{"abbbc", "a*c", true}, MatchCase{"abcd", "a*c", false},
                      MatchCase{"aXbXbXc", "*b*c", true}, MatchCase{"aXbXbXd", "*b*c", false},
                      MatchCase{"foo", "foo.*", true}, MatchCase{"foo.bar", "foo.*", true},
                      MatchCase{"foobar", "foo.*", false}, MatchCase{"Report.DOC", "report.doc", true},
                      MatchCase{"report", "report.doc", false},
                      // "?" stands for one character, also a multi-byte one; only ASCII letters fold.
                      MatchCase{"\xC3\xA9.txt", "?.txt", true}, MatchCase{"\xC3\x84", "\xC3\xA4", false},
                      MatchCase{"a*b", "a*b", true}, MatchCase{"name", "", false}));

// attr is the entry's attribute set, mask the requested filter, and passes whether the entry is
// kept.
struct MaskCase {
    std::uint32_t attr;
    std::uint32_t mask;
    bool passes;
};

class AttributeMaskTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(AttributeMaskTest, Filters) {
    EXPECT_EQ(PassesAttributeMask(GetParam().attr, GetParam().mask), GetParam().passes)
        << std::hex << GetParam().attr << " / " << GetParam().mask;
}

using namespace FileAttr;
// Per these rows, mask 0 passes plain files whatever their read-only bit. 39 lets hidden files
// through but not directories. 18 lets directories and hidden files through. 16 rejects hidden
// entries, folders or not. AnyFile keeps everything.
INSTANTIATE_TEST_SUITE_P(
    Cases, AttributeMaskTest,
    ::testing::Values(MaskCase{Archive, 0, true}, MaskCase{Archive | ReadOnly, 0, true}, MaskCase{Directory, 39, false},
                      MaskCase{Archive | Hidden, 39, true}, MaskCase{Directory, 18, true}, MaskCase{Archive, 18, true},
                      MaskCase{Archive | Hidden, 18, true}, MaskCase{Directory | Hidden, 16, false},
                      MaskCase{Archive | Hidden, 16, false}, MaskCase{Directory | Hidden, AnyFile, true}));

// ---- searches on real files ----

class FileSearchTest : public ::testing::Test {
protected:
    // One test maps Q in the process-wide table; removing it here keeps later tests from seeing
    // it.
    void TearDown() override { Drives().RemoveDrive('Q'); }

    // Writes in binary mode, so the byte count equals the size the search must report.
    void MakeFile(const std::string& name, const std::string& content = "") {
        std::ofstream(host_ + "/" + name, std::ios::binary) << content;
    }

    // Keys the results by name, so checks do not depend on listing order; emplace keeps the first
    // entry if a name were repeated.
    std::map<std::string, SearchEntry> SearchByName(const std::string& pattern, std::uint32_t mask) {
        std::map<std::string, SearchEntry> byName;
        for (auto& entry : FindAllEntries(local_ + "\\" + pattern, mask)) byName.emplace(entry.Name, entry);
        return byName;
    }

    test::TempFolder temp_{"vftp-search"};
    // host_ and local_ name the same folder, one as a host path and one as a drive-letter path;
    // both are initialized after temp_ because of declaration order.
    std::string host_ = temp_.Path();
    // Without the final backslash.
    std::string local_ = temp_.Local().substr(0, temp_.Local().size() - 1);
};

// Expects . and .. as the first two entries. A leading dot gives Hidden and mode 0444 gives
// ReadOnly. Links report their target's kind and size: link has 3 bytes and dirlink is a
// directory. A dangling link shows as an archive file of size 0.
TEST_F(FileSearchTest, WildcardSearchReportsDotsFirstWithAttributesAndSizes) {
    MakeFile("a.txt", "abc");
    MakeFile(".hidden", "12345");
    MakeFile("ro.txt", "x");
    ASSERT_EQ(::chmod((host_ + "/ro.txt").c_str(), 0444), 0);
    ASSERT_EQ(::mkdir((host_ + "/sub").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("a.txt", (host_ + "/link").c_str()), 0);
    ASSERT_EQ(::symlink("gone", (host_ + "/dangling").c_str()), 0);
    ASSERT_EQ(::symlink("sub", (host_ + "/dirlink").c_str()), 0);

    const auto entries = FindAllEntries(local_ + "\\*.*", AnyFile);
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(entries[0].Name, ".");
    EXPECT_EQ(entries[1].Name, "..");

    const auto byName = SearchByName("*.*", AnyFile);
    // Nine entries: the two dots, three files, sub, and the three links.
    ASSERT_EQ(byName.size(), 9u);
    const std::map<std::string, std::pair<std::uint32_t, std::int64_t>> expected = {
        {".", {Directory, 0}},
        {"..", {Directory, 0}},
        {"a.txt", {Archive, 3}},
        {".hidden", {Archive | Hidden, 5}},
        {"ro.txt", {Archive | ReadOnly, 1}},
        {"sub", {Directory, 0}},
        {"link", {Archive, 3}},
        {"dangling", {Archive, 0}},
        {"dirlink", {Directory, 0}},
    };
    for (const auto& [name, want] : expected) {
        const auto it = byName.find(name);
        ASSERT_NE(it, byName.end()) << name;
        EXPECT_EQ(it->second.Attr, want.first) << name;
        EXPECT_EQ(it->second.Size, want.second) << name;
    }
}

TEST_F(FileSearchTest, MaskAndPatternSelectEntries) {
    MakeFile("a.txt");
    MakeFile("B.TXT");
    MakeFile("c.doc");
    MakeFile(".secret.txt");
    ASSERT_EQ(::mkdir((host_ + "/sub.txt").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((host_ + "/.git").c_str(), 0755), 0);

    // A listing without hidden entries: directories requested, hidden ones left out.
    auto names = SearchByName("*.*", Directory);
    // Six: ., .., a.txt, B.TXT, c.doc and sub.txt. The hidden .secret.txt and .git are filtered
    // out, while the dot entries are not treated as hidden.
    EXPECT_EQ(names.size(), 6u);
    EXPECT_FALSE(names.count(".secret.txt"));
    EXPECT_FALSE(names.count(".git"));
    EXPECT_TRUE(names.count("sub.txt"));

    // *.txt matches in either case and includes both the hidden file and the folder, but not "."
    // since it has no extension.
    names = SearchByName("*.txt", AnyFile);
    EXPECT_EQ(names.size(), 4u);  // a.txt, B.TXT, .secret.txt, sub.txt
    EXPECT_FALSE(names.count("."));

    // Files only, hidden included: the size lookup's mask.
    names = SearchByName("*.txt", 39);
    // Three: the folder sub.txt is dropped, while the hidden .secret.txt stays.
    EXPECT_EQ(names.size(), 3u);
    EXPECT_FALSE(names.count("sub.txt"));
}

TEST_F(FileSearchTest, ExactNamesFollowTheMask) {
    MakeFile("file", "1234");
    MakeFile(".dot");
    ASSERT_EQ(::mkdir((host_ + "/dir").c_str(), 0755), 0);

    // With an exact name and no wildcard the mask still decides. 39 finds the file but not the
    // folder, 18 finds both plus the hidden .dot, and Directory alone rejects .dot.
    auto entry = FindFirstEntry(local_ + "\\file", 39);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->Name, "file");
    EXPECT_EQ(entry->Size, 4);
    EXPECT_FALSE(FindFirstEntry(local_ + "\\dir", 39));
    EXPECT_TRUE(FindFirstEntry(local_ + "\\dir", 18));
    EXPECT_TRUE(FindFirstEntry(local_ + "\\file", 18));  // plain files pass the folder test's mask
    EXPECT_TRUE(FindFirstEntry(local_ + "\\.dot", 18));
    EXPECT_FALSE(FindFirstEntry(local_ + "\\.dot", Directory));
    EXPECT_FALSE(FindFirstEntry(local_ + "\\FILE", AnyFile));  // names are case-sensitive
    EXPECT_FALSE(FindFirstEntry(local_ + "\\missing", AnyFile));
    // A pattern inside a missing folder and a path on an unmapped drive both just give an empty
    // result.
    EXPECT_FALSE(FindFirstEntry(local_ + "\\missing\\*.*", AnyFile));
    EXPECT_FALSE(FindFirstEntry("Y:\\nowhere\\*.*", AnyFile));

    // A folder's own entry, as the file-age lookup asks for it.
    entry = FindFirstEntry(local_ + "\\dir\\.", AnyFile);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->Name, ".");
    EXPECT_EQ(entry->Attr, Directory);
    // With a trailing backslash the folder itself is returned under its own name, unlike the form
    // above, which reports it as ".".
    entry = FindFirstEntry(local_ + "\\dir\\", AnyFile);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->Name, "dir");
    EXPECT_TRUE(FindFirstEntry("C:", 18));  // the root of a drive is a folder
}

TEST_F(FileSearchTest, RootOfADriveHasNoDotEntries) {
    // Mapping Q straight to the temp folder makes it a drive root, so listings through Q omit .
    // and ..: an empty folder yields nothing, and one file yields just that file. The lower-case q
    // shows the letter's case is ignored.
    ASSERT_TRUE(SetDrive('Q', host_));
    EXPECT_TRUE(FindAllEntries("Q:\\*.*", AnyFile).empty());
    MakeFile("only.txt");
    const auto entries = FindAllEntries("q:\\*.*", AnyFile);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Name, "only.txt");
    // The same folder reached through C: is no root and has both.
    EXPECT_EQ(FindAllEntries(local_ + "\\*.*", AnyFile).size(), 3u);
}

TEST_F(FileSearchTest, ReportsFullSizeOfHugeSparseFile) {
    // 5 GiB does not fit in 32 bits; ftruncate makes the file sparse, so the test needs little
    // disk space while Size must still be the full 64-bit value.
    constexpr std::int64_t fiveGb = 5LL * 1024 * 1024 * 1024;
    const int fd = ::open((host_ + "/big.bin").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, fiveGb), 0);
    ::close(fd);
    const auto entry = FindFirstEntry(local_ + "\\big.bin", 39);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->Size, fiveGb);
}

TEST_F(FileSearchTest, TimesAreLocalDateTimesOfTheHostClock) {
    MakeFile("old.txt");
    const std::time_t when = 1'000'000'000;  // 2001-09-09
    const timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (host_ + "/old.txt").c_str(), times, 0), 0);

    const auto entry = FindFirstEntry(local_ + "\\old.txt", AnyFile);
    ASSERT_TRUE(entry);
    // ModifyTimeUnix holds the raw host seconds, while Time holds the same instant converted by
    // DateTimeFromTimeT into a local date-time value.
    EXPECT_EQ(entry->ModifyTimeUnix.tv_sec, when);
    EXPECT_DOUBLE_EQ(entry->Time, DateTimeFromTimeT(when));

    // Birth time where the file system keeps one (then it is the file's real creation, after 2001),
    // else the modification time.
    struct statx info {};
    ASSERT_EQ(::statx(AT_FDCWD, (host_ + "/old.txt").c_str(), 0, STATX_BTIME, &info), 0);
    // A missing or zero birth time counts as none, and then the entry is expected to fall back to
    // the modification time.
    if ((info.stx_mask & STATX_BTIME) != 0 && info.stx_btime.tv_sec != 0) {
        EXPECT_EQ(entry->CreationTimeUnix.tv_sec, info.stx_btime.tv_sec);
    } else {
        EXPECT_EQ(entry->CreationTimeUnix.tv_sec, when);
    }
}

TEST_F(FileSearchTest, FindNextAfterTheEndStaysAtTheEnd) {
    MakeFile("one");
    TFileSearch search;
    // one is the only name starting with o; FindNext calls past the end keep returning false.
    ASSERT_TRUE(search.FindFirst(local_ + "\\o*", AnyFile));
    EXPECT_EQ(search.Current().Name, "one");
    EXPECT_FALSE(search.FindNext());
    EXPECT_FALSE(search.FindNext());
    // A search object can start over.
    ASSERT_TRUE(search.FindFirst(local_ + "\\*", AnyFile));
    // FindFirst on the same object restarts the listing, and under C the first entry is ".".
    EXPECT_EQ(search.Current().Name, ".");
}

}  // namespace
}  // namespace vftp
