/*
 * Unit tests for TFileStream and TMemoryStream. File streams are opened through backslash paths
 * built by L(), while the fixture writes and reads the same files through host_ to check the
 * bytes. The cases cover large block round trips, the errno and message texts of failed opens,
 * which FileOpenMode keeps or empties a file, sharing between two opens of one file, 64-bit sizes
 * and offsets, and memory streams used directly and through the TStream base.
 */
#include "platform/stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace vftp {
namespace {

class FileStreamTest : public ::testing::Test {
protected:
    void MakeFile(const std::string& name, const std::string& content) {
        std::ofstream(host_ + "/" + name, std::ios::binary) << content;
    }
    std::string Content(const std::string& name) {
        std::ifstream in(host_ + "/" + name, std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        return buffer.str();
    }
    // local_ has its final backslash cut off, so exactly one backslash separates it from the name.
    std::string L(const std::string& name) const { return local_ + "\\" + name; }

    test::TempFolder temp_{"vftp-stream"};
    // Members initialise in declaration order, so temp_ must stay declared first.
    std::string host_ = temp_.Path();
    // Without the final backslash.
    std::string local_ = temp_.Local().substr(0, temp_.Local().size() - 1);
};

TEST_F(FileStreamTest, LargeBlocksRoundTrip) {
    std::vector<char> data(1 << 20);
    // The pattern mixes index bits so a misplaced or repeated block shows up as a mismatch; 1 <<
    // 20 bytes is exactly 16 blocks of 64 KiB.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 131) ^ (i >> 9));

    std::string error;
    {
        // The enclosing scope closes the writing stream before the file is reopened for reading.
        auto out = TFileStream::Open(L("blob"), FileOpenMode::CreateExclusive, error);
        ASSERT_TRUE(out) << error;
        constexpr std::int64_t block = 64 * 1024;
        for (std::int64_t at = 0; at < static_cast<std::int64_t>(data.size()); at += block)
            ASSERT_EQ(out->Write(data.data() + at, block), block);
        EXPECT_EQ(out->Size(), static_cast<std::int64_t>(data.size()));
    }
    auto in = TFileStream::Open(L("blob"), FileOpenMode::ReadShared, error);
    ASSERT_TRUE(in) << error;
    // 100 spare bytes give a read past the expected end room to land, so it is counted instead of
    // overrunning.
    std::vector<char> back(data.size() + 100);
    std::int64_t total = 0;
    for (;;) {
        // 100 000 does not divide the size, so the last read is short; a return of 0 marks the
        // end.
        const std::int64_t n = in->Read(back.data() + total, 100'000);
        ASSERT_GE(n, 0);
        if (n == 0) break;
        total += n;
    }
    ASSERT_EQ(total, static_cast<std::int64_t>(data.size()));
    EXPECT_TRUE(std::equal(data.begin(), data.end(), back.begin()));
    EXPECT_EQ(in->Position(), total);
}

TEST_F(FileStreamTest, FailedOpensReportWithoutThrowing) {
    std::string error;
    // errno is cleared first, so the check below sees only what this open set.
    errno = 0;
    EXPECT_FALSE(TFileStream::Open(L("missing"), FileOpenMode::ReadShared, error));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(error, "Cannot open file \"" + L("missing") + "\". No such file or directory");

    EXPECT_FALSE(TFileStream::Open(L("missing"), FileOpenMode::WriteDenyWrite, error));
    EXPECT_EQ(error.rfind("Cannot open file \"", 0), 0u);
    // Creating inside a missing folder reports "Cannot create" rather than "Cannot open".
    EXPECT_FALSE(TFileStream::Open(L("no\\such\\dir\\f"), FileOpenMode::CreateExclusive, error));
    EXPECT_EQ(error, "Cannot create file \"" + L("no\\such\\dir\\f") + "\". No such file or directory");
    EXPECT_FALSE(TFileStream::Open("Y:\\f", FileOpenMode::ReadShared, error));
    EXPECT_EQ(error.rfind("Cannot open file \"Y:\\f\"", 0), 0u);

    // Only regular files: a folder is refused, and a pipe neither blocks the open nor is accepted.
    ASSERT_EQ(::mkdir((host_ + "/dir").c_str(), 0755), 0);
    EXPECT_FALSE(TFileStream::Open(L("dir"), FileOpenMode::ReadShared, error));
    EXPECT_FALSE(TFileStream::Open(L("dir"), FileOpenMode::CreateExclusive, error));
    ASSERT_EQ(::mkfifo((host_ + "/fifo").c_str(), 0644), 0);
    // A plain POSIX open of a FIFO for reading waits for a writer, so this line only returns if
    // Open avoids that wait.
    EXPECT_FALSE(TFileStream::Open(L("fifo"), FileOpenMode::ReadShared, error));
    EXPECT_FALSE(error.empty());
}

TEST_F(FileStreamTest, OpenModesKeepOrReplaceContent) {
    std::string error;
    MakeFile("f", "0123456789");
    {
        auto resume = TFileStream::Open(L("f"), FileOpenMode::WriteDenyWrite, error);
        ASSERT_TRUE(resume) << error;
        EXPECT_EQ(resume->Size(), 10);
        // WriteDenyWrite keeps the content and the size, so writing at offset 4 overwrites two
        // bytes in place.
        ASSERT_EQ(resume->Seek(4, SeekOrigin::Begin), 4);
        ASSERT_EQ(resume->Write("AB", 2), 2);
    }
    EXPECT_EQ(Content("f"), "0123AB6789");
    {
        auto append = TFileStream::Open(L("f"), FileOpenMode::ReadWriteDenyWrite, error);
        ASSERT_TRUE(append) << error;
        ASSERT_EQ(append->Seek(0, SeekOrigin::End), 10);
        ASSERT_EQ(append->Write("xyz", 3), 3);
        // After the append the position is 13; moving back 5 gives 8, where "89" is read, so this
        // mode also reads.
        ASSERT_EQ(append->Seek(-5, SeekOrigin::Current), 8);
        char two[2];
        ASSERT_EQ(append->Read(two, 2), 2);
        EXPECT_EQ(std::string(two, 2), "89");
    }
    EXPECT_EQ(Content("f"), "0123AB6789xyz");
    {
        // CreateExclusive empties an existing file.
        auto create = TFileStream::Open(L("f"), FileOpenMode::CreateExclusive, error);
        ASSERT_TRUE(create) << error;
        EXPECT_EQ(create->Size(), 0);
    }
    EXPECT_EQ(Content("f"), "");
}

struct ShareCase {
    FileOpenMode first;
    FileOpenMode second;
    bool secondOpens;
};

class FileShareTest : public FileStreamTest, public ::testing::WithParamInterface<ShareCase> {};

TEST_P(FileShareTest, SecondOpenFollowsTheFirstOnesSharing) {
    MakeFile("f", "content");
    std::string error;
    auto first = TFileStream::Open(L("f"), GetParam().first, error);
    ASSERT_TRUE(first) << error;
    auto second = TFileStream::Open(L("f"), GetParam().second, error);
    EXPECT_EQ(second != nullptr, GetParam().secondOpens);
    if (!second) {
        // A refused create must not have emptied the file, and the way is free once the first closes.
        EXPECT_EQ(Content("f"), GetParam().first == FileOpenMode::CreateExclusive ? "" : "content");
        // Closing the first stream must let the same second open succeed.
        first.reset();
        EXPECT_TRUE(TFileStream::Open(L("f"), GetParam().second, error)) << error;
    }
}

using M = FileOpenMode;
// In these cases, a second open fails when one side writes while the other denies writing, and
// CreateExclusive conflicts with any other open of the file.
INSTANTIATE_TEST_SUITE_P(Cases, FileShareTest,
                         ::testing::Values(ShareCase{M::ReadShared, M::ReadShared, true},
                                           ShareCase{M::ReadShared, M::WriteDenyWrite, true},
                                           ShareCase{M::ReadShared, M::CreateExclusive, false},
                                           ShareCase{M::CreateExclusive, M::ReadShared, false},
                                           ShareCase{M::WriteDenyWrite, M::ReadShared, true},
                                           ShareCase{M::WriteDenyWrite, M::WriteDenyWrite, false},
                                           ShareCase{M::WriteDenyWrite, M::ReadWriteDenyWrite, false},
                                           ShareCase{M::ReadDenyWrite, M::ReadShared, true},
                                           ShareCase{M::ReadDenyWrite, M::WriteDenyWrite, false},
                                           ShareCase{M::ReadWriteDenyWrite, M::ReadDenyWrite, false}));

TEST_F(FileStreamTest, SixtyFourBitOffsets) {
    // 5 GiB is past both 32-bit limits, so size, seek and position must all carry 64-bit values;
    // SetSize reaches it without writing data.
    constexpr std::int64_t fiveGb = 5LL * 1024 * 1024 * 1024;
    std::string error;
    auto stream = TFileStream::Open(L("big"), FileOpenMode::CreateExclusive, error);
    ASSERT_TRUE(stream) << error;
    ASSERT_TRUE(stream->SetSize(fiveGb));
    EXPECT_EQ(stream->Size(), fiveGb);
    ASSERT_EQ(stream->Seek(fiveGb - 1, SeekOrigin::Begin), fiveGb - 1);
    ASSERT_EQ(stream->Write("z", 1), 1);
    ASSERT_EQ(stream->Seek(-1, SeekOrigin::End), fiveGb - 1);
    char c = 0;
    ASSERT_EQ(stream->Read(&c, 1), 1);
    EXPECT_EQ(c, 'z');
    // At the end of the file a read returns 0, not an error.
    EXPECT_EQ(stream->Read(&c, 1), 0);
    // A seek that would land before offset 0 returns -1 and leaves an error text.
    EXPECT_EQ(stream->Seek(-1, SeekOrigin::Begin), -1);
    EXPECT_FALSE(stream->LastErrorText().empty());
    // Cutting below the position pulls the position back.
    ASSERT_TRUE(stream->SetSize(100));
    EXPECT_EQ(stream->Position(), 100);
}

TEST(MemoryStreamTest, GrowsSeeksAndReads) {
    TMemoryStream stream;
    EXPECT_TRUE(stream.WriteText("hello\r\n"));
    EXPECT_TRUE(stream.WriteText("world\r\n"));
    // Two 7-byte texts give 14.
    EXPECT_EQ(stream.Size(), 14);
    EXPECT_EQ(stream.View(), "hello\r\nworld\r\n");

    ASSERT_EQ(stream.Seek(0, SeekOrigin::Begin), 0);
    char buffer[32];
    EXPECT_EQ(stream.Read(buffer, 5), 5);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    // 14 - 5 leaves 9 bytes.
    EXPECT_EQ(stream.Read(buffer, 32), 9);
    EXPECT_EQ(stream.Read(buffer, 32), 0);

    // Writing beyond the end fills the gap with zeros.
    ASSERT_EQ(stream.Seek(2, SeekOrigin::End), 16);
    ASSERT_EQ(stream.Write("!", 1), 1);
    EXPECT_EQ(stream.View(), std::string("hello\r\nworld\r\n\0\0!", 17));

    // 17 - 18 would be -1, so the seek fails and the position stays at 17.
    EXPECT_EQ(stream.Seek(-18, SeekOrigin::Current), -1);
    EXPECT_EQ(stream.Position(), 17);
    // Shrinking below the position moves the position to the new size; a negative size is refused.
    ASSERT_TRUE(stream.SetSize(3));
    EXPECT_EQ(stream.Position(), 3);
    EXPECT_FALSE(stream.SetSize(-1));
}

TEST(MemoryStreamTest, WorksThroughTheBaseInterface) {
    std::unique_ptr<TStream> stream = std::make_unique<TMemoryStream>();
    std::string big(200'000, 'x');
    ASSERT_EQ(stream->Write(big.data(), static_cast<std::int64_t>(big.size())), 200'000);
    ASSERT_EQ(stream->Seek(0, SeekOrigin::Begin), 0);
    std::string back(big.size(), '\0');
    // Asking for 300 000 bytes yields only the 200 000 that were written.
    EXPECT_EQ(stream->Read(back.data(), 300'000), 200'000);
    EXPECT_EQ(back, big);
}

}  // namespace
}  // namespace vftp
