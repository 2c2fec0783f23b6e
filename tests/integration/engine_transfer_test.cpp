// File transfers over loopback with real files: RETR, STOR, APPE, STOU and REST, their restart and append
// rules, empty uploads, bad paths, and the hooks in their order.
#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "data_fixture.h"
#include "platform/stream.h"

namespace vftp::test {
namespace {

// The three parts of one transfer as the client saw them. A refused command leaves data and final
// empty.
struct Outcome {
    std::string opened;  // the 1xx (or refusal) reply
    std::string data;    // what came over the data connection (downloads)
    std::string final;   // the reply that ended the transfer, "" when none came
};

class Transfers : public DataEngineTest {
protected:
    void SetUp() override {
        DataEngineTest::SetUp();
        c = LoggedIn();
    }
    // A passive upload of bytes with the given command line; the client closes the data connection at the end.
    Outcome Upload(const std::string& line, const std::string& bytes) {
        // The data socket from Passive exists before the command is sent. Only a 150 reply leads
        // on to sending the bytes, and closing the data socket ends the upload before the final
        // reply is read.
        Outcome o;
        auto data = Passive(*c);
        o.opened = Command(*c, line);
        // Any other reply ends the exchange here, with final left as "".
        if (o.opened.rfind("150", 0) != 0) return o;
        EXPECT_TRUE(SendAll(*data, bytes));
        data->Close();
        o.final = ReadLine(*c);
        return o;
    }
    Outcome Download(const std::string& line) {
        // The data is read until the server closes the data connection; only then is the final
        // reply read from the control connection.
        Outcome o;
        auto data = Passive(*c);
        o.opened = Command(*c, line);
        if (o.opened.rfind("150", 0) != 0) return o;
        o.data = ReadToEnd(*data);
        o.final = ReadLine(*c);
        return o;
    }
    // The folder as the engine names it, plus name. Replies that quote full paths are compared
    // against this.
    std::string Local(const std::string& name) const { return folder.Local() + name; }

    std::unique_ptr<ScriptedClient> c;
};

TEST_F(Transfers, BinaryFilesRoundTripUnchanged) {
    const std::string content = BinaryContent(300001);
    folder.Write("f.bin", content);
    Outcome down = Download("RETR f.bin");
    EXPECT_EQ(down.opened, "150 Opening data connection for f.bin.\r\n");
    EXPECT_EQ(down.data, content);
    EXPECT_EQ(down.final, "226 File sent ok\r\n");

    // g.bin starts at 500000 bytes, more than the 300001 uploaded. The exact read-back shows STOR
    // truncates rather than writing over the start of the file.
    folder.Write("g.bin", std::string(500000, 'x'));  // replaced, not overwritten in place
    Outcome up = Upload("STOR g.bin", content);
    EXPECT_EQ(up.opened, "150 Opening data connection for g.bin.\r\n");
    EXPECT_EQ(up.final, "226 File received ok\r\n");
    EXPECT_EQ(folder.Read("g.bin"), content);
    // Both transfers moved 300001 bytes, yet the counter equals 300001, not 600002, so it holds
    // the last transfer only.
    EXPECT_EQ(Session().TransferredBytes, static_cast<int64_t>(content.size()));
}

TEST_F(Transfers, RestReplies) {
    struct Case {
        const char* line;
        const char* reply;
        int64_t offset;
    };
    // The leading digits are read, so "42abc" gives 42. A missing or negative offset gives 0 with
    // a 350 reply. A number beyond the signed 64-bit range draws 501 and leaves the offset at 0.
    const Case cases[] = {
        {"REST 100", "350 REST supported. Ready to resume at byte offset 100.\r\n", 100},
        {"REST  42abc", "350 REST supported. Ready to resume at byte offset 42.\r\n", 42},
        {"REST", "350 REST supported. Ready to resume at byte offset 0.\r\n", 0},
        {"REST -5", "350 REST supported. Ready to resume at byte offset 0.\r\n", 0},
        {"REST 18446744073709551615", "501 Required byte offset parameter bad or missing.\r\n", 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.line);
        EXPECT_EQ(Command(*c, k.line), k.reply);
        EXPECT_EQ(Session().RestartOffset, k.offset);
    }
}

TEST_F(Transfers, RestartedDownloads) {
    const std::string content = BinaryContent(1000);
    folder.Write("f", content);
    struct Case {
        const char* rest;
        std::string expected;
    };
    // For a 1000-byte file, an offset of 1000 or 2000 sends nothing yet still ends with 226. Each
    // RETR resets RestartOffset to 0, so every case needs its own REST.
    const Case cases[] = {{"REST 100", content.substr(100)}, {"REST 1000", ""}, {"REST 2000", ""}, {"REST 0", content}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.rest);
        Command(*c, k.rest);
        Outcome o = Download("RETR f");
        EXPECT_EQ(o.data, k.expected);
        EXPECT_EQ(o.final, "226 File sent ok\r\n");
        EXPECT_EQ(Session().RestartOffset, 0);
    }
}

TEST_F(Transfers, RestartedUploads) {
    folder.Write("f", std::string(1000, 'a'));
    Command(*c, "REST 100");
    EXPECT_EQ(Upload("STOR f", "XYZ").final, "226 File received ok\r\n");
    // REST 100 makes STOR write over bytes 100 to 102 without truncating: 100 a's, then XYZ, then
    // the remaining 897 a's, 1000 bytes in all.
    EXPECT_EQ(folder.Read("f"), std::string(100, 'a') + "XYZ" + std::string(897, 'a'));

    // The offset was used up: the next STOR replaces the file.
    EXPECT_EQ(Upload("STOR f", "new").final, "226 File received ok\r\n");
    EXPECT_EQ(folder.Read("f"), "new");

    // An offset beyond the file's size (2000 against 3 bytes), or any offset on a file that does
    // not exist, fails with 426 after the 150. The existing file is left unchanged, and the new
    // one is left empty.
    const std::string resumeFailed = "426 Connection closed; Unable to set resume position in local file.\r\n";
    Command(*c, "REST 2000");
    EXPECT_EQ(Upload("STOR f", "beyond").final, resumeFailed);
    EXPECT_EQ(folder.Read("f"), "new");
    Command(*c, "REST 100");
    EXPECT_EQ(Upload("STOR fresh", "data").final, resumeFailed);
    EXPECT_EQ(folder.Read("fresh"), "");
}

TEST_F(Transfers, AppendStartsAtTheEndOfTheFile) {
    folder.Write("f", std::string(1000, 'a'));
    // APPE ignores the REST offset of 5 and starts at the file's size of 1000. The 150 reply names
    // that offset.
    Command(*c, "REST 5");  // replaced by the file's size
    Outcome o = Upload("APPE f", "tail");
    EXPECT_EQ(o.opened, "150 APPE supported.  Ready to append file \"f\" at offset 1000.\r\n");
    EXPECT_EQ(o.final, "226 File received ok\r\n");
    EXPECT_EQ(folder.Read("f"), std::string(1000, 'a') + "tail");

    // A new file is appended at offset 0. The % in the name passes through untouched, both in the
    // reply and in the file name.
    o = Upload("APPE new%d", "first");
    EXPECT_EQ(o.opened, "150 APPE supported.  Ready to append file \"new%d\" at offset 0.\r\n");
    EXPECT_EQ(folder.Read("new%d"), "first");
}

TEST_F(Transfers, StouMakesAUniqueName) {
    // Without a hook, the name is FTP followed by one to four upper-case hex digits in the session
    // folder. Both the 150 and the 250 replies quote the full path, and no bytes end up under the
    // .TMP name.
    Outcome o = Upload("STOU", "unique");
    std::smatch m;
    const std::string expected = "150 Opening data connection for " + folder.Local() + "FTP";
    ASSERT_EQ(o.opened.rfind(expected, 0), 0u) << o.opened;
    const std::string rest = o.opened.substr(expected.size());
    ASSERT_TRUE(std::regex_match(rest, m, std::regex(R"(([0-9A-F]{1,4})\.\r\n)"))) << o.opened;
    const std::string name = "FTP" + m[1].str();
    EXPECT_EQ(o.final, "250 '" + Local(name) + "': file created.\r\n");
    EXPECT_EQ(folder.Read(name), "unique");
    EXPECT_EQ(folder.Read(name + ".TMP"), "");

    // The application's name when it is free, the engine's otherwise.
    std::string offered = "mine";
    // The hook's name "mine" is used as given, and the replies quote it without the folder. The
    // second STOU falls back to an engine FTP name because mine exists, so mine keeps its content.
    server->OnGetUniqueFileName = [&](TFtpServer&, TFtpCtrlSocket&, std::string& n) { n = offered; };
    o = Upload("STOU", "by hook");
    EXPECT_EQ(o.opened, "150 Opening data connection for mine.\r\n");
    EXPECT_EQ(o.final, "250 'mine': file created.\r\n");
    EXPECT_EQ(folder.Read("mine"), "by hook");
    o = Upload("STOU", "again");
    EXPECT_EQ(o.opened.rfind("150 Opening data connection for " + folder.Local() + "FTP", 0), 0u) << o.opened;
    EXPECT_EQ(folder.Read("mine"), "by hook");
}

TEST_F(Transfers, EmptyUploadsLeaveTheirFile) {
    // A zero-byte upload still ends with 226 and leaves an empty file. STOR onto an existing file
    // truncates it to nothing.
    EXPECT_EQ(Upload("STOR empty", "").final, "226 File received ok\r\n");
    EXPECT_EQ(folder.Read("empty"), "");
    folder.Write("full", "old content");
    EXPECT_EQ(Upload("STOR full", "").final, "226 File received ok\r\n");
    EXPECT_EQ(folder.Read("full"), "");
    EXPECT_EQ(Upload("APPE app", "").final, "226 File received ok\r\n");
    EXPECT_EQ(folder.Read("app"), "");

    Outcome o = Upload("STOU", "");
    std::smatch m;
    // The capture takes the FTP name after the last backslash of the quoted path.
    ASSERT_TRUE(std::regex_search(o.final, m, std::regex(R"(^250 '.*\\(FTP[0-9A-F]+)': file created\.)"))) << o.final;
    EXPECT_EQ(folder.Read(m[1].str()), "");

    // The resume check applies to an empty upload too.
    Command(*c, "REST 100");
    // REST 100 on a file that does not exist still fails with 426, even though no bytes were sent.
    EXPECT_EQ(Upload("STOR none", "").final, "426 Connection closed; Unable to set resume position in local file.\r\n");
}

TEST_F(Transfers, BadPathsEndWithTheFailureReply) {
    // final is filled only after a 150, so a missing file and a directory are both accepted first
    // and then end with "File not found".
    EXPECT_EQ(Download("RETR missing").final, "501 Cannot RETR. File not found: \"" + Local("missing") + "\"\r\n");
    std::filesystem::create_directory(folder.HostPath("dir"));
    EXPECT_EQ(Download("RETR dir").final, "501 Cannot RETR. File not found: \"" + Local("dir") + "\"\r\n");

    // The slash in the argument shows as a backslash in the quoted path. The reply ends with the
    // system's error text.
    EXPECT_EQ(Upload("STOR nodir/x", "data").final, "426 Connection closed; Cannot create file \"" + Local("nodir\\x") +
                                                        "\". No such file or directory.\r\n");
    Outcome o = Upload("STOR dir", "data");
    // STOR onto an existing directory fails and leaves the directory in place.
    EXPECT_EQ(o.final.rfind("426 Connection closed; Cannot create file \"" + Local("dir") + "\".", 0), 0u) << o.final;
    EXPECT_TRUE(std::filesystem::is_directory(folder.HostPath("dir")));

    // A file that vanishes between the command and the connection.
    folder.Write("gone", "x");
    // PASV is sent and its port parsed by hand, so the removal can fall between RETR and the data
    // connection. Removing the file there yields empty data, then 501, and the control connection
    // keeps answering.
    int p = PasvPort(Command(*c, "PASV"));
    EXPECT_EQ(Command(*c, "RETR gone"), "150 Opening data connection for gone.\r\n");
    std::filesystem::remove(folder.HostPath("gone"));
    auto data = DataSocket::ConnectTo(p);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(ReadToEnd(*data), "");
    EXPECT_EQ(ReadLine(*c), "501 Cannot RETR. File not found: \"" + Local("gone") + "\"\r\n");
    EXPECT_EQ(Command(*c, "NOOP"), "200 Ok. Parameter was ''.\r\n");
}

TEST_F(Transfers, RefusalsAndRedirections) {
    folder.Write("real", "the real file");
    // The hook can refuse a download, which draws 500 "Cannot RETR.". It can also rewrite the
    // path: "alias" loses its five letters and gains "real", so the reply names alias but the
    // bytes come from real.
    server->OnValidateGet = [](TFtpServer&, TFtpCtrlSocket&, std::string& path, bool& allowed) {
        if (path.ends_with("secret")) allowed = false;
        if (path.ends_with("alias")) path = path.substr(0, path.size() - 5) + "real";
    };
    // A refused upload gets 501 for STOR and STOU but 500 "Cannot APPE." for APPE.
    server->OnValidatePut = [](TFtpServer&, TFtpCtrlSocket&, std::string&, bool& allowed) { allowed = false; };
    EXPECT_EQ(Download("RETR secret").opened, "500 Cannot RETR.\r\n");
    Outcome o = Download("RETR alias");
    EXPECT_EQ(o.opened, "150 Opening data connection for alias.\r\n");
    EXPECT_EQ(o.data, "the real file");
    EXPECT_EQ(Upload("STOR x", "").opened, "501 Permission Denied\r\n");
    EXPECT_EQ(Upload("STOU", "").opened, "501 Permission Denied\r\n");
    EXPECT_EQ(Upload("APPE x", "").opened, "500 Cannot APPE.\r\n");
    // An unknown drive is the path rule's refusal.
    EXPECT_EQ(Download("RETR Q:x").opened, "501 Cannot RETR. No current dir for 'Q:'\r\n");
    EXPECT_EQ(Upload("APPE Q:x", "").opened, "550 APPE failed.\r\n");
}

TEST_F(Transfers, HooksFireInTheirOrder) {
    std::vector<std::string> calls;
    auto note = [&](const char* name) { calls.push_back(name); };
    server->OnBuildFilePath = [&](TFtpServer&, TFtpCtrlSocket&, const std::string&, const std::string&, std::string&) {
        note("BuildFilePath");
    };
    server->OnValidateGet = [&](TFtpServer&, TFtpCtrlSocket&, std::string&, bool&) { note("ValidateGet"); };
    server->OnValidatePut = [&](TFtpServer&, TFtpCtrlSocket&, std::string&, bool&) { note("ValidatePut"); };
    server->OnGetProcessing = [&](TFtpServer&, TFtpCtrlSocket&, bool&) { note("GetProcessing"); };
    server->OnRetrSessionConnected = [&](TFtpServer&, TFtpCtrlSocket&, TWSocket&, int) { note("RetrConnected"); };
    server->OnRetrDataSent = [&](TFtpServer&, TFtpCtrlSocket&, TWSocket&, int) { note("RetrDataSent"); };
    server->OnRetrSessionClosed = [&](TFtpServer&, TFtpCtrlSocket& client, TWSocket&, int e) {
        note("RetrClosed");
        EXPECT_EQ(e, 0);
        EXPECT_FALSE(client.TransferAborted);
    };
    server->OnStorSessionConnected = [&](TFtpServer&, TFtpCtrlSocket&, TWSocket&, int) { note("StorConnected"); };
    server->OnStorDataAvailable = [&](TFtpServer&, TFtpCtrlSocket&, TWSocket&, uint8_t*, int, int) {
        note("StorData");
    };
    server->OnStorSessionClosed = [&](TFtpServer&, TFtpCtrlSocket&, TWSocket&, int) { note("StorClosed"); };
    server->OnAnswerToClient = [&](TFtpServer&, TFtpCtrlSocket&, std::string& answer) {
        // The 227 reply to PASV is left out, so only the replies of the transfer itself are
        // listed.
        if (answer.rfind("227", 0) != 0) calls.push_back("reply " + answer.substr(0, 3));
    };

    folder.Write("f", "small");
    Download("RETR f");
    std::vector<std::string> retr(calls.begin(), calls.end());
    // std::unique removes only adjacent repeats, which is enough because the RetrDataSent calls
    // follow each other.
    retr.erase(std::unique(retr.begin(), retr.end()), retr.end());  // RetrDataSent repeats per block
    // For RETR, 226 is sent before RetrClosed. For STOR the order is the reverse: StorClosed comes
    // before 226.
    EXPECT_EQ(retr, (std::vector<std::string>{"BuildFilePath", "ValidateGet", "GetProcessing", "reply 150",
                                              "RetrConnected", "RetrDataSent", "reply 226", "RetrClosed"}));
    calls.clear();
    Upload("STOR g", "bytes");
    EXPECT_EQ(calls, (std::vector<std::string>{"BuildFilePath", "ValidatePut", "reply 150", "StorConnected", "StorData",
                                               "StorClosed", "reply 226"}));
}

TEST_F(Transfers, DelayedStartAndApplicationStreams) {
    folder.Write("f", "from the file");
    TFtpCtrlSocket* delayed = nullptr;
    // Setting delay holds the RETR after its 150: no further line comes and no data connection is
    // made until PostStartSend.
    server->OnGetProcessing = [&](TFtpServer&, TFtpCtrlSocket& client, bool& delay) {
        delay = true;
        delayed = &client;
    };
    TMemoryStream supplied;
    supplied.WriteText("from the application");
    // The stream is read from its position, so sending starts after the 5 bytes of "from " and
    // yields "the application".
    supplied.Seek(5, SeekOrigin::Begin);
    bool stillOurs = false;
    server->OnRetrSessionConnected = [&](TFtpServer&, TFtpCtrlSocket& client, TWSocket&, int) {
        // A stream set in RetrConnected replaces the file the engine had selected.
        client.TransferStream = &supplied;
    };
    server->OnRetrSessionClosed = [&](TFtpServer&, TFtpCtrlSocket& client, TWSocket&, int) {
        // Checked at close, before TransferStream is cleared: the stream is still the supplied one
        // and not marked as owned.
        stillOurs = client.TransferStream == &supplied && !client.StreamOwned;
    };
    auto data = Passive(*c);
    EXPECT_EQ(Command(*c, "RETR f"), "150 Opening data connection for f.\r\n");
    EXPECT_EQ(NextLineIfAny(*c), "");
    EXPECT_FALSE(Session().DataConnected);
    ASSERT_NE(delayed, nullptr);
    server->PostStartSend(*delayed);
    EXPECT_EQ(ReadToEnd(*data), "the application");
    EXPECT_EQ(ReadLine(*c), "226 File sent ok\r\n");
    EXPECT_TRUE(stillOurs);
    EXPECT_EQ(Session().TransferStream, nullptr);
}

}  // namespace
}  // namespace vftp::test
