/*
 * Tests EventLoop, which on each ProcessEvents turn delivers posted messages to MessageTarget
 * objects, fires Timer callbacks and reports epoll readiness of watched descriptors. The cases
 * check posting order and that work queued during a turn waits for the next turn. Destroyed
 * targets, destroyed timers and unwatched descriptors get nothing, even inside a batch already
 * taken. Readiness is level-triggered. The loop's own descriptor becomes readable when an
 * embedding loop must wake for a new timer, and a post from another thread still gets delivered.
 */
#include "platform/event_loop.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vftp {
namespace {

// Records each delivered message as name:Msg:WParam:LParam in a log shared by every target of a
// test, so one vector shows the delivery order across targets.
class RecordingTarget : public MessageTarget {
public:
    RecordingTarget(EventLoop& loop, std::vector<std::string>& log, std::string name)
        : MessageTarget(loop), log_(log), name_(std::move(name)) {}
    // Optional hook run after recording; tests use it to post again or to destroy targets in the
    // middle of a batch.
    std::function<void(const Message&)> onMessage;

protected:
    void HandleMessage(const Message& m) override {
        log_.push_back(name_ + ":" + std::to_string(m.Msg) + ":" + std::to_string(m.WParam) + ":" +
                       std::to_string(m.LParam));
        if (onMessage) onMessage(m);
    }

private:
    // Held by reference, so the vector must outlive the target.
    std::vector<std::string>& log_;
    std::string name_;
};

// Runs turns until done() holds; bounded in turns and in time.
bool RunUntil(EventLoop& loop, const std::function<bool()>& done, int maxTurns = 500) {
    // Five seconds caps the wait if timers misbehave; each turn blocks at most 10 ms, so 500 turns
    // is also about five seconds.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (int i = 0; i < maxTurns && !done() && std::chrono::steady_clock::now() < deadline; ++i) loop.ProcessEvents(10);
    // Checks done() once more, so work that finishes right as the limit is reached still counts as
    // success.
    return done();
}

// Messages from different targets share one queue: the log interleaves a and b in posting order,
// and a negative LParam comes through intact.
TEST(EventLoop, PostedMessagesRunInPostingOrderAcrossTargets) {
    EventLoop loop;
    std::vector<std::string> log;
    RecordingTarget a(loop, log, "a"), b(loop, log, "b");
    a.Post(1, 10, -1);
    b.Post(2, 20, 0);
    a.Post(3, 30, 7);
    EXPECT_TRUE(loop.HasPendingMessages());
    loop.ProcessEvents(0);
    EXPECT_EQ(log, (std::vector<std::string>{"a:1:10:-1", "b:2:20:0", "a:3:30:7"}));
    EXPECT_FALSE(loop.HasPendingMessages());
}

TEST(EventLoop, MessagePostedByHandlerWaitsForTheNextTurn) {
    EventLoop loop;
    std::vector<std::string> log;
    RecordingTarget a(loop, log, "a");
    a.onMessage = [&](const Message& m) {
        if (m.Msg == 1) a.Post(2);
    };
    // A turn with nothing queued returns false.
    EXPECT_FALSE(loop.ProcessEvents(0)) << "nothing to do";
    a.Post(1);
    // The Post(2) made inside the handler is not run in this turn, so only one entry is logged.
    EXPECT_TRUE(loop.ProcessEvents(0));
    EXPECT_EQ(log.size(), 1u);
    // A turn that finds work says so; an embedding loop keeps turning while it does.
    EXPECT_TRUE(loop.ProcessEvents(0));
    EXPECT_EQ(log, (std::vector<std::string>{"a:1:0:0", "a:2:0:0"}));
    // The queue is now drained, so the third turn reports no work.
    EXPECT_FALSE(loop.ProcessEvents(0));
}

TEST(EventLoop, MessagesToDestroyedTargetAreDropped) {
    EventLoop loop;
    std::vector<std::string> log;
    auto doomed = std::make_unique<RecordingTarget>(loop, log, "doomed");
    RecordingTarget other(loop, log, "other");
    doomed->Post(1);
    other.Post(2);
    // The target is destroyed before the turn, so its queued message is skipped while other's
    // message still runs.
    doomed.reset();
    loop.ProcessEvents(0);
    EXPECT_EQ(log, (std::vector<std::string>{"other:2:0:0"}));
}

TEST(EventLoop, TargetDestroyedByEarlierMessageOfSameBatchGetsNothing) {
    EventLoop loop;
    std::vector<std::string> log;
    auto second = std::make_unique<RecordingTarget>(loop, log, "second");
    RecordingTarget first(loop, log, "first");
    // first's handler destroys second in the middle of the batch; second's message, already taken
    // in that batch, must not reach the freed object.
    first.onMessage = [&](const Message&) { second.reset(); };
    first.Post(1);
    second->Post(2);
    loop.ProcessEvents(0);
    EXPECT_EQ(log, (std::vector<std::string>{"first:1:0:0"}));
}

TEST(EventLoop, TimerFiresRepeatedlyUntilStopped) {
    EventLoop loop;
    Timer timer(loop);
    int fired = 0;
    timer.Start(5, [&] {
        // Stops the timer from inside its own callback on the third fire; the extra turns below
        // check that no fourth fire follows.
        if (++fired == 3) timer.Stop();
    });
    EXPECT_TRUE(RunUntil(loop, [&] { return fired >= 3; }));
    EXPECT_FALSE(timer.IsActive());
    for (int i = 0; i < 5; ++i) loop.ProcessEvents(10);
    EXPECT_EQ(fired, 3);
}

TEST(EventLoop, TimerStartedBetweenTurnsWakesTheDescriptorForAnEmbeddingLoop) {
    EventLoop loop;
    auto readable = [&] {
        // Polls the loop's descriptor with a zero timeout, which shows whether an outside poller
        // would be woken.
        pollfd p{loop.Descriptor(), POLLIN, 0};
        return poll(&p, 1, 0) == 1;
    };
    EXPECT_FALSE(readable());
    Timer timer(loop);
    // The deadline is ten seconds away, so the readability checked next can only come from the
    // wake-up, not from the timer expiring.
    timer.Start(10000, [] {});
    // The embedding loop read "no timer" after its last turn; it must come back for the new deadline.
    EXPECT_TRUE(readable());
    loop.ProcessEvents(0);  // the turn takes the wake
    EXPECT_FALSE(readable());
    // The timer is still pending, so the embedding loop gets a positive wait for its next poll.
    EXPECT_GT(loop.MillisecondsToNextTimer(), 0);
}

TEST(EventLoop, DestroyedTimerNeverFires) {
    EventLoop loop;
    int fired = 0;
    auto timer = std::make_unique<Timer>(loop);
    timer->Start(1, [&] { ++fired; });
    // Destroying the timer before any turn cancels it; five turns of 5 ms pass its 1 ms interval
    // without a call.
    timer.reset();
    for (int i = 0; i < 5; ++i) loop.ProcessEvents(5);
    EXPECT_EQ(fired, 0);
}

TEST(EventLoop, TimerRestartedFromItsHandlerUsesNewInterval) {
    EventLoop loop;
    Timer timer(loop);
    std::vector<int> intervals;
    timer.Start(1, [&] {
        intervals.push_back(timer.Interval());
        // Start called inside the running callback replaces both the handler and the interval; the
        // list must be exactly 1 then 2, so the old handler never runs again.
        if (intervals.size() == 1)
            timer.Start(2, [&] {
                intervals.push_back(timer.Interval());
                timer.Stop();
            });
    });
    EXPECT_TRUE(RunUntil(loop, [&] { return intervals.size() >= 2; }));
    for (int i = 0; i < 5; ++i) loop.ProcessEvents(5);
    EXPECT_EQ(intervals, (std::vector<int>{1, 2}));
}

// Owns both ends of a pipe and closes them at scope exit; both stay -1 if pipe fails, which the
// tests check before using them.
struct Pipe {
    int r = -1, w = -1;
    Pipe() {
        int fds[2];
        if (pipe(fds) == 0) {
            r = fds[0];
            w = fds[1];
        }
    }
    ~Pipe() {
        if (r >= 0) close(r);
        if (w >= 0) close(w);
    }
};

TEST(EventLoop, HandlerUnwatchingAnotherReadyDescriptorInSameBatchStopsItsDelivery) {
    EventLoop loop;
    Pipe p1, p2;
    ASSERT_GE(p1.r, 0);
    ASSERT_GE(p2.r, 0);
    int calls1 = 0, calls2 = 0;
    // The ids start at zero so each lambda can capture the other's id by reference before it is
    // assigned.
    EventLoop::WatchId id1 = 0, id2 = 0;
    // Whichever handler runs first unwatches the other: exactly one of them may run.
    id1 = loop.Watch(p1.r, EPOLLIN, [&](uint32_t) {
        ++calls1;
        loop.Unwatch(id2);
        loop.Unwatch(id1);
    });
    id2 = loop.Watch(p2.r, EPOLLIN, [&](uint32_t) {
        ++calls2;
        loop.Unwatch(id1);
        loop.Unwatch(id2);
    });
    ASSERT_NE(id1, 0u);
    ASSERT_NE(id2, 0u);
    ASSERT_EQ(write(p1.w, "x", 1), 1);
    ASSERT_EQ(write(p2.w, "y", 1), 1);
    // Both pipes are readable before the first turn, so both may be reported in one batch; several
    // turns give any second delivery the chance to show up.
    for (int i = 0; i < 5; ++i) loop.ProcessEvents(10);
    EXPECT_EQ(calls1 + calls2, 1);
}

TEST(EventLoop, ReadinessIsLevelTriggeredAndModifyChangesInterest) {
    EventLoop loop;
    Pipe p;
    int calls = 0;
    uint32_t lastEvents = 0;
    // The write end of an empty pipe stays writable, so a level-triggered watch reports it on
    // every turn.
    EventLoop::WatchId id = loop.Watch(p.w, EPOLLOUT, [&](uint32_t ev) {
        ++calls;
        lastEvents = ev;
    });
    loop.ProcessEvents(0);
    loop.ProcessEvents(0);
    EXPECT_EQ(calls, 2);  // still writable: reported again
    EXPECT_TRUE(lastEvents & EPOLLOUT);
    // An interest of 0 keeps the watch but asks for no events, so the next turn calls nothing.
    loop.Modify(id, 0);
    loop.ProcessEvents(0);
    EXPECT_EQ(calls, 2);
    loop.Unwatch(id);
}

TEST(EventLoop, WatchOfBadDescriptorReturnsZero) {
    EventLoop loop;
    // Zero is the failure id, which is why the tests above assert that their watch ids are
    // non-zero.
    EXPECT_EQ(loop.Watch(-1, EPOLLIN, [](uint32_t) {}), 0u);
}

TEST(EventLoop, PostFromAnotherThreadWakesTheLoop) {
    EventLoop loop;
    std::vector<std::string> log;
    RecordingTarget a(loop, log, "a");
    // The thread is joined before the first turn, so this checks that a post from another thread
    // is queued and later delivered, with no race against a running turn.
    std::thread t([&] { a.Post(9); });
    t.join();
    EXPECT_TRUE(RunUntil(loop, [&] { return !log.empty(); }));
    EXPECT_EQ(log, (std::vector<std::string>{"a:9:0:0"}));
}

}  // namespace
}  // namespace vftp
