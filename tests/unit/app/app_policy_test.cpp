// Access rights and transfer policy: rights letters, forbidden types, the ratio test, path cutting, the
// data-connection error lines and the transfer counters.
#include <cstdint>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "platform/date_time.h"

namespace vftp::test {
namespace {

// Expected start of each decision line for bob's session from kPeer; its time part must match the
// clock the fixture sets.
constexpr const char* kPrefix = "07.03.2024/14:05:09 User: bob IP: 10.0.0.1";
constexpr const char* kPeer = "10.0.0.1";

// OpCount sizes the expected-result arrays, and Case::allowed follows this order.
enum Op { Get, Put, Mkd, Dele, RnFr, RnTo, Rmd, Size, Mfmt, Md5, OpCount };

// Each test runs against bob's first table entry and a control session opened for him from kPeer;
// decisions are read from the allowed flag and the log lines.
class PolicyTest : public BobAppTest {
protected:
    void SetUp() override {
        BobAppTest::SetUp();
        client = Session(kPeer, "bob");
        // Counters as loaded at login from a fresh record.
        client->BytesIn = client->BytesOut = client->FilesIn = client->FilesOut = 1;
    }

    bool Validate(Op op, std::string& path) {
        // allowed starts true, so a handler must set it to false to refuse; leaving it untouched
        // counts as allowed.
        bool allowed = true;
        TFtpServer& e = app->FtpServer1();
        switch (op) {
            // path is passed by reference because some handlers shorten it, as the long-path test
            // checks.
            case Get: app->FtpServer1ValidateGet(e, *client, path, allowed); break;
            case Put: app->FtpServer1ValidatePut(e, *client, path, allowed); break;
            case Mkd: app->FtpServer1MakeDirectory(e, *client, path, allowed); break;
            case Dele: app->FtpServer1ValidateDele(e, *client, path, allowed); break;
            case RnFr: app->FtpServer1ValidateRnFr(e, *client, path, allowed); break;
            case RnTo: app->FtpServer1ValidateRnTo(e, *client, path, allowed); break;
            case Rmd: app->FtpServer1ValidateRmd(e, *client, path, allowed); break;
            case Size: app->FtpServer1ValidateSize(e, *client, path, allowed); break;
            case Mfmt: app->FtpServer1ValidateMfmt(e, *client, path, allowed); break;
            case Md5: {
                std::string sum;
                // The digest is discarded; only the decision is checked.
                app->FtpServer1CalculateMd5(e, *client, path, sum, allowed);
                break;
            }
            case OpCount: break;
        }
        return allowed;
    }
    bool Validate(Op op, const char* path) {
        std::string p = path;
        return Validate(op, p);
    }
    // Rights and ratio are changed on the table entry, not on the session.
    TUserRecord& Bob() { return app->Users().UserTable()[0]; }

    std::unique_ptr<TFtpCtrlSocket> client;
    // A data socket on the test loop, passed to the data-connection handlers as their connection
    // argument.
    TWSocket data{loop};
};

TEST_F(PolicyTest, RightsLetterDecidesEachOperation) {
    struct Case {
        std::string rights;
        bool allowed[OpCount];  // Get, Put, Mkd, Dele, RnFr, RnTo, Rmd, Size, Mfmt, Md5
    };
    // "r" and "R" allow download, size and digest; "w" allows upload, directory creation and time
    // setting; "a" allows all; "ra" and an empty string allow nothing, so the field is matched
    // whole, not searched letter by letter.
    const Case cases[] = {
        {"r", {true, false, false, false, false, false, false, true, false, true}},
        {"R", {true, false, false, false, false, false, false, true, false, true}},
        {"w", {false, true, true, false, false, false, false, false, true, false}},
        {"a", {true, true, true, true, true, true, true, true, true, true}},
        {"ra", {false, false, false, false, false, false, false, false, false, false}},
        {"", {false, false, false, false, false, false, false, false, false, false}},
    };
    for (const auto& c : cases) {
        Bob().Rights = c.rights;
        for (int op = 0; op < OpCount; ++op) {
            EXPECT_EQ(Validate(static_cast<Op>(op), "C:\\ftp\\f.txt"), c.allowed[op]) << c.rights << " op " << op;
        }
    }
    // Outside the roots nothing is allowed, whatever the letter; so for a user missing from the table.
    Bob().Rights = "a";
    for (int op = 0; op < OpCount; ++op) EXPECT_FALSE(Validate(static_cast<Op>(op), "C:\\etc\\f.txt"));
    // A session name with no entry in the user table gets no rights, even inside the root.
    client->UserName = "ghost";
    for (int op = 0; op < OpCount; ++op) EXPECT_FALSE(Validate(static_cast<Op>(op), "C:\\ftp\\f.txt"));
}

TEST_F(PolicyTest, RemoveSizeTimeAndDigestAreConfinedThroughTheEngineHooks) {
    Bob().Rights = "a";
    TFtpServer& e = app->FtpServer1();
    // The second path starts inside the root and climbs out with "..", and must be refused like a
    // plain outside path.
    for (const char* path : {"C:\\etc\\", "C:\\ftp\\..\\etc\\passwd"}) {
        std::string p = path, sum;
        bool rmd = true, size = true, mfmt = true, md5 = true;
        // The engine hooks must be set, so these checks go through the entry points the server
        // calls.
        ASSERT_TRUE(e.OnValidateRmd && e.OnValidateSize && e.OnValidateMfmt && e.OnCalculateMd5);
        e.OnValidateRmd(e, *client, p, rmd);
        e.OnValidateSize(e, *client, p, size);
        e.OnValidateMfmt(e, *client, p, mfmt);
        e.OnCalculateMd5(e, *client, p, sum, md5);
        EXPECT_FALSE(rmd || size || mfmt || md5) << path;
    }
    app->LanguageLetter = 'E';
    app->InfoMemo.Clear();
    EXPECT_FALSE(Validate(Rmd, "C:\\etc\\"));
    // Refusal lines have two spaces after the prefix; allowed lines have one.
    EXPECT_EQ(LogLines(),
              std::vector<std::string>{std::string(kPrefix) + "  tried to remove C:\\etc\\ but has no permission"});
}

TEST_F(PolicyTest, DecisionLinesInBothLanguages) {
    struct Case {
        Op op;
        const char* rights;
        std::string english;
        std::string german;
    };
    const std::string p = "C:\\ftp\\f.txt";
    const Case cases[] = {
        {Get, "r", " loaded " + p + " from Server", " lädt " + p + " vom Server"},
        {Get, "w", "  tried to load " + p + " but has no permission",
         "  versuchte " + p + " zu laden, hatte aber kein Recht"},
        {Put, "w", " wrote " + p + " on Server", " schrieb " + p + " auf Server"},
        {Put, "r", "  tried to write " + p + " but has no permission",
         "  versuchte " + p + " zu schreiben, hatte aber kein Recht"},
        {Mkd, "w", " create " + p + " on Server", " erzeugte " + p + " auf Server"},
        {Mkd, "r", "  tried to create " + p + " but has no permission",
         "  versuchte " + p + " zu erzeugen, hatte aber kein Recht"},
        {Dele, "a", " deleted " + p, " gelöscht " + p},
        {Dele, "w", "  tried to delete " + p + " but has no permission",
         "  versuchte " + p + " zu löschen, aber hatte kein Recht"},
        {RnFr, "a", " renamed " + p, " umbenennt " + p},
        {RnTo, "r", "  tried to rename " + p + " but has no permission",
         "  versuchte " + p + " umzubenennen, aber hatte kein Recht"},
    };
    for (const auto& c : cases) {
        Bob().Rights = c.rights;
        for (char language : {'E', 'G'}) {
            app->LanguageLetter = language;
            app->InfoMemo.Clear();
            Validate(c.op, p.c_str());
            EXPECT_EQ(LogLines(), std::vector<std::string>{kPrefix + (language == 'E' ? c.english : c.german)});
        }
    }
}

TEST_F(PolicyTest, ForbiddenTypesCompareTheExtensionExactly) {
    Bob().Rights = "w";
    app->Options.ListBox1 = {".mp3", ".exe"};
    // Only the final extension is compared, case-sensitively: ".EXE", ".bak" after ".exe", a bare
    // name "exe" and a directory "dir.exe" all pass.
    const std::pair<const char*, bool> cases[] = {
        {"C:\\ftp\\setup.exe", false}, {"C:\\ftp\\setup.EXE", true}, {"C:\\ftp\\setup.exe.bak", true},
        {"C:\\ftp\\song.mp3", false},  {"C:\\ftp\\exe", true},       {"C:\\ftp\\dir.exe\\readme", true},
    };
    for (const auto& [path, allowed] : cases) {
        app->InfoMemo.Clear();
        EXPECT_EQ(Validate(Put, path), allowed) << path;
        const std::string line =
            allowed ? std::string(kPrefix) + " wrote " + path + " on Server"
                    : std::string(kPrefix) + "  tried to write " + path + " but the filetype is forbidden ";
        EXPECT_EQ(LogLines(), std::vector<std::string>{line});
    }
    app->LanguageLetter = 'G';
    app->InfoMemo.Clear();
    Validate(Put, "C:\\ftp\\a.exe");
    EXPECT_EQ(LogLines(),
              std::vector<std::string>{std::string(kPrefix) +
                                       "  versuchte C:\\ftp\\a.exe zu schreiben, aber der Dateityp ist nicht erlaubt"});
}

TEST_F(PolicyTest, RatioTestRefusesAfterTheAllowedLine) {
    struct Case {
        const char* ratio;
        bool bytes, files;
        std::int32_t in, out;  // both counters pairs
        int ratioLines;
    };
    // Each enabled check, bytes or files, that fails adds one refusal line and makes the decision
    // false: "2/1" with counters 1 and 1 is refused, with 5 in and 2 out it passes, and "1/3" with
    // 1 in and 3 out passes.
    const Case cases[] = {
        {"1/1", true, false, 1, 1, 0},  {"2/1", true, false, 1, 1, 1},
        {"2/1", false, true, 1, 1, 1},  {"2/1", true, true, 1, 1, 2},
        {"2/1", false, false, 1, 1, 0}, {"2/1", true, true, 5, 2, 0},  // uploaded enough
        {"abc", true, true, 1, 1, 0},                                  // not a ratio: 1.0
        {"0/5", true, true, 1, 1, 0},   {"1/3", true, true, 1, 3, 0},
        {"2/1", true, true, 0, 0, 0},  // the anonymous session's counters: no quotient, no refusal
    };
    const std::string path = "C:\\ftp\\f.txt";
    const std::string allowedLine = std::string(kPrefix) + " loaded " + path + " from Server";
    const std::string ratioLine = std::string(kPrefix) + "  tried to load " + path + " but his Ratio is to low";
    for (const auto& c : cases) {
        Bob().Ratio = c.ratio;
        app->Options.cb200 = c.bytes;
        app->Options.cb201 = c.files;
        // Byte and file counters get the same figures, so both checks see the same quotient.
        client->BytesIn = client->FilesIn = c.in;
        client->BytesOut = client->FilesOut = c.out;
        app->InfoMemo.Clear();
        // The allowed line is logged first even when a ratio check then refuses.
        EXPECT_EQ(Validate(Get, path.c_str()), c.ratioLines == 0) << c.ratio;
        std::vector<std::string> expected{allowedLine};
        for (int i = 0; i < c.ratioLines; ++i) expected.push_back(ratioLine);
        EXPECT_EQ(LogLines(), expected) << c.ratio << " " << c.bytes << c.files;
    }
    app->LanguageLetter = 'G';
    app->Options.cb201 = false;
    Bob().Ratio = "2/1";
    // Only the byte check is left on, so exactly one German refusal line follows.
    client->BytesIn = client->BytesOut = 1;
    app->InfoMemo.Clear();
    Validate(Get, path.c_str());
    EXPECT_EQ(LogLines().back(),
              std::string(kPrefix) + "  versuchte " + path + " zu laden, aber sein Ratio war zu klein.");
}

TEST_F(PolicyTest, LongPathsAreCutBeforeTheChecks) {
    Bob().Rights = "a";
    // The 7-character root plus 303 gives 310; Get, Put, RnFr and RnTo cut the path to its first
    // 300 characters, Dele and Mkd keep it whole, and all still allow it.
    const std::string longPath = "C:\\ftp\\" + std::string(303, 'x');
    for (Op op : {Get, Put, RnFr, RnTo, Dele, Mkd}) {
        std::string path = longPath;
        EXPECT_TRUE(Validate(op, path));
        const bool cuts = op != Dele && op != Mkd;
        EXPECT_EQ(path, cuts ? longPath.substr(0, 300) : longPath) << op;
    }
}

TEST_F(PolicyTest, DownloadCheckEmptiesAFullScreenLog) {
    // With 1000 lines the first download only appends; at 1001 the next one clears the log before
    // writing, leaving its own line alone.
    for (int i = 0; i < 1000; ++i) app->InfoMemo.Add("x");
    Validate(Get, "C:\\ftp\\f.txt");
    EXPECT_EQ(LogLines().size(), 1001u);
    Validate(Get, "C:\\ftp\\f.txt");
    EXPECT_EQ(LogLines().size(), 1u);
}

TEST_F(PolicyTest, DataConnectionErrorLines) {
    TFtpServer& e = app->FtpServer1();
    // Error 0 writes nothing; a nonzero error writes one line per handler.
    for (int error : {0, 10054}) {
        app->FtpServer1StorSessionConnected(e, *client, data, error);
        app->FtpServer1StorSessionClosed(e, *client, data, error);
        app->FtpServer1RetrDataSent(e, *client, data, error);
    }
    app->LanguageLetter = 'G';  // these lines have no German form
    // -1 appears as 65535 in the line, as the expected list shows.
    app->FtpServer1RetrDataSent(e, *client, data, -1);
    EXPECT_EQ(LogLines(),
              (std::vector<std::string>{"! 10.0.0.1 Data session failed to open. Error #10054",
                                        "! 10.0.0.1 Data session closed. Error #10054",
                                        "! 10.0.0.1 Data sent. Error #10054", "! 10.0.0.1 Data sent. Error #65535"}));
}

TEST_F(PolicyTest, CompletedTransfersAdvanceTheCountersUpToTheLimit) {
    TFtpServer& e = app->FtpServer1();
    // From the counters of 1 set in SetUp, a successful upload of 1000 bytes gives 1001 bytes and
    // 2 files.
    client->TransferredBytes = 1000;
    app->FtpServer1StorSessionClosed(e, *client, data, 0);
    EXPECT_EQ(client->BytesIn, 1001);
    EXPECT_EQ(client->FilesIn, 2);
    // Failed or aborted uploads do not count.
    app->FtpServer1StorSessionClosed(e, *client, data, 10054);
    client->TransferAborted = true;
    app->FtpServer1StorSessionClosed(e, *client, data, 0);
    EXPECT_EQ(client->BytesIn, 1001);
    // While the abort flag is set, a completed download does not count either.
    app->FtpServer1RetrSessionClosed(e, *client, data, 0);
    EXPECT_EQ(client->BytesOut, 1);
    client->TransferAborted = false;

    // A download counts; a listing (no local file) does not.
    client->LocalFilePath = "";
    app->FtpServer1RetrSessionClosed(e, *client, data, 0);
    EXPECT_EQ(client->BytesOut, 1);
    client->LocalFilePath = "C:\\ftp\\f.txt";
    client->TransferredBytes = 500;
    app->FtpServer1RetrSessionClosed(e, *client, data, 0);
    EXPECT_EQ(client->BytesOut, 501);
    EXPECT_EQ(client->FilesOut, 2);
    EXPECT_EQ(client->BytesIn, 1001);

    // Saturation instead of wrapping.
    client->BytesIn = 2147483000;
    client->FilesIn = 2147483647;
    // 2147483000 plus 5,000,000,000 would pass the 32-bit limit; both counters stop at 2147483647.
    client->TransferredBytes = 5'000'000'000;
    app->FtpServer1StorSessionClosed(e, *client, data, 0);
    EXPECT_EQ(client->BytesIn, 2147483647);
    EXPECT_EQ(client->FilesIn, 2147483647);
}

TEST_F(PolicyTest, TheVirtualTextFileIsNoDownload) {
    TFtpServer& e = app->FtpServer1();
    // With the virtual text file on, a download of readme.txt is marked with UserData 1 when its
    // data connection opens, and its close then leaves the counters unchanged.
    app->Options.cb20 = true;
    client->ClientFileName = "readme.txt";
    client->LocalFilePath = "C:\\ftp\\readme.txt";
    app->FtpServer1RetrSessionConnected(e, *client, data, 0);
    ASSERT_EQ(client->UserData, 1);
    client->TransferredBytes = 72;
    app->FtpServer1RetrSessionClosed(e, *client, data, 0);
    EXPECT_EQ(client->BytesOut, 1);
    EXPECT_EQ(client->FilesOut, 1);
}

}  // namespace
}  // namespace vftp::test
