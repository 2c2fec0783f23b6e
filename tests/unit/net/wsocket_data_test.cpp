// The data path and the end of a connection: Send and OnDataSent, the receive loop, peer close and reset,
// and exceptions escaping handlers.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "event_recorder.h"
#include "loop_runner.h"
#include "net/wsocket.h"

namespace vftp {
namespace {

using test::EventRecorder;
using test::RunUntil;

// Pattern fills n bytes by stepping through the 26 letters with stride 7, so i=0 gives 'a', i=1
// gives 'h' and i=4 gives (28 % 26) = 2, which is 'c'. Because 7 and 26 share no factor, each
// 26-byte window holds every letter once, so a shifted or dropped byte breaks the comparisons.
std::string Pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7) % 26);
    return s;
}

// A TWSocket connected to a plain peer descriptor, with the start-of-connection OnDataSent consumed.
class ConnectedPair : public ::testing::Test {
protected:
    EventLoop loop;
    test::RawListener server;
    EventRecorder rec;  // outlives the socket, whose destruction still reports its state change
    TWSocket sock{loop};
    // -1 means the peer descriptor is already closed or was never accepted, and TearDown then
    // leaves it alone.
    int peer = -1;

    // Accept runs after Connect, and the loop then runs until the recorder sees "sent:0". Clearing
    // the events afterwards means every test's expected event list starts empty.
    void SetUp() override {
        rec.Attach(sock);
        sock.SetAddr("127.0.0.1");
        sock.SetPort(server.PortText());
        sock.Connect();
        peer = server.Accept();
        ASSERT_GE(peer, 0);
        ASSERT_TRUE(RunUntil(loop, [&] { return rec.Has("sent:0"); }));
        rec.events.clear();
    }
    void TearDown() override {
        if (peer >= 0) close(peer);
    }
    void ClosePeer() {
        // Setting peer to -1 afterwards keeps TearDown from closing the same descriptor a second
        // time. ResetPeer follows the same rule.
        close(peer);
        peer = -1;
    }
    void ResetPeer() {
        test::ResetClose(peer);
        peer = -1;
    }
};

// A null buffer with length 0 and a negative length both return 0 and deliver nothing right away.
// Each call still queues its own OnDataSent for the loop, so two calls give two "sent:0" entries.
TEST_F(ConnectedPair, SendOfNothingGivesExactlyOneDataSentFromTheLoop) {
    EXPECT_EQ(sock.Send(nullptr, 0), 0);
    EXPECT_EQ(sock.Send("x", -3), 0);
    EXPECT_TRUE(rec.events.empty());  // never inside Send
    test::RunTurns(loop, 10);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"sent:0", "sent:0"}));  // one per Send
}

// Unlike Send(nullptr, 0), an empty SendText returns 0 and queues no OnDataSent at all.
TEST_F(ConnectedPair, SendTextOfEmptyTextDoesNothing) {
    EXPECT_EQ(sock.SendText(""), 0);
    test::RunTurns(loop, 10);
    EXPECT_TRUE(rec.events.empty());
}

// Send writes synchronously and reports each write through OnSendData: 4000 = 1460 + 1460 + 1080.
// The queue is empty as soon as Send returns, yet OnDataSent still arrives only from a later loop
// turn.
TEST_F(ConnectedPair, FourThousandBytesGoOutAsChunksOf1460_1460_1080) {
    std::vector<int> sends;
    sock.OnSendData = [&](TCustomWSocket&, int n) { sends.push_back(n); };
    std::string data = Pattern(4000);
    EXPECT_EQ(sock.Send(data.data(), 4000), 4000);
    EXPECT_EQ(sends, (std::vector<int>{1460, 1460, 1080}));
    EXPECT_TRUE(sock.AllSent());
    EXPECT_EQ(sock.BufferedByteCount(), 0);
    EXPECT_TRUE(rec.events.empty());
    test::RunTurns(loop, 10);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"sent:0"}));
    EXPECT_EQ(test::ReadBytes(peer, 4000), data);
}

TEST_F(ConnectedPair, PartialSendWaitsForWriteReadinessBeforeDataSent) {
    int small = 4096;
    // The 4096-byte SO_SNDBUF is set on the socket's own handle, so with a peer that reads
    // nothing, most of the 4 MiB (4 << 20 = 4194304 bytes) must stay queued. Send still returns
    // the full length.
    setsockopt(sock.HSocket(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    // More than the peer's receive window and our small send buffer can hold together.
    std::string data = Pattern(4 << 20);
    ASSERT_EQ(sock.Send(data.data(), static_cast<int>(data.size())), static_cast<int>(data.size()));
    EXPECT_FALSE(sock.AllSent());
    EXPECT_GT(sock.BufferedByteCount(), 0);
    test::RunTurns(loop, 10);
    EXPECT_TRUE(rec.events.empty());  // the peer reads nothing yet

    // The peer drains; the loop writes the rest as the connection takes it.
    fcntl(peer, F_SETFL, O_NONBLOCK);
    std::string got;
    char buf[65536];
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The loop is bounded by 100000 turns and a 20-second deadline. Each turn empties the
    // nonblocking peer, then gives the socket one ProcessEvents pass to write more. It stops once
    // all bytes have arrived and "sent:0" has been seen.
    for (int turn = 0; turn < 100000 && std::chrono::steady_clock::now() < deadline; ++turn) {
        ssize_t n;
        while ((n = recv(peer, buf, sizeof buf, 0)) > 0) got.append(buf, static_cast<size_t>(n));
        if (rec.Has("sent:0") && got.size() == data.size()) break;
        loop.ProcessEvents(1);
    }
    EXPECT_EQ(got.size(), data.size());
    EXPECT_TRUE(got == data);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"sent:0"}));
    EXPECT_TRUE(sock.AllSent());
    EXPECT_EQ(sock.BufferedByteCount(), 0);
}

// An idle reset reports closed:10054 before state:wsClosed, the reverse of the order a local Close
// or Abort produces. The extra turns check that no second close follows.
TEST_F(ConnectedPair, PeerResetWhileIdleClosesOnceWith10054) {
    ResetPeer();
    ASSERT_TRUE(RunUntil(loop, [&] { return rec.CountPrefix("closed:") > 0; }));
    test::RunTurns(loop, 10);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"closed:10054", "state:wsClosed"}));
    EXPECT_EQ(sock.State(), TSocketState::wsClosed);
}

// The reset arrives while part of the 1 MiB is still queued. Exactly one close is expected, with
// no background exception and no OnDataSent, because the queue never drained.
TEST_F(ConnectedPair, PeerResetDuringSendClosesOnceWith10054AndNoException) {
    int small = 4096;
    setsockopt(sock.HSocket(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    std::string data = Pattern(1 << 20);
    sock.Send(data.data(), static_cast<int>(data.size()));
    ASSERT_FALSE(sock.AllSent());
    ResetPeer();
    ASSERT_TRUE(RunUntil(loop, [&] { return rec.CountPrefix("closed:") > 0; }));
    test::RunTurns(loop, 10);
    EXPECT_EQ(rec.Count("closed:10054"), 1);
    EXPECT_EQ(rec.CountPrefix("closed:"), 1);
    EXPECT_EQ(rec.CountPrefix("bg:"), 0);
    EXPECT_EQ(rec.CountPrefix("sent:"), 0);
    EXPECT_EQ(sock.State(), TSocketState::wsClosed);
}

// A peer that sends a block and closes: every byte arrives before OnSessionClosed(0), whether the
// handler is called once per notification or looped.
class PeerCloseDelivery : public ConnectedPair, public ::testing::WithParamInterface<TWSocketOptions> {};

// The handler reads at most 100 bytes per call, so the 20000 bytes need at least 200 Receive
// calls. gotAtClose snapshots the received count when the close handler runs, which proves all
// data came before closed:0 in both option modes.
TEST_P(PeerCloseDelivery, BufferedDataComesBeforeSessionClosed) {
    sock.ComponentOptions = GetParam();
    std::string got;
    size_t gotAtClose = 0;
    sock.OnDataAvailable = [&](TCustomWSocket& s, int) {
        char buf[100];  // small reads: several passes are needed
        int n = s.Receive(buf, sizeof buf);
        if (n > 0) got.append(buf, static_cast<size_t>(n));
    };
    sock.OnSessionClosed = [&](TCustomWSocket&, int e) {
        rec.events.push_back("closed:" + std::to_string(e));
        gotAtClose = got.size();
    };
    std::string data = Pattern(20000);
    ASSERT_EQ(send(peer, data.data(), data.size(), 0), static_cast<ssize_t>(data.size()));
    ClosePeer();
    ASSERT_TRUE(RunUntil(loop, [&] { return rec.CountPrefix("closed:") > 0; }));
    test::RunTurns(loop, 5);
    EXPECT_EQ(gotAtClose, data.size());
    EXPECT_TRUE(got == data);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"closed:0", "state:wsClosed"}));
    EXPECT_EQ(sock.ReadCount(), 0);  // reset by the close
}

// 0u runs the suite with default options, and the second instance sets wsoNoReceiveLoop.
INSTANTIATE_TEST_SUITE_P(Options, PeerCloseDelivery, ::testing::Values(0u, unsigned{wsoNoReceiveLoop}));

// The -2 starting values show whether the handler ever ran. shutdown(SHUT_WR) ends the peer's
// stream, and the handler is called once more: Receive returns 0 while LastError stays 0.
// OnSessionClosed is cleared, so the close runs with no close handler.
TEST_F(ConnectedPair, ReceiveAtEndOfStreamReturnsZeroAndKeepsLastError) {
    int calls = 0, lastResult = -2, lastErrorSeen = -2;
    sock.OnDataAvailable = [&](TCustomWSocket& s, int) {
        char buf[16];
        lastResult = s.Receive(buf, sizeof buf);
        lastErrorSeen = s.LastError();
        ++calls;
    };
    sock.OnSessionClosed = nullptr;
    ASSERT_EQ(send(peer, "ab", 2, 0), 2);
    ASSERT_TRUE(RunUntil(loop, [&] { return calls > 0; }));
    ASSERT_EQ(lastResult, 2);
    ASSERT_EQ(shutdown(peer, SHUT_WR), 0);
    ASSERT_TRUE(RunUntil(loop, [&] { return sock.State() == TSocketState::wsClosed; }));
    EXPECT_EQ(lastResult, 0);
    EXPECT_EQ(lastErrorSeen, 0);
}

// With no OnDataAvailable handler, the socket reads and drops the bytes itself. ReadCount reaches
// 5000, nothing is left pending and the connection stays open.
TEST_F(ConnectedPair, WithoutHandlerReceivedDataIsDiscarded) {
    std::string data = Pattern(5000);
    ASSERT_EQ(send(peer, data.data(), data.size(), 0), static_cast<ssize_t>(data.size()));
    ASSERT_TRUE(RunUntil(loop, [&] { return sock.ReadCount() == 5000; }));
    EXPECT_EQ(sock.State(), TSocketState::wsConnected);
    EXPECT_EQ(sock.RcvdCount(), 0);
}

// The handler first leaves the 3 bytes unread. It is called only once over 20 turns and RcvdCount
// stays 3. One direct Receive of 1 byte re-arms it, so after "d" arrives the handler, now reading
// up to 16 bytes, drains the 3 pending bytes to 0.
TEST_F(ConnectedPair, HandlerThatLeavesDataUnreadIsNotCalledAgainUntilItReceives) {
    int calls = 0;
    bool read = false;
    sock.OnDataAvailable = [&](TCustomWSocket& s, int) {
        ++calls;
        if (read) {
            char buf[16];
            s.Receive(buf, sizeof buf);
        }
    };
    ASSERT_EQ(send(peer, "abc", 3, 0), 3);
    ASSERT_TRUE(RunUntil(loop, [&] { return calls > 0; }));
    test::RunTurns(loop, 20);
    EXPECT_EQ(calls, 1);  // no busy loop over the unread bytes
    EXPECT_EQ(sock.RcvdCount(), 3);
    // Receiving once re-arms the notification.
    read = true;
    char buf[1];
    ASSERT_EQ(sock.Receive(buf, 1), 1);
    ASSERT_EQ(send(peer, "d", 1, 0), 1);
    ASSERT_TRUE(RunUntil(loop, [&] { return sock.RcvdCount() == 0 && calls >= 2; }));
}

// With linger off, Close runs synchronously: both events are in the list before Close returns, and
// the text already written still reaches the peer. The OnDataSent that SendText queued is never
// delivered, and a second Close reports nothing more.
TEST_F(ConnectedPair, CloseIsGracefulAndSignalsOnce) {
    sock.LingerOnOff = TSocketLingerOnOff::wsLingerOff;
    sock.SendText("221 bye\r\n");
    sock.Close();
    EXPECT_EQ(rec.events, (std::vector<std::string>{"state:wsClosed", "closed:0"}));
    EXPECT_EQ(test::ReadBytes(peer, 100), "221 bye\r\n");
    test::RunTurns(loop, 10);
    EXPECT_EQ(rec.CountPrefix("sent:"), 0);  // the pending posted notification belonged to the old handle
    sock.Close();
    EXPECT_EQ(rec.CountPrefix("closed:"), 1);
}

// Abort discards the queued bytes instead of sending them, and it reports the state change and
// closed:0 before returning.
TEST_F(ConnectedPair, AbortDropsQueueAndClosesOnce) {
    int small = 4096;
    setsockopt(sock.HSocket(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    std::string data = Pattern(1 << 20);
    sock.Send(data.data(), static_cast<int>(data.size()));
    ASSERT_GT(sock.BufferedByteCount(), 0);
    sock.Abort();
    EXPECT_EQ(sock.BufferedByteCount(), 0);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"state:wsClosed", "closed:0"}));
    test::RunTurns(loop, 10);
    EXPECT_EQ(rec.CountPrefix("closed:"), 1);
}

// The throw comes from OnDataSent, which the loop delivers. With no OnBgException handler set
// here, the recorder logs "bg:" followed by the message, and the socket is then closed with code
// 0.
TEST_F(ConnectedPair, ExceptionFromHandlerOutsideReceiveLoopAbortsTheSocket) {
    sock.OnDataSent = [&](TCustomWSocket&, int) { throw std::runtime_error("handler failed"); };
    sock.Send(nullptr, 0);
    ASSERT_TRUE(RunUntil(loop, [&] { return rec.CountPrefix("bg:") > 0; }));
    EXPECT_EQ(rec.events, (std::vector<std::string>{"bg:handler failed", "state:wsClosed", "closed:0"}));
    EXPECT_EQ(sock.State(), TSocketState::wsClosed);
}

// Setting canClose to false in OnBgException keeps the connection open after the posted message
// raises the exception.
TEST_F(ConnectedPair, BackgroundHandlerMayKeepTheSocketOpen) {
    sock.OnBgException = [&](TCustomWSocket&, const std::exception& e, bool& canClose) {
        rec.events.push_back(std::string("bg:") + e.what());
        canClose = false;
    };
    sock.Post(1030);  // test exception
    ASSERT_TRUE(RunUntil(loop, [&] { return rec.CountPrefix("bg:") > 0; }));
    EXPECT_EQ(rec.events, (std::vector<std::string>{"bg:Test exception in WSocket"}));
    EXPECT_EQ(sock.State(), TSocketState::wsConnected);
}

// The exception is thrown inside OnDataAvailable during the receive loop. It produces no "bg:"
// event and the socket stays connected.
TEST_F(ConnectedPair, ExceptionInsideReceiveLoopIsSwallowed) {
    int calls = 0;
    sock.OnDataAvailable = [&](TCustomWSocket& s, int) {
        ++calls;
        char buf[16];
        s.Receive(buf, sizeof buf);
        throw ESocketException("boom");
    };
    ASSERT_EQ(send(peer, "abc", 3, 0), 3);
    ASSERT_TRUE(RunUntil(loop, [&] { return calls > 0; }));
    test::RunTurns(loop, 5);
    EXPECT_EQ(rec.CountPrefix("bg:"), 0);
    EXPECT_EQ(sock.State(), TSocketState::wsConnected);
}

// The posted message closes the socket from the loop, and the events come in the same order as a
// direct Close.
TEST_F(ConnectedPair, DeferredCloseMessageClosesTheSocket) {
    sock.Post(1028);
    ASSERT_TRUE(RunUntil(loop, [&] { return sock.State() == TSocketState::wsClosed; }));
    EXPECT_EQ(rec.events, (std::vector<std::string>{"state:wsClosed", "closed:0"}));
}

// other is captured by reference and destroyed inside sock's event. The test passes only if the
// loop keeps running after that socket is gone.
TEST_F(ConnectedPair, HandlerMayDestroyAnotherSocketFromAnEvent) {
    auto other = std::make_unique<TWSocket>(loop);
    sock.OnDataAvailable = [&](TCustomWSocket& s, int) {
        char buf[16];
        s.Receive(buf, sizeof buf);
        other.reset();
    };
    ASSERT_EQ(send(peer, "x", 1, 0), 1);
    ASSERT_TRUE(RunUntil(loop, [&] { return other == nullptr; }));
}

}  // namespace
}  // namespace vftp
