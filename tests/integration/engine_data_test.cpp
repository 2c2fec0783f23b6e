// Data connections over loopback: PORT and its bounce refusal, PASV replies and the port range, the
// hand-over of passive connections, active connections and their failures, ABOR, and what every data
// connection leaves behind when it ends.
#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "data_fixture.h"
#include "ftp/ftp_errors.h"

namespace vftp::test {
namespace {

// A port p with p and p + 1 both free on every address, for a PASV range of two.
int FreePortPair() {
    // Up to 50 tries, each time asking the system for a free port p on the wildcard address and
    // then trying to bind p + 1. Both sockets are closed before returning, so the pair is free to
    // bind again but not held, and -1 means no attempt found two adjacent ports.
    for (int attempt = 0; attempt < 50; ++attempt) {
        int a = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int b = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        socklen_t len = sizeof sa;
        // The zeroed address binds port 0 on every local address, so the system picks p, and
        // getsockname reads it back.
        bind(a, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        getsockname(a, reinterpret_cast<sockaddr*>(&sa), &len);
        int p = ntohs(sa.sin_port);
        sa.sin_port = htons(static_cast<uint16_t>(p + 1));
        // The p < 65535 check short-circuits first, so the cast never turns 65536 into port 0.
        bool ok = p < 65535 && bind(b, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
        close(a);
        close(b);
        if (ok) return p;
    }
    return -1;
}

// A listener that holds a port, so the engine cannot listen there.
struct PortBlocker {
    // Binds the port on the wildcard address, so the engine's bind of the same port fails while
    // this object lives.
    explicit PortBlocker(int port) {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(static_cast<uint16_t>(port));
        // bound is true only when both bind and listen succeed; tests assert it before relying on
        // the block.
        bound = bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 && listen(fd, 1) == 0;
    }
    ~PortBlocker() { Release(); }
    // Safe to call more than once, because fd is set to -1 after the first close and the
    // destructor calls it again.
    void Release() {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    int fd = -1;
    bool bound = false;
};

bool ProcessMayBindDataPort() {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    // SO_REUSEADDR keeps a recent TIME_WAIT use of port 20 from failing the probe.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(20);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
    close(fd);
    return ok;
}

// The listener is destroyed on return, so the port had a listener a moment ago and now has none; a
// connect there is refused.
int ClosedPort() {
    ActiveListener gone;
    return gone.Port();
}

// High and low bytes of the port, e.g. 50000 gives 195,80 because 195 * 256 + 80 = 50000.
std::string PortCommandFor(int p) {
    return "PORT 127,0,0,1," + std::to_string(p / 256) + "," + std::to_string(p % 256);
}

class DataConnections : public DataEngineTest {
protected:
    // The reply lines of a download through an established data connection.
    void ExpectDownload(ScriptedClient& c, DataSocket& data, const std::string& name, const std::string& content) {
        // Command returns only the first reply line; the 226 is read after ReadToEnd has seen the
        // engine close the data connection.
        EXPECT_EQ(Command(c, "RETR " + name), "150 Opening data connection for " + name + ".\r\n");
        EXPECT_EQ(ReadToEnd(data), content);
        EXPECT_EQ(ReadLine(c), "226 File sent ok\r\n");
    }
    // A new PASV replaces the listener of an upload that never got its connection: no file, no "226".
    void ExpectUnconnectedUploadDropped(ScriptedClient& c) {
        // The 227 line is consumed here only so the next reply read is the STOR's.
        PasvPort(Command(c, "PASV"));
        EXPECT_EQ(Command(c, "STOR never"), "150 Opening data connection for never.\r\n");
        // The second PASV is answered with two lines: first the 426 of the dropped upload, then
        // its own 227, which the next ReadLine takes.
        EXPECT_EQ(Command(c, "PASV"),
                  "426 Connection closed; Data connection closed before the end of the transfer.\r\n");
        EXPECT_GT(PasvPort(ReadLine(c)), 0);
        EXPECT_FALSE(folder.Read("never").has_value());
    }
};

TEST_F(DataConnections, PortAcceptsOnlyTheClientsOwnAddress) {
    auto c = ConnectGreeted();
    // Before login PORT is refused like other commands, and nothing is recorded.
    EXPECT_EQ(Command(*c, "PORT 127,0,0,1,4,1"), "530 Please login with USER and PASS.\r\n");
    Login(*c);
    struct Case {
        const char* line;
        const char* reply;
    };
    // 4,1 is port 4 * 256 + 1 = 1024; the five-field form is accepted too, and the session's port
    // still reads 1024 afterwards.
    const Case cases[] = {
        {"PORT 127,0,0,1,4,1", "200 Port command successful.\r\n"},
        {"PORT 127,0,0,1,4", "200 Port command successful.\r\n"},
        {"PORT 10,0,0,1,4,1", "501 Invalid PORT command.\r\n"},  // another host: no bounce
        {"PORT 127,0,0,2,4,1", "501 Invalid PORT command.\r\n"},
        {"PORT 383,0,0,1,4,1", "501 Invalid PORT command.\r\n"},  // 383 would be 127 in a byte
        {"PORT 127,0,0,1,260,1", "501 Invalid PORT command.\r\n"},
        {"PORT a,b", "501 Invalid PORT command.\r\n"},
        {"PORT", "501 Invalid PORT command.\r\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.line);
        EXPECT_EQ(Command(*c, k.line), k.reply);
    }
    // Refusals leave the last accepted address and port in place.
    EXPECT_EQ(Session().ActiveAddress, "127.0.0.1");
    // The last case is a bare PORT, yet CurrentCommand stays PORT, so refusals still set the
    // command while leaving address and port alone.
    EXPECT_EQ(Session().ActivePort, "1024");
    EXPECT_EQ(Session().CurrentCommand, ftpcPORT);
}

TEST_F(DataConnections, SecondPasvReplacesTheFirstListener) {
    auto c = LoggedIn();
    // The first reply is checked for the loopback address and its port kept to show later that the
    // listener is gone.
    std::string first = Command(*c, "PASV");
    int p1 = PasvPort(first);
    ASSERT_GT(p1, 0) << first;
    EXPECT_EQ(first.rfind("227 Entering Passive Mode (127,0,0,1,", 0), 0u);
    EXPECT_TRUE(Session().Passive);

    // The second PASV gets a new port; the old listener is closed rather than reused.
    int p2 = PasvPort(Command(*c, "PASV"));
    ASSERT_GT(p2, 0);
    EXPECT_NE(p1, p2);
    EXPECT_EQ(DataSocket::ConnectTo(p1), nullptr);  // only the latest port accepts a connection
    folder.Write("f", "abc");
    auto data = DataSocket::ConnectTo(p2);
    ASSERT_NE(data, nullptr);
    ExpectDownload(*c, *data, "f", "abc");

    // The same for an upload that never got its connection.
    ExpectUnconnectedUploadDropped(*c);
}

TEST_F(DataConnections, PasvRangeIsSharedAndReleasedAcrossSessions) {
    // A range of exactly two ports shared by three sessions, so the third PASV must find the range
    // exhausted.
    const int base = FreePortPair();
    ASSERT_GT(base, 0);
    server->SetPasvPortRangeStart(base);
    server->SetPasvPortRangeSize(2);
    auto a = LoggedIn();
    auto b = LoggedIn();
    auto third = LoggedIn();
    EXPECT_EQ(PasvPort(Command(*a, "PASV")), base);
    EXPECT_EQ(PasvPort(Command(*b, "PASV")), base + 1);
    // The third session is not left passive after the refusal; Session(2) is its control socket.
    EXPECT_EQ(Command(*third, "PASV"), "500 PASV exception: 'No available PASV Ports'.\r\n");
    EXPECT_FALSE(Session(2).Passive);

    // Ports in use pin the range.
    try {
        // While any range port is held, both setters throw FtpServerException and leave the range
        // unchanged, as checked below.
        server->SetPasvPortRangeStart(base + 10);
        ADD_FAILURE() << "start changed while in use";
    } catch (const FtpServerException& e) {
        EXPECT_STREQ(e.what(), "Unable to change PasvPortRangeStart when port is in use.");
    }
    try {
        server->SetPasvPortRangeSize(1);
        ADD_FAILURE() << "size shrunk while in use";
    } catch (const FtpServerException& e) {
        EXPECT_STREQ(e.what(), "Unable to change PasvPortRangeSize when port is in use.");
    }
    EXPECT_EQ(server->PasvPortRangeStart(), base);
    EXPECT_EQ(server->PasvPortRangeSize(), 2);

    // A transfer that ended frees its port for another session.
    folder.Write("f", "abc");
    auto data = DataSocket::ConnectTo(base);
    ASSERT_NE(data, nullptr);
    ExpectDownload(*a, *data, "f", "abc");
    // Session a's finished download released base, so the third session now gets that same port.
    EXPECT_EQ(PasvPort(Command(*third, "PASV")), base);

    // So does a session that ends while it holds one.
    auto fourth = LoggedIn();
    // base is held by the third session and base + 1 by b, so the fourth is refused.
    EXPECT_EQ(Command(*fourth, "PASV"), "500 PASV exception: 'No available PASV Ports'.\r\n");
    EXPECT_EQ(Command(*b, "QUIT"), "221 Goodbye.\r\n");
    // Waiting for three clients (a, third, fourth) proves b's session has ended before its port is
    // asked for again.
    ASSERT_TRUE(PumpUntil([&] { return server->ClientCount() == 3; }));
    EXPECT_EQ(PasvPort(Command(*fourth, "PASV")), base + 1);
}

TEST_F(DataConnections, RangeSettersRefuseValuesOutsideThePorts) {
    struct Case {
        bool start;
        int value;
        const char* message;
    };
    // Out-of-range values throw std::range_error with the value in the message; these are checked
    // separately from the in-use exception.
    const Case cases[] = {{true, -1, "Invalid PasvPortRangeStart -1."},
                          {true, 65536, "Invalid PasvPortRangeStart 65536."},
                          {false, -5, "Invalid PasvPortRangeSize -5."},
                          {false, 70000, "Invalid PasvPortRangeSize 70000."}};
    for (const Case& k : cases) {
        try {
            if (k.start)
                server->SetPasvPortRangeStart(k.value);
            else
                server->SetPasvPortRangeSize(k.value);
            ADD_FAILURE() << k.message;
        } catch (const std::range_error& e) {
            EXPECT_STREQ(e.what(), k.message);
        }
    }
    // The edge values 65535 for start and size, and 0 for size, are all accepted without an
    // exception.
    server->SetPasvPortRangeStart(65535);
    server->SetPasvPortRangeSize(65535);
    server->SetPasvPortRangeSize(0);
    EXPECT_EQ(server->PasvPortRangeSize(), 0);
}

TEST_F(DataConnections, FailedPasvReturnsItsPort) {
    const int base = FreePortPair();
    ASSERT_GT(base, 0);
    server->SetPasvPortRangeStart(base);
    server->SetPasvPortRangeSize(1);
    auto c = LoggedIn();
    {
        // With a range of one, the only port is taken by the blocker while PASV runs.
        PortBlocker blocker(base);
        ASSERT_TRUE(blocker.bound);
        EXPECT_EQ(Command(*c, "PASV"), "500 PASV exception: 'Address already in use (#10048 in Bind)'.\r\n");
    }
    // After the failed bind the data socket is closed, and the next PASV getting base shows the
    // port went back to the pool.
    EXPECT_EQ(Session().DataConnection->State(), TSocketState::wsClosed);
    EXPECT_EQ(PasvPort(Command(*c, "PASV")), base);
}

TEST_F(DataConnections, PasvIpAddrIsAnnouncedToOtherAddressesAndCheckedFirst) {
    const int base = FreePortPair();
    ASSERT_GT(base, 0);
    server->SetPasvPortRangeStart(base);
    server->SetPasvPortRangeSize(1);
    // A control connection from 127.0.0.2 is not the loopback client of the fixed 127,0,0,1 form.
    auto control = DataSocket::ConnectTo(port, "127.0.0.2");
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(ReadLineOn(*control), "220 FTP Server ready.\r\n");
    CommandOn(*control, "USER joe");
    EXPECT_EQ(CommandOn(*control, "PASS x"), "230 User joe logged in.\r\n");

    // hi and lo are the two port bytes the 227 reply must carry, the same split as PortCommand.
    std::string hi = std::to_string(base / 256), lo = std::to_string(base % 256);
    EXPECT_EQ(CommandOn(*control, "PASV"), "227 Entering Passive Mode (127,0,0,1," + hi + "," + lo + ").\r\n");
    // With PasvIpAddr set, that address is announced in place of the connection's own.
    server->PasvIpAddr = "10.0.0.2";
    EXPECT_EQ(CommandOn(*control, "PASV"), "227 Entering Passive Mode (10,0,0,2," + hi + "," + lo + ").\r\n");
    // A broadcast address, a three-part address and a host name are each refused before any
    // announcement.
    for (const char* bad : {"255.255.255.255", "10.0.0", "host.example"}) {
        server->PasvIpAddr = bad;
        EXPECT_EQ(CommandOn(*control, "PASV"), "500 PASV exception: 'Invalid PASV IP Address'.\r\n") << bad;
    }
    // The refused announcements gave their port back.
    server->PasvIpAddr.clear();
    // The range has one port, so getting base again proves every refused PASV released it.
    EXPECT_EQ(PasvPort(CommandOn(*control, "PASV")), base);
}

TEST_F(DataConnections, PassiveConnectionFromAnotherHostIsTurnedAway) {
    folder.Write("f", "payload");
    auto c = LoggedIn();
    int p = PasvPort(Command(*c, "PASV"));
    ASSERT_GT(p, 0);
    auto foreign = DataSocket::ConnectTo(p, "127.0.0.2");
    ASSERT_NE(foreign, nullptr);
    // Drain returning false means the engine closed the foreign connection without sending data.
    EXPECT_TRUE(PumpUntil([&] { return !foreign->Drain(); }));
    EXPECT_FALSE(Session().PassiveAccepted);
    EXPECT_EQ(Session().DataConnection->State(), TSocketState::wsListening);

    auto data = DataSocket::ConnectTo(p);
    ASSERT_NE(data, nullptr);
    ExpectDownload(*c, *data, "f", "payload");
}

TEST_F(DataConnections, PendingPassiveTransferKeepsItsHandlersAcrossOtherCommands) {
    folder.Write("f", "download me");
    auto c = LoggedIn();
    int p = PasvPort(Command(*c, "PASV"));
    // The 150 is sent before any data connection exists; the download waits for it while NOOP and
    // TYPE are answered.
    EXPECT_EQ(Command(*c, "RETR f"), "150 Opening data connection for f.\r\n");
    EXPECT_EQ(Command(*c, "NOOP"), "200 Ok. Parameter was ''.\r\n");
    EXPECT_EQ(Command(*c, "TYPE I"), "200 Type set to I.\r\n");
    auto data = DataSocket::ConnectTo(p);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(ReadToEnd(*data), "download me");
    EXPECT_EQ(ReadLine(*c), "226 File sent ok\r\n");

    p = PasvPort(Command(*c, "PASV"));
    // The offset 11 is the length of "download me", the size the file reached after the first
    // upload.
    EXPECT_EQ(Command(*c, "APPE f"), "150 APPE supported.  Ready to append file \"f\" at offset 11.\r\n");
    EXPECT_EQ(Command(*c, "NOOP"), "200 Ok. Parameter was ''.\r\n");
    data = DataSocket::ConnectTo(p);
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(SendAll(*data, ", twice"));
    data->Close();
    EXPECT_EQ(ReadLine(*c), "226 File received ok\r\n");
    EXPECT_EQ(folder.Read("f"), "download me, twice");
}

TEST_F(DataConnections, ActiveTransfersConnectFromTheDataPort) {
    // 200000 bytes in the non-repeating pattern, so a lost or reordered block shows up as a
    // mismatch.
    const std::string content = BinaryContent(200000);
    folder.Write("f", content);
    auto c = LoggedIn();
    ActiveListener listener;
    EXPECT_EQ(Command(*c, listener.PortCommand()), "200 Port command successful.\r\n");
    EXPECT_EQ(Command(*c, "RETR f"), "150 Opening data connection for f.\r\n");
    // In active mode the engine connects to the listener; AcceptActive pumps the loop until
    // accept4 returns a socket.
    auto data = AcceptActive(listener);
    ASSERT_NE(data, nullptr);
    // Port 20 where the process may bind it, else a port of the system's choice.
    if (ProcessMayBindDataPort())
        EXPECT_EQ(data->PeerPort(), 20);
    else
        EXPECT_GT(data->PeerPort(), 0);
    EXPECT_EQ(ReadToEnd(*data), content);
    EXPECT_EQ(ReadLine(*c), "226 File sent ok\r\n");
    // After the transfer the session's port field holds the service name "ftp-data".
    EXPECT_EQ(Session().ActivePort, "ftp-data");

    EXPECT_EQ(Command(*c, listener.PortCommand()), "200 Port command successful.\r\n");
    EXPECT_EQ(Command(*c, "STOR g"), "150 Opening data connection for g.\r\n");
    data = AcceptActive(listener);
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(SendAll(*data, content));
    data->Close();
    EXPECT_EQ(ReadLine(*c), "226 File received ok\r\n");
    EXPECT_EQ(folder.Read("g"), content);
}

TEST_F(DataConnections, FailedActiveUploadEndsWith426) {
    auto c = LoggedIn();
    // p is a port nothing listens on, so the engine's active connect is refused.
    const int p = ClosedPort();
    EXPECT_EQ(Command(*c, PortCommandFor(p)), "200 Port command successful.\r\n");
    EXPECT_EQ(Command(*c, "STOR u"), "150 Opening data connection for u.\r\n");
    // The refusal arrives as a 426 after the 150, naming the address and port that refused.
    EXPECT_EQ(ReadLine(*c),
              "426 Connection closed; Client data socket connection Error - Connection refused (#10061) - "
              "127.0.0.1:" +
                  std::to_string(p) + ".\r\n");
    // No second line follows the 426 within the bound; in particular no 226.
    EXPECT_EQ(NextLineIfAny(*c), "");
    EXPECT_FALSE(folder.Read("u").has_value());
    EXPECT_EQ(Command(*c, "NOOP"), "200 Ok. Parameter was ''.\r\n");
}

TEST_F(DataConnections, FailedActiveRetrIsAnsweredAfterIts150) {
    folder.Write("f", "x");
    auto c = LoggedIn();
    // No PORT yet: the connection cannot even be set up.
    EXPECT_EQ(Command(*c, "RETR f"), "150 Opening data connection for f.\r\n");
    // Without a PORT the RETR still answers 150 first, then 501, and the data socket ends closed.
    EXPECT_EQ(ReadLine(*c), "501 Cannot RETR. Connect: No Port Specified\r\n");
    EXPECT_EQ(Session().DataConnection->State(), TSocketState::wsClosed);

    // A refused port this time, so setup succeeds but the connect fails.
    const int p = ClosedPort();
    EXPECT_EQ(Command(*c, PortCommandFor(p)), "200 Port command successful.\r\n");
    EXPECT_EQ(Command(*c, "RETR f"), "150 Opening data connection for f.\r\n");
    EXPECT_EQ(ReadLine(*c),
              "501 Cannot RETR. Client data socket connection Error - Connection refused (#10061) - "
              "127.0.0.1:" +
                  std::to_string(p) + "\r\n");
    EXPECT_EQ(NextLineIfAny(*c), "");
    EXPECT_EQ(Command(*c, "NOOP"), "200 Ok. Parameter was ''.\r\n");
    EXPECT_FALSE(Session().StreamOwned);
}

TEST_F(DataConnections, AborRepliesFollowTheTransfersOwnReply) {
    auto c = LoggedIn();
    // With no transfer ABOR answers only 225, and nothing else follows.
    EXPECT_EQ(Command(*c, "ABOR"), "225 ABOR command successful.\r\n");
    EXPECT_EQ(NextLineIfAny(*c), "");

    // A download the client does not read.
    folder.Write("big", BinaryContent(4 << 20));
    // 4 << 20 is 4194304 bytes, more than the socket buffers hold, so an unread download stays in
    // progress.
    auto data = Passive(*c);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(Command(*c, "RETR big"), "150 Opening data connection for big.\r\n");
    // Waiting for the first bytes sent makes sure ABOR meets a running transfer rather than a
    // pending one.
    ASSERT_TRUE(PumpUntil([&] { return Session().TransferredBytes > 0; }));
    // The transfer's own 501 is the first line of the ABOR reply; the 225 follows it.
    EXPECT_EQ(Command(*c, "ABOR"), "501 Cannot RETR. ABORT requested by client\r\n");
    EXPECT_EQ(ReadLine(*c), "225 ABOR command successful.\r\n");
    EXPECT_FALSE(Session().StreamOwned);
    EXPECT_TRUE(PumpUntil([&] { return !data->Drain(); }));

    // An upload in the middle: what arrived stays.
    data = Passive(*c);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(Command(*c, "STOR part"), "150 Opening data connection for part.\r\n");
    ASSERT_TRUE(SendAll(*data, std::string(100000, 'p')));
    // Waiting until the engine has counted all 100000 bytes makes the kept file's size
    // predictable.
    ASSERT_TRUE(PumpUntil([&] { return Session().TransferredBytes == 100000; }));
    // An aborted upload ends with 426 rather than the download's 501, and the bytes received so
    // far stay in the file.
    EXPECT_EQ(Command(*c, "ABOR"), "426 Connection closed; ABORT requested by client.\r\n");
    EXPECT_EQ(ReadLine(*c), "225 ABOR command successful.\r\n");
    EXPECT_EQ(folder.Read("part"), std::string(100000, 'p'));
    EXPECT_EQ(Command(*c, "NOOP"), "200 Ok. Parameter was ''.\r\n");
}

TEST_F(DataConnections, BlockBufferAndChunksLiveOnlyWhileATransferRuns) {
    const std::string content = BinaryContent(300000);
    folder.Write("f", content);
    std::vector<bool> bufferSeen;
    std::vector<int> chunkSizes;
    // Each call records whether the session's buffer exists and the data socket's chunk size at
    // that moment.
    server->OnRetrDataSent = [&](TFtpServer&, TFtpCtrlSocket& client, TWSocket& d, int) {
        bufferSeen.push_back(client.DataBuffer != nullptr);
        chunkSizes.push_back(d.ChunkSize());
    };
    bool uploadBufferIsTheSessions = false;
    // Each call overwrites the flag, so it holds the result of the latest upload callback.
    server->OnStorDataAvailable = [&](TFtpServer&, TFtpCtrlSocket& client, TWSocket&, uint8_t* buf, int len, int) {
        uploadBufferIsTheSessions = buf == client.DataBuffer.get() && len <= DataBlockSize;
    };
    auto c = LoggedIn();
    EXPECT_EQ(Session().DataBuffer, nullptr);
    auto data = Passive(*c);
    ASSERT_NE(data, nullptr);
    ExpectDownload(*c, *data, "f", content);
    ASSERT_FALSE(bufferSeen.empty());
    EXPECT_EQ(std::count(bufferSeen.begin(), bufferSeen.end(), false), 0);
    // Every recorded chunk size equals DataBlockSize; the cast matches std::count's result type to
    // size().
    EXPECT_EQ(std::count(chunkSizes.begin(), chunkSizes.end(), DataBlockSize), static_cast<long>(chunkSizes.size()));
    EXPECT_EQ(Session().DataBuffer, nullptr);

    data = Passive(*c);
    EXPECT_EQ(Command(*c, "STOR g"), "150 Opening data connection for g.\r\n");
    ASSERT_TRUE(SendAll(*data, content));
    data->Close();
    EXPECT_EQ(ReadLine(*c), "226 File received ok\r\n");
    EXPECT_TRUE(uploadBufferIsTheSessions);
    EXPECT_EQ(Session().DataBuffer, nullptr);
    // The transfer counters are the application's.
    EXPECT_EQ(Session().BytesIn, 0);
    EXPECT_EQ(Session().BytesOut, 0);
    EXPECT_EQ(Session().FilesIn, 0);
    EXPECT_EQ(Session().FilesOut, 0);
}

TEST_F(DataConnections, DroppedControlConnectionEndsTheTransferAndClosesTheFile) {
    std::vector<int> closedErrors;
    // Both hooks push the error code they get, so the vector shows which hooks ran and in what
    // order.
    server->OnStorSessionClosed = [&](TFtpServer&, TFtpCtrlSocket&, TWSocket&, int e) { closedErrors.push_back(e); };
    server->OnRetrSessionClosed = [&](TFtpServer&, TFtpCtrlSocket&, TWSocket&, int e) { closedErrors.push_back(e); };
    folder.Write("big", BinaryContent(4 << 20));
    {
        auto c = LoggedIn();
        auto data = Passive(*c);
        EXPECT_EQ(Command(*c, "STOR part"), "150 Opening data connection for part.\r\n");
        ASSERT_TRUE(SendAll(*data, std::string(50000, 'u')));
        // Waiting for all 50000 bytes to be counted before dropping control makes the expected
        // file content exact.
        ASSERT_TRUE(PumpUntil([&] { return Session().TransferredBytes == 50000; }));
        // Closing only the control connection; the engine must end the data connection itself, as
        // the Drain wait below shows.
        c->Close();
        ASSERT_TRUE(PumpUntil([&] { return server->ClientCount() == 0; }));
        EXPECT_TRUE(PumpUntil([&] { return !data->Drain(); }));
    }
    // The bytes of the cut-off upload stay in the file.
    EXPECT_EQ(folder.Read("part"), std::string(50000, 'u'));
    {
        auto c = LoggedIn();
        auto data = Passive(*c);
        EXPECT_EQ(Command(*c, "RETR big"), "150 Opening data connection for big.\r\n");
        ASSERT_TRUE(PumpUntil([&] { return Session().TransferredBytes > 0; }));
        c->Close();
        ASSERT_TRUE(PumpUntil([&] { return server->ClientCount() == 0; }));
        EXPECT_TRUE(PumpUntil([&] { return !data->Drain(); }));
    }
    // Exactly one hook per dropped transfer, each with the same error code.
    EXPECT_EQ(closedErrors, (std::vector<int>{10057, 10057}));
    // Nothing of the engine holds the files any more: a new session may replace them.
    auto c = LoggedIn();
    auto data = Passive(*c);
    // Closing the data connection at once makes an empty upload; its 226 and empty file show the
    // old handles are gone.
    EXPECT_EQ(Command(*c, "STOR big"), "150 Opening data connection for big.\r\n");
    data->Close();
    EXPECT_EQ(ReadLine(*c), "226 File received ok\r\n");
    EXPECT_EQ(folder.Read("big"), "");
}

TEST_F(DataConnections, ClientClosingTheDataConnectionEarlyIsNoSuccess) {
    folder.Write("big", BinaryContent(4 << 20));
    auto c = LoggedIn();
    auto data = Passive(*c);
    EXPECT_EQ(Command(*c, "RETR big"), "150 Opening data connection for big.\r\n");
    // The lambda keeps draining so the engine can send, and stops after more than 100000 bytes.
    ASSERT_TRUE(PumpUntil([&] {
        data->Drain();
        return data->Received().size() > 100000;
    }));
    data->Close();
    // Only the reply's prefix is checked; the reason text after it is not fixed here.
    const std::string reply = ReadLine(*c);
    EXPECT_EQ(reply.rfind("501 Cannot RETR. ", 0), 0u) << reply;
    EXPECT_FALSE(Session().DataConnected);
    EXPECT_FALSE(Session().StreamOwned);
    EXPECT_EQ(Command(*c, "NOOP"), "200 Ok. Parameter was ''.\r\n");
}

TEST_F(DataConnections, ClientThatNeverConnectsKeepsAUsableSession) {
    folder.Write("f", "abc");
    auto c = LoggedIn();
    int p1 = PasvPort(Command(*c, "PASV"));
    // RETR is pending with no data connection; the session still answers other commands.
    EXPECT_EQ(Command(*c, "RETR f"), "150 Opening data connection for f.\r\n");
    EXPECT_EQ(Command(*c, "NOOP"), "200 Ok. Parameter was ''.\r\n");
    // ABOR answers 225 alone and leaves the pending download waiting, as the next PASV reply
    // shows.
    EXPECT_EQ(Command(*c, "ABOR"), "225 ABOR command successful.\r\n");
    // A new PASV replaces the listener: the waiting download ends, and says so.
    EXPECT_EQ(Command(*c, "PASV"), "501 Cannot RETR. Data connection closed before the end of the transfer\r\n");
    // The 227 is the second line of the PASV reply, after the download's 501.
    int p2 = PasvPort(ReadLine(*c));
    ASSERT_GT(p2, 0);
    EXPECT_EQ(DataSocket::ConnectTo(p1), nullptr);
    auto data = DataSocket::ConnectTo(p2);
    ASSERT_NE(data, nullptr);
    ExpectDownload(*c, *data, "f", "abc");

    // The same for an upload that never got its connection.
    ExpectUnconnectedUploadDropped(*c);
}

TEST_F(DataConnections, SecondTransferCommandLeavesTheRunningOneAlone) {
    const std::string content = BinaryContent(4 << 20);
    folder.Write("big", content);
    auto c = LoggedIn();
    auto data = Passive(*c);
    EXPECT_EQ(Command(*c, "RETR big"), "150 Opening data connection for big.\r\n");
    // Waiting for DataConnected makes sure the later commands meet a running transfer.
    ASSERT_TRUE(PumpUntil([&] { return Session().DataConnected; }));
    // Each competing command is refused (501, or 550 for APPE) without touching the running
    // download.
    EXPECT_EQ(Command(*c, "STOR big"), "501 Cannot STOR. Data connection in use by another transfer\r\n");
    EXPECT_EQ(Command(*c, "APPE big"), "550 APPE failed.\r\n");
    EXPECT_EQ(Command(*c, "STOU"), "501 Cannot STOU. Data connection in use by another transfer\r\n");
    EXPECT_EQ(Command(*c, "RETR big"), "501 Cannot RETR. Data connection in use by another transfer\r\n");
    EXPECT_EQ(ReadToEnd(*data), content);
    EXPECT_EQ(ReadLine(*c), "226 File sent ok\r\n");
    // The refused STOR and APPE left the file as it was.
    EXPECT_EQ(folder.Read("big"), content);
}

TEST_F(DataConnections, RefusedTransferConsumesThePassiveConnectionSilently) {
    // Both validators refuse every file, so no transfer is ever opened.
    server->OnValidateGet = [](TFtpServer&, TFtpCtrlSocket&, std::string&, bool& allowed) { allowed = false; };
    server->OnValidatePut = [](TFtpServer&, TFtpCtrlSocket&, std::string&, bool& allowed) { allowed = false; };
    int hooks = 0;
    server->OnRetrSessionClosed = [&](TFtpServer&, TFtpCtrlSocket&, TWSocket&, int) { ++hooks; };
    server->OnStorSessionClosed = [&](TFtpServer&, TFtpCtrlSocket&, TWSocket&, int) { ++hooks; };
    auto c = LoggedIn();
    // Connected first, then refused.
    auto data = Passive(*c);
    // Waits until the engine has accepted the passive connection, so the refusal meets a connected
    // socket.
    ASSERT_TRUE(PumpUntil([&] { return Session().PassiveAccepted; }));
    EXPECT_EQ(Command(*c, "RETR f"), "500 Cannot RETR.\r\n");
    data->Close();
    // After the refusal and the client's close, the session leaves passive mode.
    ASSERT_TRUE(PumpUntil([&] { return !Session().Passive; }));
    // Refused first, then connected.
    int p = PasvPort(Command(*c, "PASV"));
    // Refused before any connection; the later connect and its bytes are taken in and dropped.
    EXPECT_EQ(Command(*c, "STOR g"), "501 Permission Denied\r\n");
    data = DataSocket::ConnectTo(p);
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(SendAll(*data, "ignored"));
    data->Close();
    ASSERT_TRUE(PumpUntil([&] { return !Session().Passive; }));
    // Neither refusal produces a later reply line or calls a closed hook, and no file is written.
    EXPECT_EQ(NextLineIfAny(*c), "");
    EXPECT_EQ(hooks, 0);
    EXPECT_FALSE(folder.Read("g").has_value());
}

}  // namespace
}  // namespace vftp::test
