// The program's loop inside Qt's: timers and messages are delivered without a turn of their own, a nested Qt
// loop opened by a handler (a modal box) never starts a turn inside the running one, and afterwards both wakes
// work again.
#include "ui/event_loop_bridge.h"

#include <QEventLoop>
#include <QTimer>
#include <vector>

#include <gtest/gtest.h>

#include "gui_fixture.h"
#include "platform/event_loop.h"

namespace vftp {
namespace {

class Recorder : public MessageTarget {
public:
    using MessageTarget::MessageTarget;
    std::vector<uint32_t> received;

protected:
    void HandleMessage(const Message& message) override { received.push_back(message.Msg); }
};

TEST(EventLoopBridge, NestedQtLoopInAHandlerDoesNotReenterAndWakesResumeAfter) {
    EventLoop loop;
    TEventLoopBridge bridge(loop);
    Recorder target(loop);
    Timer timer(loop);
    int ticks = 0;
    int depthSeen = 0;
    bool nestedDone = false;
    timer.Start(5, [&] {
        ++ticks;
        if (ticks != 1) return;
        // Inside a turn: a message posted now and a nested Qt loop that runs for a while, as a modal box would.
        target.Post(1);
        depthSeen = bridge.InTurn() ? 1 : 0;
        QEventLoop nested;
        QTimer::singleShot(60, &nested, &QEventLoop::quit);
        int turnsBefore = bridge.Turns();
        nested.exec();
        EXPECT_EQ(bridge.Turns(), turnsBefore) << "a turn ran inside the running one";
        EXPECT_TRUE(target.received.empty());
        nestedDone = true;
    });
    ASSERT_TRUE(test::WaitForQt([&] { return nestedDone && ticks >= 3 && !target.received.empty(); }));
    EXPECT_EQ(depthSeen, 1);
    EXPECT_EQ(target.received, std::vector<uint32_t>{1});

    // A message posted from outside any turn wakes the loop by its descriptor alone.
    timer.Stop();
    target.Post(2);
    ASSERT_TRUE(test::WaitForQt([&] { return target.received.size() == 2; }));
}

}  // namespace
}  // namespace vftp
