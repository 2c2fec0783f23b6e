/*
 * Checks FileMd5, which takes a server-style drive path and returns a lowercase hex digest, or no
 * value together with an error text. The fixture writes content under a temporary folder and hands
 * back the matching "C:\..." path.
 */
#include "ftp/ftp_md5.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_folder.h"

namespace vftp {
namespace {

class FileMd5Test : public ::testing::Test {
protected:
    void SetUp() override { host_ = std::filesystem::canonical(temp_.Path()).string(); }
    // Binary mode writes the bytes unchanged. The returned path gets the "C:" prefix and
    // backslashes, the same form as the listing tests use.
    std::string Write(const std::string& name, const std::string& content) {
        std::ofstream(host_ + "/" + name, std::ios::binary) << content;
        std::string local = "C:" + host_ + "/" + name;
        std::replace(local.begin(), local.end(), '/', '\\');
        return local;
    }
    test::TempFolder temp_{"vftp-md5"};
    std::string host_;
};

TEST_F(FileMd5Test, DigestsOfKnownContents) {
    struct Case {
        std::string content;
        const char* digest;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        // Ten blocks and a part: every block reaches the digest.
        {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
    };
    // The error text is printed only when no digest comes back.
    for (const Case& c : cases) {
        std::string error;
        const auto digest = FileMd5(Write("f", c.content), error);
        ASSERT_TRUE(digest.has_value()) << error;
        EXPECT_EQ(*digest, c.digest);
    }
}

TEST_F(FileMd5Test, UnreadableFileReportsWhy) {
    std::string error;
    // A name that does not exist must fail, and its message must contain "Cannot open file".
    EXPECT_FALSE(FileMd5(Write("missing", "x") + "-not-there", error).has_value());
    EXPECT_NE(error.find("Cannot open file"), std::string::npos) << error;

    std::filesystem::create_directory(host_ + "/dir");
    error.clear();
    std::string dir = "C:" + host_ + "/dir";
    std::replace(dir.begin(), dir.end(), '/', '\\');
    // Opening a folder as a file must also fail with some message.
    EXPECT_FALSE(FileMd5(dir, error).has_value());
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace vftp
