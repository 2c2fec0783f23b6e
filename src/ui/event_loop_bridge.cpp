#include "ui/event_loop_bridge.h"

#include <chrono>

namespace vftp {
namespace {
constexpr std::chrono::milliseconds kTurnBudget{4};
}

TEventLoopBridge::TEventLoopBridge(EventLoop& loop)
    : loop_(loop), notifier_(static_cast<qintptr>(loop.Descriptor()), QSocketNotifier::Read) {
    timer_.setSingleShot(true);
    QObject::connect(&notifier_, &QSocketNotifier::activated, [this] { Turn(); });
    QObject::connect(&timer_, &QTimer::timeout, [this] { Turn(); });
    Rearm();
}

TEventLoopBridge::~TEventLoopBridge() {
    notifier_.setEnabled(false);
    timer_.stop();
}

void TEventLoopBridge::Turn() {
    if (inTurn_) {
        // A modal box opened by a handler runs a nested Qt loop, in which the loop's descriptor stays readable:
        // both wakes keep quiet until the outer turn is over. Switching them only here, not around every
        // turn, keeps a busy server from paying for it on each wake.
        notifier_.setEnabled(false);
        timer_.stop();
        return;
    }
    inTurn_ = true;
    ++turns_;
    // A busy server gets several turns per wake, so the cost of each pass through Qt's loop is shared by
    // them; the window still gets its own turn within a few milliseconds.
    const auto until = std::chrono::steady_clock::now() + kTurnBudget;
    while (loop_.ProcessEvents(0) && std::chrono::steady_clock::now() < until) {
    }
    inTurn_ = false;
    Rearm();
}

void TEventLoopBridge::Rearm() {
    if (inTurn_) return;
    if (!notifier_.isEnabled()) notifier_.setEnabled(true);
    int ms = loop_.MillisecondsToNextTimer();
    // Messages posted by this turn's handlers wait for the next one; the descriptor may already have been
    // drained for them.
    if (loop_.HasPendingMessages()) ms = 0;
    if (ms < 0) {
        timer_.stop();
        return;
    }
    // Restarted only when the deadline moves earlier or the timer has gone off, not on every turn.
    if (timer_.isActive() && timer_.remainingTime() >= 0 && timer_.remainingTime() <= ms) return;
    timer_.start(ms);
}

}  // namespace vftp
