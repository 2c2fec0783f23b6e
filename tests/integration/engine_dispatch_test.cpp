// The engine core over loopback: banner, command framing, Telnet escapes, dispatch, hooks, limits,
// client list bookkeeping, start and stop, and clients that misbehave.
#include <string>
#include <vector>

#include <netinet/tcp.h>

#include "engine_fixture.h"
#include "ftp/ftp_errors.h"

namespace vftp::test {
namespace {

using Dispatch = EngineTest;

// Each case sends one line, then checks the reply together with the keyword and parameters the
// hook saw after splitting. The shown cases show the rules: leading blanks are skipped, the
// keyword is upper-cased and ends at the first character that is not a letter (",x" and "?what"
// show this), blanks after it are dropped, and trailing blanks stay in the parameters.
TEST_F(Dispatch, KeywordSplittingAndUnknownCommands) {
    std::string seenKeyword, seenParams;
    // The hook receives the keyword and parameters by reference, as dispatch has split them,
    // before the command runs.
    server->OnClientCommand = [&](TFtpServer&, TFtpCtrlSocket&, std::string& k, std::string& p, std::string&) {
        seenKeyword = k;
        seenParams = p;
    };
    auto c = ConnectGreeted();
    struct Case {
        std::string line, keyword, params, reply;
    };
    // An empty line reaches the hook with "\r" as its parameters. A keyword with no registered
    // handler, EPSV among them, gets the 500 reply quoting it.
    const std::vector<Case> cases = {
        {"noop", "NOOP", "", "200 Ok. Parameter was ''.\r\n"},
        {"NOOP,x", "NOOP", ",x", "200 Ok. Parameter was ',x'.\r\n"},
        {"  USER   name ", "USER", "name ", "331 Password required for name.\r\n"},
        {"\tnoop\t a b ", "NOOP", "a b ", "200 Ok. Parameter was 'a b '.\r\n"},
        {"XYZ 1", "XYZ", "1", "500 'XYZ': command not understood.\r\n"},
        {"", "", "\r", "500 '\r': command not understood.\r\n"},
        {"?what", "", "?what", "500 '?what': command not understood.\r\n"},
        {"EPSV", "EPSV", "", "500 'EPSV': command not understood.\r\n"},
    };
    // The hook's captures are overwritten by every line, so each check reads what that one line
    // produced.
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.line);
        EXPECT_EQ(Command(*c, tc.line), tc.reply);
        EXPECT_EQ(seenKeyword, tc.keyword);
        EXPECT_EQ(seenParams, tc.params);
    }
    // A bare LF is a line of its own, handed over empty.
    c->Send("\n");
    // Unlike the empty CR LF line above, which leaves "\r" behind, a bare LF line is handed over
    // with empty parameters.
    EXPECT_EQ(ReadLine(*c), "500 '': command not understood.\r\n");
    EXPECT_EQ(seenParams, "");
}

// One segment carries two complete lines and the start of a third, so framing must not rely on one
// line per read.
TEST_F(Dispatch, SeveralLinesInOneSegmentAnswerInOrder) {
    auto c = ConnectGreeted();
    c->Send("NOOP 1\r\nNOOP 2\r\nNOOP 3");
    EXPECT_EQ(ReadLine(*c), "200 Ok. Parameter was '1'.\r\n");
    EXPECT_EQ(ReadLine(*c), "200 Ok. Parameter was '2'.\r\n");
    // Half a line waits for its end.
    Pump(20);
    // After twenty loop turns nothing has arrived, which shows the unfinished "NOOP 3" was kept
    // and not run.
    c->Drain();
    EXPECT_EQ(c->Received(), "");
    c->Send("4\r\n");
    // The held "3" and the later "4" join into one line, so the parameter is "34".
    EXPECT_EQ(ReadLine(*c), "200 Ok. Parameter was '34'.\r\n");
}

// A doubled FF becomes one FF, an FF followed by F4 is dropped as a pair, and a lone FF at the end
// of the line is dropped.
TEST_F(Dispatch, TelnetEscapes) {
    auto c = ConnectGreeted();
    std::string line =
        "NOOP a\xff\xff"
        "b\xff\xf4"
        "c\xff";
    EXPECT_EQ(Command(*c, line),
              "200 Ok. Parameter was 'a\xff"
              "bc'.\r\n");
}

// Limit arithmetic: "NOOP " is 5 characters and params holds 2040, so the line is exactly 2045
// before CR LF and runs.
TEST_F(Dispatch, LineLimit) {
    auto c = ConnectGreeted();
    // 2045 characters before CR LF are executed.
    std::string params(2045 - 5, 'x');
    EXPECT_EQ(Command(*c, "NOOP " + params), "200 Ok. Parameter was '" + params + "'.\r\n");
    // One more and the client is told and disconnected.
    EXPECT_EQ(Command(*c, "NOOP " + params + "y"), "500 Command too long\r\n");
    EXPECT_TRUE(WaitClosed(*c));
    EXPECT_TRUE(PumpUntil([&] { return server->ClientCount() == 0; }));
}

// 200000 bytes with no line end at all go far past the line limit, so the cut-off must happen
// while the line is still being buffered.
TEST_F(Dispatch, FloodWithoutLineEndIsCutOffAndServerStaysUsable) {
    auto c = ConnectGreeted();
    std::string junk;
    for (int i = 0; i < 200000; ++i) junk.push_back(static_cast<char>('A' + i % 26));
    c->Send(junk);
    EXPECT_EQ(ReadLine(*c), "500 Command too long\r\n");
    EXPECT_TRUE(WaitClosed(*c));
    // A fresh client is served normally, so the flood did not harm the listener or the loop.
    auto d = ConnectGreeted();
    EXPECT_EQ(Command(*d, "NOOP"), "200 Ok. Parameter was ''.\r\n");
}

TEST_F(Dispatch, BinaryJunkGetsRepliesAndSessionStaysUsable) {
    auto c = ConnectGreeted();
    std::string junk;
    // Every byte except CR and LF, which would split the line, and FF, which would start a Telnet
    // escape, so the junk reaches dispatch as one line.
    for (int i = 0; i < 256; ++i)
        if (i != '\n' && i != '\r' && i != 255) junk.push_back(static_cast<char>(i));
    std::string reply = Command(*c, junk);
    EXPECT_EQ(reply.substr(0, 5), "500 '");
    EXPECT_EQ(Command(*c, "NOOP ok"), "200 Ok. Parameter was 'ok'.\r\n");
}

// A graceful close and an abortive reset, each during an unfinished line, must both lead to
// exactly one disconnect hook call and an empty client list.
TEST_F(Dispatch, ClientVanishingMidLineIsRemoved) {
    int disconnects = 0;
    std::string lastPeer;
    server->OnClientDisconnect = [&](TFtpServer&, TFtpCtrlSocket& client, int) {
        ++disconnects;
        // The session object is still alive while the disconnect hook runs, so its recorded peer
        // address can be read.
        lastPeer = client.PeerAddress;  // still readable after the connection is gone
    };
    {
        auto c = ConnectGreeted();
        c->Send("USER hal");
        Pump();
        // Close is the graceful end. The second block below uses Reset for an abortive end.
        c->Close();
    }
    EXPECT_TRUE(PumpUntil([&] { return disconnects == 1; }));
    EXPECT_EQ(lastPeer, "127.0.0.1");
    EXPECT_EQ(server->ClientCount(), 0);
    {
        auto c = ConnectGreeted();
        c->Send("NOOP");
        Pump();
        c->Reset();
    }
    EXPECT_TRUE(PumpUntil([&] { return disconnects == 2; }));
    EXPECT_EQ(server->ClientCount(), 0);
}

// An answer set by OnClientCommand replaces the command's own handler, so PASS never reaches
// OnAuthenticate.
TEST_F(Dispatch, OnClientCommandAnswersItselfAndAnswerPassesOnAnswerToClient) {
    bool handlerRan = false;
    server->OnAuthenticate = [&](TFtpServer&, TFtpCtrlSocket&, const std::string&, const std::string&, bool&) {
        handlerRan = true;
    };
    server->OnClientCommand = [](TFtpServer&, TFtpCtrlSocket&, std::string& k, std::string& p, std::string& a) {
        if (k == "PASS") a = "530 Not today.";
        if (k == "SHOUT") {
            k = "NOOP";  // a rewritten keyword is what the engine executes
            p = "loud";
        }
    };
    std::vector<std::string> answers;
    // Every reply passes through this hook without its CR LF, including the ones set by
    // OnClientCommand. The hook may rewrite the text that is sent.
    server->OnAnswerToClient = [&](TFtpServer&, TFtpCtrlSocket&, std::string& a) {
        answers.push_back(a);
        if (a == "221 Goodbye.") a = "221 See you.";
    };
    auto c = ConnectGreeted();
    EXPECT_EQ(Command(*c, "USER joe"), "331 Password required for joe.\r\n");
    EXPECT_EQ(Command(*c, "PASS x"), "530 Not today.\r\n");
    EXPECT_FALSE(handlerRan);
    EXPECT_EQ(Command(*c, "SHOUT"), "200 Ok. Parameter was 'loud'.\r\n");
    EXPECT_EQ(Command(*c, "QUIT"), "221 See you.\r\n");
    // Four replies were recorded, for USER, PASS, SHOUT and QUIT. They were recorded before any
    // rewrite, so the last one is still "221 Goodbye.".
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_EQ(answers[1], "530 Not today.");
    EXPECT_TRUE(WaitClosed(*c));
}

// The text of an exception thrown by a hook becomes a 501 reply, and the session keeps serving
// commands afterwards.
TEST_F(Dispatch, ExceptionFromHookBecomes501) {
    server->OnAuthenticate = [](TFtpServer&, TFtpCtrlSocket&, const std::string&, const std::string&, bool&) {
        throw std::runtime_error("user table unreadable");
    };
    auto c = ConnectGreeted();
    Command(*c, "USER joe");
    EXPECT_EQ(Command(*c, "PASS x"), "501 user table unreadable\r\n");
    EXPECT_EQ(Command(*c, "NOOP"), "200 Ok. Parameter was ''.\r\n");
}

// The refused second connection still passes through the connect hook and the disconnect hook, so
// connects reaches 2 while only the first client stays listed.
TEST_F(Dispatch, MaxClientsRefusesTheSecondConnection) {
    server->MaxClients = 1;
    int connects = 0, disconnects = 0;
    server->OnClientConnect = [&](TFtpServer&, TFtpCtrlSocket&, int) { ++connects; };
    server->OnClientDisconnect = [&](TFtpServer&, TFtpCtrlSocket&, int) { ++disconnects; };
    auto first = ConnectGreeted();
    auto second = Connect();
    EXPECT_EQ(ReadLine(*second), "421 Too many users connected.\r\n");
    EXPECT_TRUE(WaitClosed(*second));
    EXPECT_TRUE(PumpUntil([&] { return disconnects == 1; }));
    EXPECT_EQ(connects, 2);
    EXPECT_EQ(server->ClientCount(), 1);
    EXPECT_EQ(Command(*first, "NOOP"), "200 Ok. Parameter was ''.\r\n");
}

// When the connect hook closes the client itself, the engine must not send its banner after the
// hook's own line.
TEST_F(Dispatch, OnClientConnectMayRefuseWithItsOwnLine) {
    server->OnClientConnect = [](TFtpServer&, TFtpCtrlSocket& client, int) {
        client.SendText("421 Connection not allowed.\r\n");
        client.Close();
    };
    auto c = Connect();
    EXPECT_EQ(ReadLine(*c), "421 Connection not allowed.\r\n");
    EXPECT_TRUE(WaitClosed(*c));
    EXPECT_EQ(c->Received(), "");  // no banner after the refusal
    EXPECT_TRUE(PumpUntil([&] { return server->ClientCount() == 0; }));
}

// Session ids start at 1 and rise by one per connection. Clients(i) returns nullptr for an index
// outside the list.
TEST_F(Dispatch, SessionIdsCountUpAndDisconnectAllRemovesInListOrder) {
    std::vector<int> ids;
    server->OnClientDisconnect = [&](TFtpServer&, TFtpCtrlSocket& client, int) { ids.push_back(client.SessionId); };
    auto a = ConnectGreeted();
    auto b = ConnectGreeted();
    auto c = ConnectGreeted();
    ASSERT_EQ(server->ClientCount(), 3);
    EXPECT_EQ(server->Clients(0)->SessionId, 1);
    EXPECT_EQ(server->Clients(2)->SessionId, 3);
    EXPECT_EQ(server->Clients(3), nullptr);
    EXPECT_EQ(server->Clients(-1), nullptr);
    server->DisconnectAll();
    // DisconnectAll runs the disconnect hook synchronously, in list order, before it returns.
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(server->ClientCount(), 0);
    EXPECT_TRUE(WaitClosed(*a));
    EXPECT_EQ(a->Received(), "");  // no farewell line
    // Late messages for the destroyed sessions are ignored.
    Pump(10);
    auto d = ConnectGreeted();
    // The next session gets id 4, so ids are not reused after the list is emptied.
    EXPECT_EQ(server->Clients(0)->SessionId, 4);
}

TEST_F(Dispatch, ControlConnectionsSendRepliesWithoutDelay) {
    // Two replies in a row (150, then 226) must not wait for the client's delayed acknowledgement.
    auto c = ConnectGreeted();
    int noDelay = 0;
    socklen_t len = sizeof noDelay;
    // TCP_NODELAY must be non-zero on the accepted control socket.
    ASSERT_EQ(getsockopt(server->Clients(0)->HSocket(), IPPROTO_TCP, TCP_NODELAY, &noDelay, &len), 0);
    EXPECT_NE(noDelay, 0);
    linger l{};
    len = sizeof l;
    // Linger is off, so closing does not turn into an abortive reset that could drop the last
    // reply.
    ASSERT_EQ(getsockopt(server->Clients(0)->HSocket(), SOL_SOCKET, SO_LINGER, &l, &len), 0);
    EXPECT_EQ(l.l_onoff, 0);  // closed gracefully, so the last reply arrives
}

TEST_F(Dispatch, StartAndStopFollowTheListener) {
    int starts = 0, stops = 0;
    server->OnStart = [&](TFtpServer&) { ++starts; };
    server->OnStop = [&](TFtpServer&) { ++stops; };
    EXPECT_TRUE(server->IsListening());
    // Start on a server that is already listening neither fires OnStart nor rebinds.
    server->Start();  // already listening: nothing happens
    EXPECT_EQ(starts, 0);
    auto c = ConnectGreeted();
    server->Stop();
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(server->IsListening());
    // A second Stop on a server that is not listening fires OnStop no more.
    server->Stop();
    EXPECT_EQ(stops, 1);
    // Sessions survive a stop.
    EXPECT_EQ(Command(*c, "NOOP"), "200 Ok. Parameter was ''.\r\n");
    // "0" asks again for an ephemeral port for the restart.
    server->Port = "0";
    server->Start();
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(server->IsListening());
}

TEST_F(Dispatch, ListenOnTakenPortFailsWithoutStarting) {
    // A second server bound to the fixture's port must fail in Start.
    TFtpServer other(loop, "Other");
    other.Addr = "127.0.0.1";
    other.Port = std::to_string(port);
    int starts = 0;
    other.OnStart = [&](TFtpServer&) { ++starts; };
    try {
        other.Start();
        FAIL() << "listen on a taken port succeeded";
    } catch (const ESocketException& e) {
        EXPECT_EQ(std::string(e.what()), "Address already in use (#10048 in Bind)");
    }
    // OnStart only runs after a successful listen, so a bind failure leaves starts at 0.
    EXPECT_EQ(starts, 0);
    EXPECT_FALSE(other.IsListening());
}

// On a new server, a further RegisterCommand throws FtpServerException with the shown message.
TEST_F(Dispatch, CommandTableIsFullWithThe37Commands) {
    TFtpServer fresh(loop, "Fresh");
    try {
        fresh.RegisterCommand("XCWD", nullptr);
        FAIL() << "a 38th command was accepted";
    } catch (const FtpServerException& e) {
        EXPECT_EQ(std::string(e.what()), "Too many command");
    }
}

}  // namespace
}  // namespace vftp::test
