// The virtual file system of an account: permission rule, parameter rewriting, change of directory, listing
// extension and the virtual text file.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "live_app_fixture.h"
#include "platform/date_time.h"
#include "platform/stream.h"

namespace vftp::test {
namespace {

namespace fs = std::filesystem;

// Time stamp that every change-of-directory log line is expected to begin with, ahead of the user
// name and peer address.
constexpr const char* kStamp = "07.03.2024/14:05:09";
// Peer address of every scripted session; the dots warning during a change of directory and the
// listing redirect line name this address instead of the user.
constexpr const char* kPeer = "10.0.0.1";

// Calls the application's FTP hooks directly on in-memory sessions: each helper sets the session
// fields a hook reads, raises the hook once and hands back what it changed.
class VfsTest : public BobAppTest {
protected:
    // Runs one command line's parameter through the hook and returns the parameter the engine would use.
    std::string Rewrite(TFtpCtrlSocket& client, const std::string& keyword, std::string params) {
        std::string key = keyword, answer;
        // answer carries a reply the hook would send itself; every rewrite expects it to stay
        // empty, so the engine goes on with the rewritten parameter.
        app->FtpServer1ClientCommand(app->FtpServer1(), client, key, params, answer);
        EXPECT_EQ(answer, "");
        // The rewritten parameter comes back through params, so this copy is what the engine would
        // act on.
        return params;
    }
    // CWD as the engine raises it: the new folder is already the current one.
    bool ChangeTo(TFtpCtrlSocket& client, const std::string& directory) {
        client.CurrentDirectory = directory;
        // Starts as true, so a false result can only come from the hook refusing the folder.
        bool allowed = true;
        app->FtpServer1ChangeDirectory(app->FtpServer1(), client, directory, allowed);
        return allowed;
    }
    // Stands in for a listing the engine has already built: one "real" line is written first, so
    // each test sees exactly what the hook appended after it.
    std::string Listing(TFtpCtrlSocket& client, bool detailed) {
        TMemoryStream listing;
        listing.WriteText("real\r\n");
        client.TransferStream = &listing;
        // The path argument is a placeholder; the tests vary only the session's current folder and
        // the detailed flag.
        app->FtpServer1ModifyDirEvent(app->FtpServer1(), client, "ignored", detailed);
        // Cleared before listing goes out of scope, so the session never keeps a pointer to a
        // destroyed stream.
        client.TransferStream = nullptr;
        return std::string(listing.View());
    }
    // Sizes the buffer to the whole stream but reads from the current position, so it yields the
    // full content only when the position is at the start.
    static std::string ReadAll(TStream& stream) {
        std::string text(static_cast<size_t>(stream.Size()), '\0');
        stream.Read(text.data(), static_cast<std::int64_t>(text.size()));
        return text;
    }
};

// One call of ispermitted: the user, the path, the expected answer and how many ".." warning lines
// the call must log.
struct PermissionCase {
    std::string user;
    std::string path;
    bool permitted;
    // In these cases this equals the number of overlapping dot pairs in a path inside a root:
    // "\..\" gives 1 and "a...b" gives 2.
    int dotLines;
};

TEST_F(VfsTest, PermissionRuleTestsRootsExactlyAndRefusesAdjacentDots) {
    // Slot 1 gets eve, and the record returned by SetUser is edited in place to add the third
    // root.
    SetUser(1, "eve", "x", "   ").Path3 = "D:\\music";  // blank first root, a third root without backslash
    // Together the rows show a plain prefix test against each root in which only the drive letter
    // is compared case-blind, a blank root matches nothing, and ".." is refused and logged only
    // for paths that already lie inside a root.
    const PermissionCase cases[] = {
        {"bob", "C:\\ftp\\docs\\a.txt", true, 0},
        {"bob", "c:\\ftp\\docs\\a.txt", true, 0},   // the drive letter is case-blind
        {"bob", "C:\\FTP\\Docs\\a.txt", false, 0},  // a sibling differing in letter case is another folder
        {"bob", "C:\\Ftp\\", false, 0},
        {"bob", "C:\\ftp\\..\\windows\\x", false, 1},
        {"bob", "C:\\ftp\\a...b", false, 2},
        {"bob", "C:\\ftp", false, 0},             // shorter than the root
        {"bob", "C:\\windows\\..\\x", false, 0},  // outside: no dot lines
        {"BOB", "C:\\ftp\\a", false, 0},          // user names are exact
        {"nobody", "C:\\ftp\\a", false, 0},
        {"eve", "D:\\music\\x.mp3", true, 0},
        {"eve", "D:\\musicbox\\x", true, 0},  // a plain prefix: no separator required
        {"eve", "   \\x", false, 0},          // a blank root matches nothing
        {"eve", "", false, 0},
    };
    for (const auto& c : cases) {
        // Cleared for each case so the lines counted below come from this call alone.
        app->InfoMemo.Clear();
        EXPECT_EQ(app->ispermitted(c.user, c.path), c.permitted) << c.user << " " << c.path;
        // ASSERT stops the case before the loop below compares lines that might not exist.
        ASSERT_EQ(LogLines().size(), static_cast<size_t>(c.dotLines)) << c.path;
        for (const auto& line : LogLines()) {
            EXPECT_EQ(line, "User " + c.user + " tried to enter " + c.path + " but no .. allowed in path");
        }
    }
    // 'G' selects German; the same refusal must now log the German form of the dots line.
    app->LanguageLetter = 'G';
    app->InfoMemo.Clear();
    EXPECT_FALSE(app->ispermitted("bob", "C:\\ftp\\.."));
    EXPECT_EQ(LogLines(), std::vector<std::string>{
                              "User bob versuchte C:\\ftp\\.. zu betreten, aber es sind keine 2 Punkte (..) erlaubt."});
}

struct RewriteCase {
    const char* keyword;
    std::string params;
    std::string expected;
    // Printed on failure to tell the rows apart.
    const char* note;
};

// Each row isolates one step of the rewrite. For example, a colon as second character stays
// ("C:/x"), while a colon as fourth character cuts back to the letter before it, so "abc:d"
// becomes "c:d" and "C:/ftp/D:/music" becomes "D:/music".
TEST_F(VfsTest, RewritesPathParametersStepByStep) {
    const RewriteCase cases[] = {
        {"CWD", "/", "C:/ftp/", "root"},
        {"CWD", " \\ ", "C:/ftp/", "root, trimmed"},
        {"RETR", "/docs/a.txt", "C:/ftp/docs/a.txt", "leading slash"},
        {"CWD", "/a", "/a", "two characters: no root prefix"},
        {"RETR", "C:/ftp/a.txt/", "C:/ftp/a.txt", "trailing slash after an extension"},
        {"RETR", "C:\\ftp\\a.txt\\", "C:\\ftp\\a.txt", "trailing backslash after an extension"},
        {"CWD", "C:/ftp/sub/", "C:/ftp/sub/", "no dot: separator kept"},
        {"CWD", ".hidden/", ".hidden/", "only a leading dot: separator kept"},
        {"CWD", "C:/ftp/D:/music", "D:/music", "drive cut"},
        {"CWD", "/C:/ftp/sub", "C:/ftp/sub", "absolute client path after the root prefix"},
        {"CWD", "/F:", "F:/", "a slashed bare drive names that drive's root"},
        {"CWD", "C:/x", "C:/x", "a colon at position 2 stays"},
        {"CWD", "abc:d", "c:d", "a colon at position 4 cuts"},
        {"STOR", std::string(300, 'a'), std::string(300, 'a'), "300 characters stay"},
    };
    // bob has a user record, so a leading separator can be replaced by his first root.
    auto client = Session(kPeer, "bob");
    for (const auto& c : cases) {
        EXPECT_EQ(Rewrite(*client, c.keyword, c.params), c.expected) << c.note;
    }
    // With detail logging off, none of these rewrites writes a log line.
    EXPECT_TRUE(LogLines().empty());
}

// ghost has no user record, so a leading slash is passed on without root substitution.
TEST_F(VfsTest, RootSubstitutionNeedsAKnownUser) {
    auto stranger = Session(kPeer, "ghost");
    EXPECT_EQ(Rewrite(*stranger, "CWD", "/"), "/");
    EXPECT_EQ(Rewrite(*stranger, "RETR", "/docs/a.txt"), "/docs/a.txt");
}

// Only the exact password "IEUser@" strips the slash from "/pub"; a bare "/" stays, and a longer
// password changes nothing.
TEST_F(VfsTest, BrowserLoginLosesTheLeadingSlash) {
    auto browser = Session(kPeer, "ghost");
    browser->PassWord = "IEUser@";
    EXPECT_EQ(Rewrite(*browser, "CWD", "/pub"), "pub");
    EXPECT_EQ(Rewrite(*browser, "CWD", "/"), "/");
    browser->PassWord = "IEUser@x";
    EXPECT_EQ(Rewrite(*browser, "CWD", "/pub"), "/pub");
}

// PASS and USER parameters skip the path steps: colons, dots and slashes reach the engine
// untouched.
TEST_F(VfsTest, LoginParametersReachTheEngineAsTyped) {
    auto client = Session(kPeer);
    EXPECT_EQ(Rewrite(*client, "PASS", "pass:word"), "pass:word");
    EXPECT_EQ(Rewrite(*client, "PASS", "/x.y/"), "/x.y/");
    EXPECT_EQ(Rewrite(*client, "USER", "/"), "/");
}

struct ListingCase {
    const char* keyword;
    std::string params;
    std::string expected;
    int dotLines;  // lines of the permission rule before the listing line
    const char* note;
};

// LIST, NLST, MLSD and MLST parameters that lead outside the user's roots are replaced by the
// first root, with one redirect line logged; parameters inside a root are only normalised, and
// options or relative names stay.
TEST_F(VfsTest, ListingOutsideTheRootsListsTheFirstRoot) {
    const std::string redirected = "User 10.0.0.1 tried to LIST a path not allowed. Path modified!";
    const ListingCase cases[] = {
        {"LIST", "C:/etc/", "C:/ftp/", 0, "outside the roots"},
        {"NLST", "C:/etc/*.conf", "C:/ftp/", 0, "NLST alike"},
        {"LIST", "C:/ftp/../etc/", "C:/ftp/", 1, "adjacent dots"},
        {"LIST", "/*", "C:/ftp/", 0, "the drive root through a short parameter"},
        {"LIST", "\\etc", "C:/ftp/", 0, "drive-rooted"},
        {"LIST", "-a/../../etc", "C:/ftp/", 2, "a path behind an option"},
        {"MLSD", "C:\\etc", "C:/ftp/", 0, "MLSD is confined too"},
        {"MLST", "C:\\etc\\passwd", "C:/ftp/", 0, "MLST is confined too"},
        {"LIST", "C:/ftp/FTP/", "C:/ftp/FTP\\", 0, "inside: only the trailing slash turned"},
        {"LIST", "C:/ftp/*/sub", "C:/ftp/sub", 0, "a wildcard folder dropped"},
        {"LIST", "sub/*.txt", "sub/*.txt", 0, "relative to a permitted current folder"},
        {"LIST", "-la", "-la", 0, "options"},
        {"LIST", "a n", "a n", 0, "A N"},
        {"CWD", "C:/etc/", "C:/etc/", 0, "not a listing: left to the change-of-directory check"},
    };
    auto client = Session(kPeer, "bob");
    client->CurrentDirectory = "C:\\ftp\\";
    for (const auto& c : cases) {
        app->InfoMemo.Clear();
        EXPECT_EQ(Rewrite(*client, c.keyword, c.params), c.expected) << c.note;
        // A case counts as redirected exactly when its expected parameter is the first root; the
        // redirect line then comes after any dots lines.
        const bool moved = c.expected == "C:/ftp/";
        ASSERT_EQ(LogLines().size(), static_cast<size_t>(c.dotLines + (moved ? 1 : 0))) << c.note;
        if (moved) {
            EXPECT_EQ(LogLines().back(), redirected) << c.note;
        }
        if (c.dotLines > 0) {
            // Dots lines from the permission rule come before the redirect line, so the first line
            // is checked.
            EXPECT_NE(LogLines().front().find(" but no .. allowed in path"), std::string::npos) << c.note;
        }
    }
    // German, and a session whose user is gone gets an empty parameter.
    app->LanguageLetter = 'G';
    app->InfoMemo.Clear();
    auto stranger = Session(kPeer, "ghost");
    // Without a user record there is no root to redirect to, so the parameter is emptied, and the
    // redirect line is still logged in German.
    EXPECT_EQ(Rewrite(*stranger, "LIST", "C:/ftp/"), "");
    EXPECT_EQ(LogLines(),
              std::vector<std::string>{
                  "User 10.0.0.1 versuchte ein LIST auf einen nicht freigegebenen Ordner. Pfad angepasst!"});
}

// 300 characters pass unchanged, as the rewrite test shows; 301 come back cut to 299, with one
// line in both languages.
TEST_F(VfsTest, OverlongParameterIsCutAndLogged) {
    auto client = Session(kPeer, "bob");
    EXPECT_EQ(Rewrite(*client, "STOR", std::string(301, 'a')), std::string(299, 'a'));
    EXPECT_EQ(LogLines(), std::vector<std::string>{"Überlanger Parameter - long parameter"});
}

TEST_F(VfsTest, DetailLineShowsTheRewrittenParameterButNoPassword) {
    auto client = Session(kPeer, "bob");
    Rewrite(*client, "CWD", "/");
    // Detail lines appear only once Options.logev is set.
    EXPECT_TRUE(LogLines().empty());
    app->Options.logev = true;
    Rewrite(*client, "CWD", "/");
    Rewrite(*client, "PASS", "secret");
    Rewrite(*client, "NOOP", "");
    // The CWD line already shows the root-substituted parameter, so the detail line is written
    // after the rewrite, and a PASS parameter is masked as ***.
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"Detail-LOG: Key: CWD  Parameter: C:/ftp/",
                                                    "Detail-LOG: Key: PASS  Parameter: ***",
                                                    "Detail-LOG: Key: NOOP  Parameter: "}));
}

// With 500 lines present, one detail line makes 501; the next call finds more than 500 lines,
// empties the memo and then writes its own line.
TEST_F(VfsTest, ScreenLogIsEmptiedAbove500Lines) {
    auto client = Session(kPeer, "bob");
    app->Options.logev = true;
    for (int i = 0; i < 500; ++i) app->InfoMemo.Add("x");
    Rewrite(*client, "NOOP", "");
    EXPECT_EQ(LogLines().size(), 501u);
    Rewrite(*client, "NOOP", "");
    EXPECT_EQ(LogLines(), std::vector<std::string>{"Detail-LOG: Key: NOOP  Parameter: "});
}

// Gives bob a real root on disk, pub with a subfolder, next to a sibling that differs only in
// letter case and an unrelated folder, so the existence check and the permission check can each be
// reached.
class ChangeDirectoryTest : public VfsTest {
protected:
    void SetUp() override {
        VfsTest::SetUp();
        // Path() is used for file system calls, and Local() for the backslash form the roots are
        // compared in.
        fs::create_directories(folders.Path() + "/pub/sub");
        fs::create_directories(folders.Path() + "/Pub");
        fs::create_directories(folders.Path() + "/outside");
        root = folders.Local() + "pub\\";
        // Slot 0 is replaced, so the new folder is bob's only root.
        SetUser(0, "bob", "secret", root);
    }
    TempFolder folders;
    std::string root;
};

TEST_F(ChangeDirectoryTest, LogsEnteredNoPermissionOrMissing) {
    const std::string prefix = std::string(kStamp) + " User: bob IP: 10.0.0.1";
    struct Case {
        std::string directory;
        bool allowed;
        std::string tail;
    };
    // The rows cover the root, a subfolder, a folder outside the root, the case-different sibling
    // (refused because roots compare exactly) and a missing folder under the root, which gets its
    // own message instead of the permission one.
    const Case cases[] = {
        {root, true, " entered " + root},
        {root + "sub\\", true, " entered " + root + "sub\\"},
        {folders.Local() + "outside\\", false,
         " tried to enter " + folders.Local() + "outside\\ but has no permission"},
        {folders.Local() + "Pub\\", false, " tried to enter " + folders.Local() + "Pub\\ but has no permission"},
        {root + "gone\\", false, " tried to enter " + root + "gone\\ but this dir does not exist!"},
    };
    auto client = Session(kPeer, "bob");
    for (const auto& c : cases) {
        app->InfoMemo.Clear();
        EXPECT_EQ(ChangeTo(*client, c.directory), c.allowed) << c.directory;
        EXPECT_EQ(LogLines(), std::vector<std::string>{prefix + c.tail});
    }
    // The drive view would fold "..": the peer address is named in the dots line.
    app->InfoMemo.Clear();
    // The path is refused even though it would resolve back into the root.
    const std::string dotted = root + "sub\\..\\";
    EXPECT_FALSE(ChangeTo(*client, dotted));
    // Two lines: the dots warning from the permission rule, then the hook's own refusal with the
    // user prefix.
    EXPECT_EQ(LogLines(),
              (std::vector<std::string>{"User 10.0.0.1 tried to enter " + dotted + " but no .. allowed in path",
                                        prefix + " tried to enter " + dotted + " but has no permission"}));
}

TEST_F(ChangeDirectoryTest, GermanLinesAndUnknownUser) {
    app->LanguageLetter = 'G';
    auto client = Session(kPeer, "bob");
    ChangeTo(*client, root);
    ChangeTo(*client, folders.Local() + "outside\\");
    ChangeTo(*client, root + "gone\\");
    const std::string prefix = std::string(kStamp) + " User: bob IP: 10.0.0.1";
    EXPECT_EQ(LogLines(),
              (std::vector<std::string>{
                  prefix + " betritt " + root,
                  prefix + " versuchte " + folders.Local() + "outside\\ zu betreten, aber hatte kein Recht",
                  prefix + " versuchte " + root + "gone\\ zu betreten. Dieser Ordner existiert aber nicht!"}));
    auto stranger = Session(kPeer, "ghost");
    // A session whose user is not in the table is refused even for bob's root.
    EXPECT_FALSE(ChangeTo(*stranger, root));
}

// With cb20 off the listing is untouched; with it on, one entry for the virtual text file is
// appended, in long form for a detailed listing and as a bare name otherwise.
TEST_F(VfsTest, ListingGainsTheVirtualFileLine) {
    auto client = Session(kPeer, "bob");
    client->CurrentDirectory = "C:\\ftp\\any\\";
    EXPECT_EQ(Listing(*client, true), "real\r\n");
    app->Options.cb20 = true;
    EXPECT_EQ(Listing(*client, true), "real\r\n-rwxrwxrwx   1 ftp      ftp            72 Apr 28 19:00 Readme.TXT\r\n");
    // Edit3 renames the entry: "Info" is listed as "Info.TXT".
    app->Options.Edit3 = "Info";
    EXPECT_EQ(Listing(*client, false), "real\r\nInfo.TXT\r\n");
}

TEST_F(VfsTest, ListingOfARootShowsTheOtherRootsInTheirOrder) {
    TUserRecord& bob = SetUser(0, "bob", "secret", "C:\\r1\\");
    bob.Path2 = "D:\\r2\\";
    bob.Path3 = "E:\\r3";  // no trailing backslash: named whole, never equal to a current folder
    bob.Path4 = "F:\\r4\\";
    // cb6 switches on the extra entries for the other roots.
    app->Options.cb6 = true;
    auto client = Session(kPeer, "bob");
    const std::pair<std::string, std::string> cases[] = {
        {"C:\\r1\\", "D:\\r2\r\nE:\\r3\r\nF:\\r4\r\n"},
        {"D:\\r2\\", "C:\\r1\r\nE:\\r3\r\nF:\\r4\r\n"},
        {"E:\\r3\\", ""},
        {"F:\\r4\\", "D:\\r2\r\nE:\\r3\r\nC:\\r1\r\n"},
        {"C:\\r1\\sub\\", ""},
        {"C:\\R1\\", ""},
    };
    for (const auto& [current, extra] : cases) {
        client->CurrentDirectory = current;
        EXPECT_EQ(Listing(*client, false), "real\r\n" + extra) << current;
    }
    bob.Path3 = "E:\\r3\\";
    client->CurrentDirectory = "E:\\r3\\";
    EXPECT_EQ(Listing(*client, false), "real\r\nD:\\r2\r\nC:\\r1\r\nF:\\r4\r\n");
    client->CurrentDirectory = "C:\\r1\\";
    // A detailed listing shows each root as a directory line of size 0.
    EXPECT_EQ(Listing(*client, true),
              "real\r\ndrwxrwxrwx   1 ftp      ftp            0 Apr 28 19:00 D:\\r2\r\n"
              "drwxrwxrwx   1 ftp      ftp            0 Apr 28 19:00 E:\\r3\r\n"
              "drwxrwxrwx   1 ftp      ftp            0 Apr 28 19:00 F:\\r4\r\n");
    app->Options.cb6 = false;
    EXPECT_EQ(Listing(*client, false), "real\r\n");
    app->Options.cb6 = true;
    // Blank roots are skipped, so nothing is added.
    bob.Path2 = bob.Path3 = bob.Path4 = " ";
    EXPECT_EQ(Listing(*client, false), "real\r\n");
}

// A real readme.txt exists on disk, so the tests can show the virtual text being served in its
// place.
class VirtualFileTest : public VfsTest {
protected:
    void SetUp() override {
        VfsTest::SetUp();
        std::ofstream(folder.Path() + "/readme.txt") << "the real file";
        app->Options.cb20 = true;
        client = Session(kPeer, "bob");
    }
    // A RETR whose data connection has opened.
    void Connect(const std::string& clientName, int error = 0) {
        client->ClientFileName = clientName;
        // The local path names the real file; an empty local path marks a listing, which the hook
        // leaves alone.
        client->LocalFilePath = folder.Local() + "readme.txt";
        app->FtpServer1RetrSessionConnected(app->FtpServer1(), *client, data, error);
    }
    // As the engine ends a download: the stream it owns is freed before the hook runs.
    void Close(int error = 0) {
        client->ReleaseTransferStream();
        app->FtpServer1RetrSessionClosed(app->FtpServer1(), *client, data, error);
    }

    TempFolder folder;
    // The data socket is bound to the fixture's event loop.
    TWSocket data{loop};
    std::unique_ptr<TFtpCtrlSocket> client;
};

TEST_F(VirtualFileTest, ServesTheMemoInPlaceOfARealFileAndCleansUp) {
    // A stream left from before is released, not leaked.
    client->TransferStream = new TMemoryStream;
    // Marked as owned, so the hook must release this stream before attaching its own.
    client->StreamOwned = true;
    Connect("sub\\README.txt");
    ASSERT_NE(client->TransferStream, nullptr);
    // The new stream is rewound, so the download starts at its first byte.
    EXPECT_EQ(client->TransferStream->Position(), 0);
    EXPECT_EQ(ReadAll(*client->TransferStream),
              "Willkommen im Vostral FTP Server.\r\n\r\nWelcome to the Vostral FTP Server.\r\n");
    // UserData 1 marks the session as serving the virtual file; closing resets it to 0.
    EXPECT_EQ(client->UserData, 1);
    EXPECT_EQ(client->ClientFileName, "");
    EXPECT_EQ(LogLines(), std::vector<std::string>{"! VIRTUAL FILE"});
    Close();
    EXPECT_EQ(client->TransferStream, nullptr);
    EXPECT_EQ(client->UserData, 0);
}

TEST_F(VirtualFileTest, LeavesOtherTransfersAlone) {
    app->LanguageLetter = 'G';
    // The name must match exactly apart from letter case and folder, so a ".bak" suffix is served
    // from disk.
    Connect("readme.txt.bak");
    EXPECT_EQ(client->TransferStream, nullptr);
    app->Options.cb20 = false;
    Connect("readme.txt");
    EXPECT_EQ(client->TransferStream, nullptr);
    app->Options.cb20 = true;
    client->ClientFileName = "readme.txt";
    client->LocalFilePath = "";  // a listing
    app->FtpServer1RetrSessionConnected(app->FtpServer1(), *client, data, 0);
    EXPECT_EQ(client->TransferStream, nullptr);
    // None of the three transfers above logs the virtual-file line.
    EXPECT_TRUE(LogLines().empty());
    Connect("readme.txt");
    EXPECT_EQ(LogLines(), std::vector<std::string>{"! VIRTUELLE DATEI"});
}

TEST_F(VirtualFileTest, DataConnectionErrorsAreLoggedAndNothingElseHappens) {
    // An error on connect is logged, and no stream or flag is set.
    Connect("readme.txt", 10061);
    EXPECT_EQ(client->TransferStream, nullptr);
    EXPECT_EQ(client->UserData, 0);
    Connect("readme.txt");
    // Closing with an error logs it and still clears the stream and the flag.
    Close(10054);
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"! 10.0.0.1 Data session connected. Error #10061", "! VIRTUAL FILE",
                                                    "! 10.0.0.1 Data session closed. Error #10054"}));
    // The clean-up follows in any case.
    EXPECT_EQ(client->TransferStream, nullptr);
    EXPECT_EQ(client->UserData, 0);
}

class VfsLiveTest : public LiveAppTest {
protected:
    // A passive RETR or LIST; returns what came over the data connection and the final reply.
    std::pair<std::string, std::string> Download(ScriptedClient& c, const std::string& command) {
        const std::string reply = Command(c, "PASV");
        int a = 0, b = 0;
        const auto open = reply.find('(');
        // The reply carries the port as two bytes: "(127,0,0,1,195,80)" gives 195 * 256 + 80 =
        // 50000; a reply in any other form returns an empty pair.
        if (open == std::string::npos || sscanf(reply.c_str() + open, "(127,0,0,1,%d,%d)", &a, &b) != 2) return {};
        ScriptedClient data(a * 256 + b);
        // 150 is the preliminary reply sent before the data flows.
        EXPECT_EQ(Command(c, command).substr(0, 3), "150");
        // Pumps the loop until Drain returns false.
        PumpUntil([&] { return !data.Drain(); });
        std::string received = data.Received();
        data.Close();  // the server ends the transfer once the client has closed its side
        // The final reply is read only after the data side has closed.
        return {received, ReadLine(c)};
    }
};

TEST_F(VfsLiveTest, VirtualFileAndOtherRootsReachARealClient) {
    TempFolder folder;
    std::ofstream(folder.Path() + "/readme.txt") << "the real file";
    std::ofstream(folder.Path() + "/data.bin") << "12345";
    // Root 2 need not exist; it only shows up as an entry in the root listing.
    SetUser(0, "bob", "pw", folder.Local()).Path2 = "D:\\music\\";
    app->Options.cb20 = true;
    app->Options.cb6 = true;
    auto c = ConnectAdmitted();
    Command(*c, "USER bob");
    ASSERT_EQ(Command(*c, "PASS pw").substr(0, 3), "230");

    auto [text, end] = Download(*c, "RETR readme.txt");
    EXPECT_EQ(text, "Willkommen im Vostral FTP Server.\r\n\r\nWelcome to the Vostral FTP Server.\r\n");
    EXPECT_EQ(end, "226 File sent ok\r\n");
    auto [names, listEnd] = Download(*c, "NLST");
    EXPECT_NE(names.find("\nreadme.txt\r\n"), std::string::npos) << names;
    // The virtual entry and then the other root come after the real names.
    EXPECT_TRUE(names.ends_with("\nReadme.TXT\r\nD:\\music\r\n")) << names;
    EXPECT_EQ(listEnd, "226 File sent ok\r\n");
    auto [bytes, fileEnd] = Download(*c, "RETR data.bin");
    EXPECT_EQ(bytes, "12345");
    EXPECT_EQ(fileEnd, "226 File sent ok\r\n");
    // Only the real file counted as a download.
    EXPECT_EQ(Client(0).BytesOut, 6);
    EXPECT_EQ(Client(0).FilesOut, 2);
}

}  // namespace
}  // namespace vftp::test
