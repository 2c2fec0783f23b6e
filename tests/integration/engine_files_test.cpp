// File management commands over loopback against real files in a temporary folder, with their exact replies.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data_fixture.h"
#include "platform/date_time.h"

namespace vftp::test {
namespace {

namespace fs = std::filesystem;

// Counts the open descriptors of the process by listing /proc/self/fd. Whatever descriptor the
// iteration itself holds is counted alike in every call, so only a difference between two calls is
// meaningful.
int OpenDescriptors() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

// Each test starts with one client that has already logged in. The tests call the real file system
// of the temporary folder and check both the exact reply and the effect on disk.
class FileCommands : public DataEngineTest {
protected:
    void SetUp() override {
        DataEngineTest::SetUp();
        // The logged-in client is created first, so it is at index 0 and any client a test
        // connects later is at index 1.
        c_ = LoggedIn();
    }
    // The client is released before the engine is torn down, so its socket closes while the loop
    // still exists.
    void TearDown() override {
        c_.reset();
        EngineTest::TearDown();
        // The folder is removed with the fixture; a test may have taken its rights away.
        fs::permissions(host_, fs::perms::owner_all);
    }

    // C:\tmp\vftp-data-xxx\rel, for host path /tmp/vftp-data-xxx/rel.
    std::string Local(const std::string& rel) const { return folder.Local(rel); }
    // Host path of a relative name, used to set up and inspect files directly, apart from the
    // engine.
    std::string Host(const std::string& rel) const { return folder.HostPath(rel); }
    void MakeFile(const std::string& rel, const std::string& content = "") {
        // Creates or truncates the file and writes the content in binary, so the file size equals
        // content.size().
        std::ofstream(Host(rel), std::ios::binary) << content;
    }
    std::string Cmd(const std::string& line) { return Command(*c_, line); }

    // Host path of the folder, beginning with "/", used to build an absolute host name for DELE.
    const std::string& host_ = folder.Path();
    // Local form of the session's home folder, which commands with an empty parameter resolve to.
    const std::string home_ = folder.Local();
    std::unique_ptr<ScriptedClient> c_;
};

// Every file command is refused with 530 before login, and the refusal does not record the
// command.
TEST_F(FileCommands, EveryCommandNeedsLogin) {
    auto other = ConnectGreeted();
    for (const char* cmd : {"DELE a", "RNFR a", "RNTO b", "MKD d", "XMKD d", "RMD d", "XRMD d", "SIZE a", "MDTM a",
                            "MFMT 20200101000000 a", "MD5 a"}) {
        SCOPED_TRACE(cmd);
        EXPECT_EQ(Command(*other, cmd), "530 Please login with USER and PASS.\r\n");
        // Clients(1) is the second connection, because c_ logged in during SetUp. CurrentCommand
        // stays 0, so a refused command is not recorded.
        EXPECT_EQ(server->Clients(1)->CurrentCommand, 0);
    }
}

TEST_F(FileCommands, Dele) {
    MakeFile("a.txt", "x");
    MakeFile("b.txt", "y");
    fs::create_directory(Host("dir"));
    MakeFile("ro.txt", "r");
    // A file with write rights removed, used for the 450 "can't be deleted" reply.
    chmod(Host("ro.txt").c_str(), 0444);

    EXPECT_EQ(Cmd("DELE a.txt"), "250 File '" + Local("a.txt") + "' deleted.\r\n");
    EXPECT_FALSE(fs::exists(Host("a.txt")));
    EXPECT_EQ(Session().CurrentCommand, ftpcDELE);
    EXPECT_EQ(Cmd("DELE a.txt"), "550 '" + Local("a.txt") + "': no such file or directory.\r\n");
    // DELE only removes files. A folder is reported as missing and is left in place.
    EXPECT_EQ(Cmd("DELE dir"), "550 '" + Local("dir") + "': no such file or directory.\r\n");
    EXPECT_TRUE(fs::is_directory(Host("dir")));
    // Wildcards are names like any other: nothing matches them, nothing is deleted.
    EXPECT_EQ(Cmd("DELE *.txt"), "550 '" + Local("*.txt") + "': no such file or directory.\r\n");
    EXPECT_TRUE(fs::exists(Host("b.txt")));
    EXPECT_EQ(Cmd("DELE ro.txt"), "450 File '" + Local("ro.txt") + "' can't be deleted.\r\n");
    EXPECT_TRUE(fs::exists(Host("ro.txt")));
    // Forward slashes in the request come back as backslashes in the local form.
    EXPECT_EQ(Cmd("DELE missing/a.txt"), "550 '" + Local("missing\\a.txt") + "': no such file or directory.\r\n");
    // "/" plus host_ without its leading "/" gives the folder's absolute host path. That path is
    // accepted and reported in local form.
    EXPECT_EQ(Cmd("DELE /" + host_.substr(1) + "/b.txt"), "250 File '" + Local("b.txt") + "' deleted.\r\n");
    // A name on an unknown drive: the path rule's own failure, and the session goes on.
    EXPECT_EQ(Cmd("DELE D:x"), "501 No current dir for 'D:'\r\n");
    EXPECT_EQ(Cmd("NOOP"), "200 Ok. Parameter was ''.\r\n");
}

// The hook runs before the parameter is checked, so an empty DELE reaches it with the home folder
// as path, and a refusal gives 550 instead of 501.
TEST_F(FileCommands, DeleAsksItsHookFirstEvenWithoutParameter) {
    std::vector<std::string> asked;
    bool allow = true;
    server->OnValidateDele = [&](TFtpServer&, TFtpCtrlSocket&, std::string& path, bool& allowed) {
        asked.push_back(path);
        allowed = allow;
    };
    EXPECT_EQ(Cmd("DELE"), "501 Syntax error in parameter.\r\n");
    allow = false;
    EXPECT_EQ(Cmd("DELE"), "550 Cannot delete.\r\n");
    MakeFile("keep.txt");
    EXPECT_EQ(Cmd("DELE keep.txt"), "550 Cannot delete.\r\n");
    EXPECT_TRUE(fs::exists(Host("keep.txt")));
    EXPECT_EQ(asked, (std::vector<std::string>{home_, home_, Local("keep.txt")}));

    // The hook may point the command elsewhere.
    allow = true;
    MakeFile("other.txt");
    // This hook leaves allowed as it found it and only rewrites the path. The engine then deletes
    // the rewritten target and names it in the reply.
    server->OnValidateDele = [&](TFtpServer&, TFtpCtrlSocket&, std::string& path, bool&) { path = Local("other.txt"); };
    EXPECT_EQ(Cmd("DELE keep.txt"), "250 File '" + Local("other.txt") + "' deleted.\r\n");
    EXPECT_TRUE(fs::exists(Host("keep.txt")));
    EXPECT_FALSE(fs::exists(Host("other.txt")));
}

// RNFR stores the resolved source in RenameFrom, and RNTO renames from it. The rename source
// outlives a successful RNTO.
TEST_F(FileCommands, RenameSequence) {
    MakeFile("a.txt", "x");
    MakeFile("taken.txt");
    // RNTO before any RNFR uses an empty RenameFrom, so the 550 reply quotes ''.
    EXPECT_EQ(Cmd("RNTO b.txt"), "550 '': no such file or directory.\r\n");
    EXPECT_EQ(Cmd("RNFR"), "501 Syntax error is parameter.\r\n");
    EXPECT_EQ(Cmd("RNFR nope.txt"), "550 '" + Local("nope.txt") + "': no such file or directory.\r\n");
    EXPECT_EQ(Cmd("RNFR a.txt"), "350 File exists, ready for destination name.\r\n");
    EXPECT_EQ(Session().CurrentCommand, ftpcRNFR);
    EXPECT_EQ(Session().RenameFrom, Local("a.txt"));
    EXPECT_EQ(Cmd("RNTO"), "501 Syntax error in parameter.\r\n");
    // RNTO onto an existing name is refused with 553 before any rename is tried.
    EXPECT_EQ(Cmd("RNTO taken.txt"), "553 '" + Local("taken.txt") + "': file already exists.\r\n");
    // A destination in a missing folder fails the rename itself, and the reply names the source.
    EXPECT_EQ(Cmd("RNTO missing/b.txt"), "450 File '" + Local("a.txt") + "' can't be renamed.\r\n");
    EXPECT_EQ(Cmd("RNTO b.txt"), "250 File '" + Local("a.txt") + "' renamed to '" + Local("b.txt") + "'.\r\n");
    EXPECT_EQ(Session().CurrentCommand, ftpcRNTO);
    EXPECT_TRUE(fs::exists(Host("b.txt")));
    EXPECT_FALSE(fs::exists(Host("a.txt")));
    // The source is kept, and is gone now.
    EXPECT_EQ(Cmd("RNTO c.txt"), "550 '" + Local("a.txt") + "': no such file or directory.\r\n");

    // Folders are renamed too.
    fs::create_directory(Host("d1"));
    EXPECT_EQ(Cmd("RNFR d1"), "350 File exists, ready for destination name.\r\n");
    EXPECT_EQ(Cmd("RNTO d2"), "250 File '" + Local("d1") + "' renamed to '" + Local("d2") + "'.\r\n");
    EXPECT_TRUE(fs::is_directory(Host("d2")));
}

// The RNFR hook's refusal leaves RenameFrom empty. The RNTO hook can both refuse and change the
// destination that is used.
TEST_F(FileCommands, RenameHooks) {
    MakeFile("a.txt");
    bool allowFrom = false;
    bool allowTo = false;
    server->OnValidateRnFr = [&](TFtpServer&, TFtpCtrlSocket&, std::string&, bool& allowed) { allowed = allowFrom; };
    server->OnValidateRnTo = [&](TFtpServer&, TFtpCtrlSocket&, std::string& path, bool& allowed) {
        allowed = allowTo;
        path += ".renamed";
    };
    // A refused RNFR gives 500 and stores no source.
    EXPECT_EQ(Cmd("RNFR a.txt"), "500 Cannot RNFR.\r\n");
    EXPECT_EQ(Session().RenameFrom, "");
    allowFrom = true;
    EXPECT_EQ(Cmd("RNFR a.txt"), "350 File exists, ready for destination name.\r\n");
    EXPECT_EQ(Cmd("RNTO b.txt"), "500 Cannot RNTO.\r\n");
    EXPECT_TRUE(fs::exists(Host("a.txt")));
    allowTo = true;
    // The destination the hook extended with ".renamed" is the one renamed to and reported.
    EXPECT_EQ(Cmd("RNTO b.txt"), "250 File '" + Local("a.txt") + "' renamed to '" + Local("b.txt.renamed") + "'.\r\n");
    EXPECT_TRUE(fs::exists(Host("b.txt.renamed")));
}

// MKD and XMKD behave alike. An existing folder gives "can't create", while an existing file gives
// "already exists".
TEST_F(FileCommands, MakeDirectory) {
    MakeFile("file");
    fs::create_directory(Host("exists"));
    EXPECT_EQ(Cmd("MKD new"), "257 '" + Local("new") + "': directory created.\r\n");
    EXPECT_TRUE(fs::is_directory(Host("new")));
    EXPECT_EQ(Session().CurrentCommand, ftpcMKD);
    EXPECT_EQ(Cmd("XMKD new/sub"), "257 '" + Local("new\\sub") + "': directory created.\r\n");
    EXPECT_TRUE(fs::is_directory(Host("new/sub")));
    EXPECT_EQ(Cmd("MKD exists"), "550 '" + Local("exists") + "': can't create directory.\r\n");
    EXPECT_EQ(Cmd("MKD file"), "550 '" + Local("file") + "': file or directory already exists.\r\n");
    // Missing parent folders are not created along the way, so a nested name under a missing
    // folder fails.
    EXPECT_EQ(Cmd("MKD a/b/c"), "550 '" + Local("a\\b\\c") + "': can't create directory.\r\n");
    EXPECT_EQ(Cmd("MKD"), "501 Syntax error in parameter.\r\n");
    // Errors of the path rule are worded as a failed creation.
    EXPECT_EQ(Cmd("MKD D:x"), "550 'No current dir for 'D:'': can't create directory.\r\n");

    std::vector<std::string> asked;
    server->OnMakeDirectory = [&](TFtpServer&, TFtpCtrlSocket&, const std::string& dir, bool& allowed) {
        asked.push_back(dir);
        allowed = false;
    };
    EXPECT_EQ(Cmd("XMKD refused"), "550 '" + Local("refused") + "': can't create directory.\r\n");
    // With the hook set, an empty MKD resolves to the home folder and is offered to the hook
    // before the 501 check, so the refusal gives 550 naming home_.
    EXPECT_EQ(Cmd("MKD"), "550 '" + home_ + "': can't create directory.\r\n");
    EXPECT_FALSE(fs::exists(Host("refused")));
    EXPECT_EQ(asked, (std::vector<std::string>{Local("refused"), home_}));
}

// A folder that is not empty and a plain file both give "can't remove". Only a missing name gives
// "no such directory".
TEST_F(FileCommands, RemoveDirectory) {
    fs::create_directories(Host("full/inner"));
    fs::create_directory(Host("empty"));
    MakeFile("file");
    EXPECT_EQ(Cmd("RMD empty"), "250 '" + Local("empty") + "': directory removed.\r\n");
    EXPECT_FALSE(fs::exists(Host("empty")));
    EXPECT_EQ(Session().CurrentCommand, ftpcRMD);
    EXPECT_EQ(Cmd("XRMD full"), "550 '" + Local("full") + "': can't remove directory.\r\n");
    EXPECT_EQ(Cmd("RMD file"), "550 '" + Local("file") + "': can't remove directory.\r\n");
    EXPECT_TRUE(fs::exists(Host("file")));
    EXPECT_EQ(Cmd("RMD gone"), "550 '" + Local("gone") + "': no such directory.\r\n");
    EXPECT_EQ(Cmd("RMD"), "501 Syntax error in parameter.\r\n");
    server->OnValidateRmd = [](TFtpServer&, TFtpCtrlSocket&, std::string&, bool& allowed) { allowed = false; };
    // A refusal from the RMD hook gives 500 and leaves the folder in place.
    EXPECT_EQ(Cmd("XRMD full/inner"), "500 Cannot remove directory.\r\n");
    EXPECT_TRUE(fs::exists(Host("full/inner")));
}

TEST_F(FileCommands, Size) {
    MakeFile("five.txt", "12345");
    MakeFile(".hidden", "123");
    fs::create_directory(Host("dir"));
    {
        const int fd = ::open(Host("big.bin").c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        // Five GiB, 5 * 1024^3 = 5368709120 bytes, sparse on disk, so SIZE must report a size
        // beyond 32 bits.
        ASSERT_EQ(::ftruncate(fd, 5LL * 1024 * 1024 * 1024), 0);  // sparse
        ::close(fd);
    }
    EXPECT_EQ(Cmd("SIZE five.txt"), "213 5\r\n");
    EXPECT_EQ(Session().CurrentCommand, ftpcSIZE);
    EXPECT_EQ(Cmd("SIZE big.bin"), "213 5368709120\r\n");
    EXPECT_EQ(Cmd("SIZE .hidden"), "213 3\r\n");
    // A pattern is resolved to its first matching file. Here the only .txt file is five.txt, so
    // the reply is its 5 bytes.
    EXPECT_EQ(Cmd("SIZE *.txt"), "213 5\r\n");  // first match of a pattern
    // A folder is not a file for SIZE, so it gets the same 550 as a missing name.
    EXPECT_EQ(Cmd("SIZE dir"), "550 Command failed: File not found.\r\n");
    EXPECT_EQ(Cmd("SIZE none"), "550 Command failed: File not found.\r\n");
    EXPECT_EQ(Cmd("SIZE"), "501 Syntax error in parameter.\r\n");
    // Path rule failures are placed in the SIZE failure text, with a period added.
    EXPECT_EQ(Cmd("SIZE D:x"), "550 Command failed: No current dir for 'D:'.\r\n");
    server->OnValidateSize = [](TFtpServer&, TFtpCtrlSocket&, std::string&, bool& allowed) { allowed = false; };
    EXPECT_EQ(Cmd("SIZE five.txt"), "501 Permission Denied\r\n");
}

// MFMT and MDTM with a time both change the file time, and both ask OnValidateMfmt first. MDTM
// with only a name reads the time without asking.
TEST_F(FileCommands, MdtmReadsAndSetsTimes) {
    MakeFile("f.txt", "x");
    fs::create_directory(Host("dir"));
    auto mtime = [&](const std::string& rel) {
        struct stat st {};
        ::stat(Host(rel).c_str(), &st);
        return st.st_mtime;
    };
    std::vector<std::string> asked;
    server->OnValidateMfmt = [&](TFtpServer&, TFtpCtrlSocket&, std::string& path, bool&) { asked.push_back(path); };

    EXPECT_EQ(Cmd("MFMT 20200102030406 f.txt"), "213 Date/time changed OK\r\n");
    EXPECT_EQ(Session().CurrentCommand, ftpcMFMT);
    // MFMT takes its time as UTC, so the file's mtime is the UTC seconds of the time sent.
    EXPECT_EQ(mtime("f.txt"), 1577934246);
    // The time is read back as UTC, with three digits of milliseconds.
    EXPECT_EQ(Cmd("MDTM f.txt"), "213 20200102030406.000\r\n");
    EXPECT_EQ(Session().CurrentCommand, ftpcMDTM);

    // MDTM with a zone: UTC plus the zone's minutes; without one: local time.
    EXPECT_EQ(Cmd("MDTM 20200102030406+60 f.txt"), "253 Date/time changed OK\r\n");
    // "+60" adds 60 minutes to the UTC time, which is 3600 seconds later than the MFMT result.
    EXPECT_EQ(mtime("f.txt"), 1577934246 + 3600);
    EXPECT_EQ(Cmd("MDTM 20200102030406 f.txt"), "253 Date/time changed OK\r\n");
    // Without a zone the time is taken as local, so the expected value is built with the same
    // conversion helpers the engine's library provides.
    EXPECT_EQ(mtime("f.txt"), DateTimeToTimeT(EncodeDateTime(2020, 1, 2, 3, 4, 6, 0)));
    // The hook was asked once for each of the three time-setting commands, always with the
    // resolved local name.
    EXPECT_EQ(asked, (std::vector<std::string>{Local("f.txt"), Local("f.txt"), Local("f.txt")}));

    // A calendar date that does not exist is a 501 syntax error, not a missing file.
    EXPECT_EQ(Cmd("MDTM 20200230120000 f.txt"), "501 Syntax error in MDTM/MFMT parameter.\r\n");
    EXPECT_EQ(Cmd("MDTM"), "501 Syntax error in MDTM/MFMT parameter.\r\n");
    EXPECT_EQ(Cmd("MDTM missing.txt"), "550 '" + Local("missing.txt") + "': no such file or directory.\r\n");
    EXPECT_EQ(Cmd("MDTM dir"), "550 '" + Local("dir") + "': no such file or directory.\r\n");
    // Ten digits are no time: the whole parameter is the name.
    EXPECT_EQ(Cmd("MDTM 2020010203 f.txt"), "550 '" + Local("2020010203 f.txt") + "': no such file or directory.\r\n");
    // Without a time, MFMT tries the whole parameter as a name. A missing name gives 550, and an
    // existing name with no time gives the 501 below.
    EXPECT_EQ(Cmd("MFMT missing.txt"), "550 '" + Local("missing.txt") + "': no such file or directory.\r\n");
    EXPECT_EQ(Cmd("MFMT f.txt"), "501 Syntax error in MDTM/MFMT parameter.\r\n");
    // A time a file cannot carry (before 1980).
    EXPECT_EQ(Cmd("MFMT 19790101000000 f.txt"), "550 MDTM/MFMT cannot change date/time on this server\r\n");

    server->OnValidateMfmt = [](TFtpServer&, TFtpCtrlSocket&, std::string&, bool& allowed) { allowed = false; };
    // The mtime is kept so the test can show that a refused MFMT leaves the time unchanged.
    const auto before = mtime("f.txt");
    EXPECT_EQ(Cmd("MFMT 20210101000000 f.txt"), "501 Permission Denied\r\n");
    EXPECT_EQ(mtime("f.txt"), before);
    // Reading a time is not a change: no hook.
    EXPECT_EQ(Cmd("MDTM f.txt").substr(0, 4), "213 ");
}

TEST_F(FileCommands, Md5) {
    MakeFile("empty.bin");
    MakeFile("abc.txt", "abc");
    fs::create_directory(Host("dir"));
    // The descriptor count taken before the MD5 commands must be the same afterwards, so hashing
    // leaves no file open.
    const int descriptors = OpenDescriptors();
    // The reply quotes the parameter as it was sent, a relative name here and the full local path
    // on the next line, followed by the sum in upper case.
    EXPECT_EQ(Cmd("MD5 empty.bin"), "251 \"empty.bin\" D41D8CD98F00B204E9800998ECF8427E\r\n");
    EXPECT_EQ(Session().CurrentCommand, ftpcMD5);
    EXPECT_EQ(Cmd("MD5 " + Local("abc.txt")), "251 \"" + Local("abc.txt") + "\" 900150983CD24FB0D6963F7D28E17F72\r\n");
    // A missing name, a folder and an empty parameter all give 550 quoting the raw parameter, not
    // its resolved path.
    EXPECT_EQ(Cmd("MD5 nope"), "550 'nope': no such file.\r\n");
    EXPECT_EQ(Cmd("MD5 dir"), "550 'dir': no such file.\r\n");
    EXPECT_EQ(Cmd("MD5"), "550 '': no such file.\r\n");
    EXPECT_EQ(OpenDescriptors(), descriptors);

    // The application may supply the sum, or refuse.
    server->OnCalculateMd5 = [](TFtpServer&, TFtpCtrlSocket&, std::string& path, std::string& sum, bool& allowed) {
        if (path.find("refused") != std::string::npos)
            allowed = false;
        else
            sum = "abcdef0123";
    };
    // The sum supplied by the hook in lower case is sent in upper case.
    EXPECT_EQ(Cmd("MD5 virtual.txt"), "251 \"virtual.txt\" ABCDEF0123\r\n");
    EXPECT_EQ(Cmd("MD5 refused.txt"), "500 Cannot RETR.\r\n");
}

}  // namespace
}  // namespace vftp::test
