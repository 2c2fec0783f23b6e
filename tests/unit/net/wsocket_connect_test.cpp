// Opening connections: connect (refused, early data), listen, accept and adoption by Dup, property rules.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <chrono>

#include <memory>
#include <string>
#include <vector>

#include "event_recorder.h"
#include "loop_runner.h"
#include "net/wsocket.h"

namespace vftp {
namespace {

using test::EventRecorder;
using test::RunUntil;

// Returns the ESocketException text, or "(no exception)" when the call returns normally, so each
// check compares one string; other exception types pass through.
std::string ErrorText(const std::function<void()>& call) {
    try {
        call();
    } catch (const ESocketException& e) {
        return e.what();
    }
    return "(no exception)";
}

class WSocketConnect : public ::testing::Test {
protected:
    EventLoop loop;
    EventRecorder rec;  // outlives the socket, whose destruction still reports its state change
    // Declared after loop and rec, so it is destroyed first, while both still exist.
    TWSocket sock{loop};

    void SetUp() override { rec.Attach(sock); }

    // Connect returns at once with the socket in wsConnecting; the outcome arrives through the
    // event loop.
    void StartConnect(uint16_t port) {
        sock.SetAddr("127.0.0.1");
        sock.SetPort(std::to_string(port));
        sock.SetProto("tcp");
        sock.Connect();
    }
};

TEST_F(WSocketConnect, RefusedConnectReportsErrorThenClosesWithZero) {
    StartConnect(test::UnusedPort());
    EXPECT_EQ(sock.State(), TSocketState::wsConnecting);
    ASSERT_TRUE(RunUntil(loop, [&] { return rec.CountPrefix("closed:") > 0; }));
    test::RunTurns(loop, 5);
    // Even a refused connect passes through wsConnected and reports SessionConnected with 10061
    // (connection refused). The socket then closes and reports SessionClosed with 0, and the extra
    // turns show that nothing follows.
    EXPECT_EQ(rec.events, (std::vector<std::string>{"state:wsOpened", "state:wsConnecting", "state:wsConnected",
                                                    "connected:10061", "state:wsClosed", "closed:0"}));
    EXPECT_EQ(sock.State(), TSocketState::wsClosed);
    // After the close the socket holds no handle.
    EXPECT_EQ(sock.HSocket(), INVALID_SOCKET);
}

TEST_F(WSocketConnect, SuccessfulConnectSignalsDataSentOnceAtStart) {
    test::RawListener server;
    StartConnect(server.Port());
    int peer = server.Accept();
    ASSERT_GE(peer, 0);
    ASSERT_TRUE(RunUntil(loop, [&] { return rec.Has("sent:0"); }));
    test::RunTurns(loop, 10);
    // DataSent fires once with 0 right after SessionConnected, although nothing was sent; the ten
    // extra turns show it does not repeat.
    EXPECT_EQ(rec.From("state:wsConnected"), (std::vector<std::string>{"state:wsConnected", "connected:0", "sent:0"}));
    EXPECT_EQ(sock.GetPeerAddr(), "127.0.0.1");
    EXPECT_EQ(sock.GetPeerPort(), server.PortText());
    EXPECT_EQ(sock.GetBoundAddr(), "127.0.0.1");
    EXPECT_EQ(sock.GetBoundPort(), std::to_string(test::LocalPortOf(sock.HSocket())));
    close(peer);
}

TEST_F(WSocketConnect, DataArrivingWithTheConnectionComesAfterSessionConnected) {
    test::RawListener server;
    std::string received;
    sock.OnDataAvailable = [&](TCustomWSocket& s, int) {
        rec.events.push_back("data");
        char buf[256];
        int n = s.Receive(buf, sizeof buf);
        if (n > 0) received.append(buf, static_cast<size_t>(n));
    };
    StartConnect(server.Port());
    int peer = server.Accept();
    ASSERT_GE(peer, 0);
    ASSERT_EQ(send(peer, "hello", 5, 0), 5);
    // Let the bytes reach the socket before the loop sees the connection complete.
    ASSERT_TRUE(test::WaitReadable(sock.HSocket()));
    ASSERT_TRUE(RunUntil(loop, [&] { return received == "hello"; }));
    auto events = rec.From("connected:0");
    ASSERT_GE(events.size(), 2u);
    // Even then, the data event comes only after SessionConnected, and SessionConnected is raised
    // once.
    EXPECT_EQ(events[1], "data");
    EXPECT_EQ(rec.Count("connected:0"), 1);
    close(peer);
}

// Close keeps the port text but marks the port as unset, so every new Connect needs SetPort again.
TEST_F(WSocketConnect, ConnectAfterCloseNeedsPortAgain) {
    test::RawListener server;
    StartConnect(server.Port());
    ASSERT_TRUE(RunUntil(loop, [&] { return sock.State() == TSocketState::wsConnected; }));
    sock.Close();
    EXPECT_EQ(sock.Port(), server.PortText());  // the text remains ...
    sock.SetAddr("127.0.0.1");
    EXPECT_EQ(ErrorText([&] { sock.Connect(); }), "Connect: No Port Specified");  // ... but counts as unset
    sock.SetPort(server.PortText());
    sock.Connect();
    EXPECT_EQ(sock.State(), TSocketState::wsConnecting);
}

// Connect checks the port, then the address, then the protocol, then resolves. A resolution error
// is prefixed with a lower-case "connect: ", and every failure leaves the socket closed.
TEST_F(WSocketConnect, ConnectChecksInOrder) {
    EXPECT_EQ(ErrorText([&] { sock.Connect(); }), "Connect: No Port Specified");
    sock.SetPort("21");
    EXPECT_EQ(ErrorText([&] { sock.Connect(); }), "Connect: No IP Address Specified");
    sock.SetAddr("127.0.0.1");
    sock.SetProto("");
    EXPECT_EQ(ErrorText([&] { sock.Connect(); }), "Connect: No Protocol Specified");
    sock.SetProto("tcp");
    sock.SetPort("no-such-service");
    EXPECT_EQ(ErrorText([&] { sock.Connect(); }),
              "connect: Winsock Resolve Port: Cannot convert port 'no-such-service' - No Data");
    EXPECT_EQ(sock.State(), TSocketState::wsClosed);
}

// While connected, each setter throws and keeps the old value, and Connect refuses; the checks
// after the loop confirm the port and state are unchanged.
TEST_F(WSocketConnect, SettersRefuseWhileConnected) {
    test::RawListener server;
    StartConnect(server.Port());
    ASSERT_TRUE(RunUntil(loop, [&] { return sock.State() == TSocketState::wsConnected; }));
    struct Case {
        std::function<void()> set;
        const char* text;
    } cases[] = {
        {[&] { sock.SetAddr("10.0.0.1"); }, "Cannot change Addr if not closed"},
        {[&] { sock.SetPort("22"); }, "Cannot change Port if not closed"},
        {[&] { sock.SetProto("udp"); }, "Cannot change Proto if not closed"},
        {[&] { sock.SetLocalPort("20"); }, "Cannot change LocalPort if not closed"},
        {[&] { sock.SetLocalAddr("127.0.0.1"); }, "Cannot change LocalAddr if not closed"},
        {[&] { sock.Connect(); }, "Connect: Socket already in use"},
    };
    for (const Case& c : cases) EXPECT_EQ(ErrorText(c.set), c.text);
    EXPECT_EQ(sock.Port(), server.PortText());
    EXPECT_EQ(sock.State(), TSocketState::wsConnected);
}

// Binding happens inside Connect, before the loop runs: LocalPort "0" lets the system choose, and
// LocalPort then reads back the port it chose.
TEST_F(WSocketConnect, LocalBindTakesAddressAndReportsTheActualPort) {
    test::RawListener server;
    sock.SetLocalAddr("127.0.0.1");
    sock.SetLocalPort("0");
    StartConnect(server.Port());
    EXPECT_NE(sock.LocalPort(), "0");
    EXPECT_EQ(sock.LocalPort(), std::to_string(test::LocalPortOf(sock.HSocket())));
}

// "ftp-data" resolves to port 20, which an unprivileged process cannot bind. Connect then binds a
// port the system chooses and goes on connecting instead of failing.
TEST_F(WSocketConnect, DataPortBelow1024FallsBackToSystemChoiceWhenRefused) {
    if (geteuid() == 0) GTEST_SKIP() << "privileged: port 20 can be bound";
    test::RawListener server;
    sock.SetLocalAddr("127.0.0.1");
    sock.SetLocalPort("ftp-data");
    StartConnect(server.Port());
    EXPECT_EQ(sock.State(), TSocketState::wsConnecting);
    EXPECT_NE(sock.LocalPort(), "20");
    EXPECT_EQ(sock.LocalPort(), std::to_string(test::LocalPortOf(sock.HSocket())));
}

// As root, port 20 could be bound, so another low port is made unavailable by a listener that the
// holder closes on every exit, failed assertions included.
TEST_F(WSocketConnect, DataPortBelow1024FallsBackToSystemChoiceWhenTaken) {
    if (geteuid() != 0) GTEST_SKIP() << "unprivileged: no port below 1024 can be taken for the test";
    // Another program listening on the low port: no second socket can bind it, SO_REUSEADDR or not.
    // Port 20 itself is left to other tests of active transfers.
    struct Holder {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ~Holder() { close(fd); }
    } holder;
    ASSERT_GE(holder.fd, 0);
    uint16_t taken = 0;
    // Tries 1023 down to 901 and keeps the first port the holder can bind; 0 means none was free.
    for (uint16_t port = 1023; port > 900 && taken == 0; --port) {
        sockaddr_in sin = test::Loopback(port);
        if (bind(holder.fd, reinterpret_cast<sockaddr*>(&sin), sizeof sin) == 0) taken = port;
    }
    ASSERT_NE(taken, 0);
    ASSERT_EQ(listen(holder.fd, 1), 0);

    test::RawListener server;
    sock.SetLocalAddr("127.0.0.1");
    sock.SetLocalPort(std::to_string(taken));
    StartConnect(server.Port());
    EXPECT_EQ(sock.State(), TSocketState::wsConnecting);
    EXPECT_NE(sock.LocalPort(), std::to_string(taken));
    EXPECT_EQ(sock.LocalPort(), std::to_string(test::LocalPortOf(sock.HSocket())));
}

// Send on a socket that was never opened throws 10057 and records it in LastError, without a close
// event.
TEST_F(WSocketConnect, SendWhenNotConnectedRaisesNotConnected) {
    EXPECT_EQ(ErrorText([&] { sock.Send("x", 1); }), "Socket is not connected (#10057 in Send)");
    EXPECT_EQ(sock.LastError(), 10057);
    EXPECT_EQ(rec.CountPrefix("closed:"), 0);  // nothing was open
}

class WSocketListen : public ::testing::Test {
protected:
    EventLoop loop;
    EventRecorder rec;
    TWSocket listener{loop};

    void SetUp() override { rec.Attach(listener); }

    void StartListen(const std::string& port = "0") {
        listener.SetAddr("127.0.0.1");
        listener.SetPort(port);
        listener.SetProto("tcp");
        listener.Listen();
    }
    // The fixture listens on "0" by default, so the actual port is read from the handle.
    uint16_t Port() { return test::LocalPortOf(listener.HSocket()); }
};

// Listen is synchronous: it moves through wsBound to wsListening before returning, with no
// wsOpened step, and the bound port replaces "0".
TEST_F(WSocketListen, ListenGoesThroughBoundToListening) {
    StartListen();
    EXPECT_EQ(rec.events, (std::vector<std::string>{"state:wsBound", "state:wsListening"}));
    EXPECT_EQ(listener.GetBoundAddr(), "127.0.0.1");
    EXPECT_NE(listener.GetBoundPort(), "0");
}

// A failed bind leaves the socket closed with 10048 in LastError, and the same object can listen
// again once its port changes.
TEST_F(WSocketListen, TakenPortFailsInBindAndLeavesSocketClosedAndReusable) {
    StartListen();
    TWSocket second(loop);
    second.SetAddr("127.0.0.1");
    second.SetPort(std::to_string(Port()));
    EXPECT_EQ(ErrorText([&] { second.Listen(); }), "Address already in use (#10048 in Bind)");
    EXPECT_EQ(second.State(), TSocketState::wsClosed);
    EXPECT_EQ(second.LastError(), 10048);
    second.SetPort("0");
    second.Listen();
    EXPECT_EQ(second.State(), TSocketState::wsListening);
}

// Listen checks the port, then the address, then the protocol, then resolves, with the prefix
// "Listen: ". None of these failures changes the state or raises an event.
TEST_F(WSocketListen, ListenChecks) {
    EXPECT_EQ(ErrorText([&] { listener.Listen(); }), "Invalid argument (#10022 in listen: port not assigned)");
    listener.SetPort("0");
    EXPECT_EQ(ErrorText([&] { listener.Listen(); }), "Invalid argument (#10022 in listen: address not assigned)");
    listener.SetProto("");
    EXPECT_EQ(ErrorText([&] { listener.Listen(); }), "Invalid argument (#10022 in listen: protocol not assigned)");
    listener.SetProto("tcp");
    listener.SetAddr("127.0.0.1");
    listener.SetPort("no-such-service");
    EXPECT_EQ(ErrorText([&] { listener.Listen(); }),
              "Listen: Winsock Resolve Port: Cannot convert port 'no-such-service' - No Data");
    EXPECT_EQ(listener.State(), TSocketState::wsClosed);
    EXPECT_TRUE(rec.events.empty());
}

// Accept on a socket that is not listening throws 10022 and records it in LastError.
TEST_F(WSocketListen, AcceptOnNonListeningSocketIsInvalidArgument) {
    EXPECT_EQ(ErrorText([&] { listener.Accept(); }), "Invalid argument (#10022 in not a listening socket)");
    EXPECT_EQ(listener.LastError(), 10022);
}

// Each notification accepts one handle and hands it to a new TWSocket through Dup.
TEST_F(WSocketListen, EachPendingConnectionIsAcceptedAndAdoptedByDup) {
    StartListen();
    // Sized for three clients up front: Attach captures each recorder's address, so the vector
    // must not reallocate, and at() throws on a fourth connection.
    std::vector<EventRecorder> sessionEvents(3);
    std::vector<std::unique_ptr<TWSocket>> sessions;
    listener.OnSessionAvailable = [&](TCustomWSocket& l, int err) {
        EXPECT_EQ(err, 0);
        TSocket h = l.Accept();
        auto s = std::make_unique<TWSocket>(loop);
        sessionEvents.at(sessions.size()).Attach(*s);
        // LingerOnOff is set before Dup because the handle takes the linger setting in force when
        // it is adopted.
        s->LingerOnOff = TSocketLingerOnOff::wsLingerOff;
        s->Dup(h);
        sessions.push_back(std::move(s));
    };
    int clients[3];
    for (int& c : clients) {
        c = test::RawConnect(Port());
        ASSERT_GE(c, 0);
    }
    ASSERT_TRUE(RunUntil(loop, [&] { return sessions.size() == 3 && sessionEvents[2].Has("sent:0"); }));
    test::RunTurns(loop, 10);
    EXPECT_EQ(sessions.size(), 3u);
    for (size_t i = 0; i < sessions.size(); ++i) {
        // An adopted socket goes straight to wsConnected without wsOpened or wsConnecting, and
        // signals DataSent once like a connected client.
        EXPECT_EQ(sessionEvents[i].events, (std::vector<std::string>{"state:wsConnected", "sent:0"}));
        EXPECT_EQ(sessions[i]->State(), TSocketState::wsConnected);
        EXPECT_EQ(sessions[i]->GetPeerAddr(), "127.0.0.1");
        linger l{};
        socklen_t len = sizeof l;
        getsockopt(sessions[i]->HSocket(), SOL_SOCKET, SO_LINGER, &l, &len);
        EXPECT_EQ(l.l_onoff, 0);  // the linger pair in force at Dup time
    }
    // Data flows on an adopted handle.
    sessions[0]->SendText("220 ready\r\n");
    // 11 is the length of the reply, so ReadBytes returns as soon as it has all arrived.
    EXPECT_EQ(test::ReadBytes(clients[0], 11), "220 ready\r\n");
    for (int c : clients) close(c);
}

// The handler closes each accepted handle at once; only the count matters.
TEST_F(WSocketListen, ABurstOfClientsIsQueuedWholeWithTheClassicBacklogOfFive) {
    // A backlog of 5 names the longest queue the system allows; a real queue of 5 would leave the later
    // clients of a burst retrying their connect for a second or more.
    listener.ListenBacklog = 5;
    StartListen();
    int accepted = 0;
    listener.OnSessionAvailable = [&](TCustomWSocket& l, int) {
        TSocket h = l.Accept();
        if (h >= 0) {
            ++accepted;
            close(h);
        }
    };
    constexpr int kClients = 30;
    std::vector<int> clients;
    for (int i = 0; i < kClients; ++i) {
        // The connects are non-blocking so all 30 are started before the loop runs, as one burst.
        int c = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in sin = test::Loopback(Port());
        connect(c, reinterpret_cast<sockaddr*>(&sin), sizeof sin);
        clients.push_back(c);
    }
    // Well below the first connect retry of a client whose connection found the queue full.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    for (int turn = 0; turn < 500 && accepted < kClients && std::chrono::steady_clock::now() < deadline; ++turn)
        loop.ProcessEvents(5);
    EXPECT_EQ(accepted, kClients);
    for (int c : clients) close(c);
}

// A handler that does not accept gets one notification; twenty more turns with the connection
// still pending bring no second one.
TEST_F(WSocketListen, ListenerWhoseHandlerDoesNotAcceptIsNotSignalledAgainUntilItAccepts) {
    StartListen();
    int signalled = 0;
    listener.OnSessionAvailable = [&](TCustomWSocket&, int) { ++signalled; };
    int c1 = test::RawConnect(Port());
    ASSERT_TRUE(RunUntil(loop, [&] { return signalled > 0; }));
    test::RunTurns(loop, 20);
    EXPECT_EQ(signalled, 1);
    // Accepting re-arms the notification for the next connection.
    TSocket h = listener.Accept();
    ASSERT_GE(h, 0);
    close(h);
    int c2 = test::RawConnect(Port());
    ASSERT_TRUE(RunUntil(loop, [&] { return signalled == 2; }));
    close(c1);
    close(c2);
}

// Accept failing for lack of descriptors throws 10024 inside the handler, which the test catches.
TEST_F(WSocketListen, AcceptOutOfDescriptorsDropsThatConnectionAndKeepsListening) {
    StartListen();
    int failures = 0, accepted = 0;
    listener.OnSessionAvailable = [&](TCustomWSocket& l, int) {
        try {
            TSocket h = l.Accept();
            ++accepted;
            close(h);
        } catch (const ESocketException& e) {
            EXPECT_EQ(std::string(e.what()), "Too many open files (#10024 in Accept)");
            ++failures;
        }
    };
    int client = test::RawConnect(Port());
    ASSERT_GE(client, 0);
    rlimit old{};
    getrlimit(RLIMIT_NOFILE, &old);
    // Every descriptor number up to the highest one in use is taken; no new one can be made.
    int highest = dup(0);
    close(highest);
    rlimit tight = old;
    tight.rlim_cur = static_cast<rlim_t>(highest);
    setrlimit(RLIMIT_NOFILE, &tight);
    // Bounded to 200 turns and not asserted here, so the limit is restored before anything can
    // return early.
    RunUntil(
        loop, [&] { return failures > 0; }, 200);
    // Restored before the assertion: a failed ASSERT returns at once and would leave the process
    // unable to open descriptors.
    setrlimit(RLIMIT_NOFILE, &old);
    ASSERT_EQ(failures, 1);
    // The dropped connection was closed, not left pending.
    char b;
    EXPECT_TRUE(test::WaitReadable(client));
    // The listener closed the connection it could not accept, so the client sees end of file or a
    // reset, not a wait.
    EXPECT_LE(recv(client, &b, 1, 0), 0);
    test::RunTurns(loop, 10);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(listener.State(), TSocketState::wsListening);
    // A later connection is accepted normally, so one failed Accept does not stop the listener.
    int next = test::RawConnect(Port());
    ASSERT_TRUE(RunUntil(loop, [&] { return accepted == 1; }));
    close(client);
    close(next);
}

// Measured against the count before the block, since other live sockets may exist.
TEST(WSocketLife, LiveSocketCountFollowsObjects) {
    EventLoop loop;
    int before = TCustomWSocket::LiveSocketCount();
    {
        TWSocket a(loop), b(loop);
        EXPECT_EQ(TCustomWSocket::LiveSocketCount(), before + 2);
    }
    EXPECT_EQ(TCustomWSocket::LiveSocketCount(), before);
}

// rec is declared before the block so it outlives the socket, whose destruction is still recorded.
TEST(WSocketLife, DestroyingAnOpenSocketRaisesNoSessionClosed) {
    EventLoop loop;
    test::RawListener server;
    EventRecorder rec;
    {
        TWSocket s(loop);
        rec.Attach(s);
        s.SetAddr("127.0.0.1");
        s.SetPort(server.PortText());
        s.Connect();
        ASSERT_TRUE(RunUntil(loop, [&] { return s.State() == TSocketState::wsConnected; }));
    }
    EXPECT_EQ(rec.CountPrefix("closed:"), 0);
    // Destruction reports the change to wsClosed but raises no SessionClosed.
    EXPECT_EQ(rec.events.back(), "state:wsClosed");
    test::RunTurns(loop, 5);  // nothing left behind for a destroyed socket
}

}  // namespace
}  // namespace vftp
