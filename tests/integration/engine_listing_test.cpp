// Listings over loopback: LIST, NLST and MLSD over a passive data connection, MLST on the control
// connection, the listing hooks and their order, against real files in a temporary folder.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "data_fixture.h"
#include "platform/stream.h"

namespace vftp::test {
namespace {

namespace fs = std::filesystem;

// Splits text at CR LF into a set, so order and duplicate lines are lost. A last line without CR
// LF is kept whole, and text ending in CR LF adds no empty line, because the loop stops when pos
// reaches the end.
std::set<std::string> SplitLines(const std::string& text) {
    std::set<std::string> lines;
    for (std::size_t pos = 0; pos < text.size();) {
        auto end = text.find("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        lines.insert(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

// Each test has a logged-in client and a folder holding two subfolders, a 5-byte a.txt and a
// hidden file. Data tests skip themselves when PASV gets no usable reply.
class Listings : public DataEngineTest {
protected:
    void SetUp() override {
        // The entries are created before the engine starts and the client logs in, so every
        // listing sees them.
        fs::create_directory(Host("sub"));
        fs::create_directory(Host("empty"));
        std::ofstream(Host("a.txt")) << "hello";
        std::ofstream(Host(".hidden")) << "x";
        DataEngineTest::SetUp();
        c_ = LoggedIn();
    }
    void TearDown() override {
        c_.reset();
        EngineTest::TearDown();
    }

    std::string Local(const std::string& rel) const { return folder.Local(rel); }
    std::string Host(const std::string& rel) const { return folder.HostPath(rel); }

    // PASV and a connection to the announced port; nullptr (test skipped) while passive mode is missing.
    std::unique_ptr<ScriptedClient> OpenPassive() {
        const std::string reply = Command(*c_, "PASV");
        int h[6] = {};
        if (std::sscanf(reply.c_str(), "227 Entering Passive Mode (%d,%d,%d,%d,%d,%d).", &h[0], &h[1], &h[2], &h[3],
                        &h[4], &h[5]) != 6)
            return nullptr;
        auto data = std::make_unique<ScriptedClient>(h[4] * 256 + h[5]);
        // The loop runs on the test thread, so waits on the data client must turn the engine loop,
        // one event per step.
        data->SetPump([this] { loop.ProcessEvents(1); });
        return data;
    }

    struct Result {
        std::string first;  // 150 or the failure
        std::string data;
        std::string last;  // 226 or 501
    };
    // Runs one listing command over a new passive connection.
    Result List(const std::string& command) {
        Result r;
        auto data = OpenPassive();
        // An empty first field is what SKIP_WITHOUT_PASV tests for.
        if (!data) return r;
        r.first = Command(*c_, command);
        // rfind with position 0 tests whether the reply starts with "150 ".
        if (r.first.rfind("150 ", 0) == 0) {
            EXPECT_TRUE(WaitClosed(*data)) << command;
            r.data = data->Received();
            data.reset();
            r.last = ReadLine(*c_);
        }
        return r;
    }

    std::unique_ptr<ScriptedClient> c_;
};

// Must come right after List, while first is empty only because PASV failed.
#define SKIP_WITHOUT_PASV(result) \
    if ((result).first.empty()) GTEST_SKIP() << "passive mode is not available"

TEST_F(Listings, CommandsNeedLogin) {
    auto other = ConnectGreeted();
    for (const char* cmd : {"LIST", "NLST", "MLSD", "MLST"})
        EXPECT_EQ(Command(*other, cmd), "530 Please login with USER and PASS.\r\n") << cmd;
}

// MLST replies on the control connection with a 250- line, one fact line that starts with a space,
// and 250 END. No data connection is used.
TEST_F(Listings, MlstDescribesOneEntryOnTheControlConnection) {
    // No parameter: the first entry of the current folder, which is the folder itself.
    EXPECT_EQ(Command(*c_, "MLST"), "250-Listing *.*\r\n");
    const std::string facts = ReadLine(*c_);
    EXPECT_EQ(facts.rfind(" size=0;type=cdir;perm=fdelcmp;create=", 0), 0u) << facts;
    EXPECT_EQ(facts.substr(facts.size() - 5), "; .\r\n");
    EXPECT_EQ(ReadLine(*c_), "250 END\r\n");
    EXPECT_EQ(Session().CurrentCommand, ftpcMLST);

    EXPECT_EQ(Command(*c_, "MLST a.txt"), "250-Listing a.txt\r\n");
    const std::string file = ReadLine(*c_);
    EXPECT_EQ(file.rfind(" size=5;type=file;perm=fdrwa;create=", 0), 0u) << file;
    EXPECT_EQ(file.substr(file.size() - 9), "; a.txt\r\n");
    EXPECT_EQ(ReadLine(*c_), "250 END\r\n");

    EXPECT_EQ(Command(*c_, "MLST missing"), "550 'missing': no such file or directory.\r\n");
    // Hidden entries are not found by name through MLST.
    EXPECT_EQ(Command(*c_, "MLST .hidden"), "550 '.hidden': no such file or directory.\r\n");
    // A path rule failure gives 501 with its message, and the next command is served normally.
    EXPECT_EQ(Command(*c_, "MLST D:x"), "501 No current dir for 'D:'\r\n");
    EXPECT_EQ(Command(*c_, "NOOP"), "200 Ok. Parameter was ''.\r\n");
}

// NLST without PASV still prepares the listing. On failure no stream is left behind, and the
// session owns none.
TEST_F(Listings, FailedListingKeepsNoHalfBuiltStream) {
    // Left behind, it would be what the next RETR sends instead of its file.
    EXPECT_EQ(Command(*c_, "NLST D:x"), "451 Failed: No current dir for 'D:'.\r\n");
    EXPECT_EQ(Session().TransferStream, nullptr);
    EXPECT_FALSE(Session().StreamOwned);
}

TEST_F(Listings, ListNlstAndMlsdOverPassiveConnection) {
    const Result names = List("NLST");
    SKIP_WITHOUT_PASV(names);
    EXPECT_EQ(names.first, "150 Opening data connection for directory list.\r\n");
    // NLST names include "." and ".." but leave out ".hidden".
    EXPECT_EQ(SplitLines(names.data), (std::set<std::string>{".", "..", "a.txt", "empty", "sub"}));
    EXPECT_EQ(names.last, "226 File sent ok\r\n");
    EXPECT_EQ(Session().CurrentCommand, ftpcNLST);
    // A listing does not record a local file path.
    EXPECT_EQ(Session().LocalFilePath, "");

    // Hidden entries with -la in any letter case.
    const Result all = List("NLST -aL");
    EXPECT_EQ(SplitLines(all.data), (std::set<std::string>{".", "..", ".hidden", "a.txt", "empty", "sub"}));

    // The ".." in the request resolves back to the home folder, so the pattern matches only a.txt.
    const Result longLines = List("LIST sub/../*.txt");
    EXPECT_EQ(longLines.first, "150 Opening data connection for directory list.\r\n");
    ASSERT_EQ(SplitLines(longLines.data).size(), 1u) << longLines.data;
    // The 41 characters before the file time are fixed: rights, link count, owner, group and the
    // size of a.txt right-aligned.
    EXPECT_EQ(longLines.data.substr(0, 41), "-rw-rw-rw-   1 ftp      ftp            5 ");
    EXPECT_EQ(longLines.data.substr(longLines.data.size() - 8), " a.txt\r\n");
    EXPECT_EQ(longLines.last, "226 File sent ok\r\n");
    EXPECT_EQ(Session().CurrentCommand, ftpcLIST);

    const Result facts = List("MLSD");
    int files = 0;
    for (const std::string& line : SplitLines(facts.data)) {
        // Exactly one MLSD line must describe a.txt as a 5-byte file named at the end.
        if (line.rfind("size=5;type=file;perm=fdrwa;create=", 0) == 0 && line.substr(line.size() - 7) == "; a.txt")
            ++files;
    }
    EXPECT_EQ(files, 1) << facts.data;
    EXPECT_NE(facts.data.find("type=cdir;"), std::string::npos);
    EXPECT_NE(facts.data.find("type=pdir;"), std::string::npos);
    EXPECT_EQ(facts.last, "226 File sent ok\r\n");
    EXPECT_EQ(Session().CurrentCommand, ftpcMLSD);
    // After the transfer the session holds no listing stream.
    EXPECT_EQ(Session().TransferStream, nullptr);
}

// A pattern with no match still transfers, with one "not found" line naming the local path, and
// ends with 226.
TEST_F(Listings, PatternThatMatchesNothingIsAListingOfOneLine) {
    const Result none = List("NLST empty/*.txt");
    SKIP_WITHOUT_PASV(none);
    EXPECT_EQ(none.data, Local("empty\\*.txt") + " not found\r\n");
    EXPECT_EQ(none.last, "226 File sent ok\r\n");
    // An option other than -la/-al is a name.
    const Result option = List("LIST -l");
    EXPECT_EQ(option.data, Local("-l") + " not found\r\n");
    EXPECT_EQ(option.last, "226 File sent ok\r\n");
}

// The listing fails during preparation while a passive connection is open. That connection is then
// closed without data.
TEST_F(Listings, FailedPreparationGivesUpThePassiveConnection) {
    auto data = OpenPassive();
    if (!data) GTEST_SKIP() << "passive mode is not available";
    EXPECT_EQ(Command(*c_, "LIST D:x"), "451 Failed: No current dir for 'D:'.\r\n");
    // The prepared connection is consumed without data, and its end brings no reply.
    Pump(20);
    // The data client receives nothing before its connection ends.
    EXPECT_TRUE(data->Drain());
    EXPECT_EQ(data->Received(), "");
    data.reset();
    // Closing the data side must not produce a stray control reply, so the next line read is
    // NOOP's own answer.
    Pump(20);
    EXPECT_EQ(Command(*c_, "NOOP"), "200 Ok. Parameter was ''.\r\n");
    EXPECT_EQ(Session().TransferStream, nullptr);
    // The session lists normally afterwards.
    EXPECT_EQ(List("NLST a.txt").data, "a.txt\r\n");
}

// A listing refused with 530 leaves the pending passive connection unused, so the NLST after login
// still transfers over it.
TEST_F(Listings, ListingRefusedForWantOfLoginLeavesThePassiveConnectionWaiting) {
    auto data = OpenPassive();
    if (!data) GTEST_SKIP() << "passive mode is not available";
    // USER again logs the session out with its passive connection open.
    EXPECT_EQ(Command(*c_, "USER joe"), "331 Password required for joe.\r\n");
    for (const char* cmd : {"LIST", "NLST", "MLSD"})
        EXPECT_EQ(Command(*c_, cmd), "530 Please login with USER and PASS.\r\n") << cmd;
    EXPECT_EQ(Command(*c_, "PASS secret"), "230 User joe logged in.\r\n");
    EXPECT_EQ(Command(*c_, "NLST a.txt"), "150 Opening data connection for directory list.\r\n");
    EXPECT_TRUE(WaitClosed(*data));
    EXPECT_EQ(data->Received(), "a.txt\r\n");
    data.reset();
    EXPECT_EQ(ReadLine(*c_), "226 File sent ok\r\n");
}

// The 3 MiB file keeps the download running long enough for LIST to arrive while the data
// connection is busy.
TEST_F(Listings, ListingDuringADownloadLeavesTheDownloadWhole) {
    const std::string content(3 * 1024 * 1024, 'z');
    std::ofstream(Host("big.bin"), std::ios::binary) << content;
    auto data = OpenPassive();
    if (!data) GTEST_SKIP() << "passive mode is not available";
    EXPECT_EQ(Command(*c_, "RETR big.bin"), "150 Opening data connection for big.bin.\r\n");
    // Waits until the data connection is established, so LIST finds it in use.
    ASSERT_TRUE(PumpUntil([&] { return Session().DataConnected; }));
    EXPECT_EQ(Command(*c_, "LIST"), "451 Failed: Data connection in use by another transfer.\r\n");
    EXPECT_TRUE(WaitClosed(*data));
    // The refused LIST did not cut into the download, and every byte arrives.
    EXPECT_EQ(data->Received().size(), content.size());
    data.reset();
    EXPECT_EQ(ReadLine(*c_), "226 File sent ok\r\n");
}

// Hooks run in the order build, modify, alter. The directory argument is the resolved name in
// local form, with backslashes, and "detailed" is true for LIST and MLSD.
TEST_F(Listings, HooksRunInOrderAndAppendToTheRealEntries) {
    std::vector<std::string> events;
    server->OnBuildDirectory = [&](TFtpServer&, TFtpCtrlSocket& client, std::string& dir, bool detailed) {
        events.push_back("build " + dir + (detailed ? " detailed" : ""));
        // At build time no stream exists yet, so the application may still supply its own.
        EXPECT_EQ(client.TransferStream, nullptr);
    };
    server->OnModifyDirEvent = [&](TFtpServer&, TFtpCtrlSocket& client, const std::string& dir, bool detailed) {
        events.push_back("modify " + dir + (detailed ? " detailed" : ""));
        // The real entries are there and the stream stands at their end.
        auto* stream = client.TransferStream;
        ASSERT_NE(stream, nullptr);
        // Writes from the hook are appended after the real entries, because the position is at the
        // end.
        EXPECT_EQ(stream->Position(), stream->Size());
        EXPECT_GT(stream->Size(), 0);
        stream->WriteText("VIRTUAL.TXT\r\n");
    };
    server->OnAlterDirectory = [&](TFtpServer&, TFtpCtrlSocket& client, std::string& dir, bool detailed) {
        events.push_back("alter " + dir + (detailed ? " detailed" : ""));
        client.TransferStream->WriteText("ALTERED\r\n");
    };

    const Result nlst = List("NLST a.txt");
    SKIP_WITHOUT_PASV(nlst);
    EXPECT_EQ(nlst.data, "a.txt\r\nVIRTUAL.TXT\r\nALTERED\r\n");
    const Result list = List("LIST sub/");
    // 24 characters: CR LF ending the last real line, then VIRTUAL.TXT and ALTERED, each with CR
    // LF.
    EXPECT_EQ(list.data.substr(list.data.size() - 24), "\r\nVIRTUAL.TXT\r\nALTERED\r\n");
    // MLSD is not extended by the application's virtual entries.
    const Result mlsd = List("MLSD a.txt");
    // 18 characters: the end of the a.txt fact line and ALTERED. MLSD skips the modify hook, so
    // VIRTUAL.TXT is absent.
    EXPECT_EQ(mlsd.data.substr(mlsd.data.size() - 18), "; a.txt\r\nALTERED\r\n");
    EXPECT_EQ(events, (std::vector<std::string>{"build a.txt", "modify a.txt", "alter a.txt", "build sub\\ detailed",
                                                "modify sub\\ detailed", "alter sub\\ detailed", "build a.txt detailed",
                                                "alter a.txt detailed"}));
}

// A stream set in the build hook is sent from its current position, and neither the modify hook
// nor the alter hook runs for it.
TEST_F(Listings, StreamSuppliedByTheApplicationIsSentAsItIs) {
    TMemoryStream own;
    own.WriteText("skip me|own listing\r\n");
    // Position 7 is just past "skip me", so the data begins at "|".
    own.Seek(7, SeekOrigin::Begin);  // sent from where the application left it
    bool other = false;
    server->OnBuildDirectory = [&](TFtpServer&, TFtpCtrlSocket& client, std::string&, bool) {
        client.TransferStream = &own;
    };
    server->OnModifyDirEvent = [&](TFtpServer&, TFtpCtrlSocket&, const std::string&, bool) { other = true; };
    server->OnAlterDirectory = [&](TFtpServer&, TFtpCtrlSocket&, std::string&, bool) { other = true; };
    // The application releases its own stream when the transfer is over.
    server->OnRetrSessionClosed = [&](TFtpServer&, TFtpCtrlSocket& client, TWSocket&, int) {
        // The stream is a local of the test, so the pointer is cleared when the data session
        // closes, leaving no reference to it in the session.
        if (client.TransferStream == &own) client.TransferStream = nullptr;
    };
    const Result r = List("LIST");
    SKIP_WITHOUT_PASV(r);
    EXPECT_EQ(r.data, "|own listing\r\n");
    EXPECT_EQ(r.last, "226 File sent ok\r\n");
    EXPECT_FALSE(other);
    // The session holds no stream once the listing has been sent.
    EXPECT_EQ(Session().TransferStream, nullptr);
}

}  // namespace
}  // namespace vftp::test
