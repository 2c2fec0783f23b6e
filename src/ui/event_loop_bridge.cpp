#include "ui/event_loop_bridge.h"

namespace vftp {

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
    // A modal box opened by a handler runs a nested Qt loop; the loop's turn must not start again inside
    // itself, so both wakes stay off until the turn is over.
    if (inTurn_) return;
    inTurn_ = true;
    notifier_.setEnabled(false);
    timer_.stop();
    ++turns_;
    loop_.ProcessEvents(0);
    inTurn_ = false;
    Rearm();
}

void TEventLoopBridge::Rearm() {
    if (inTurn_) return;
    notifier_.setEnabled(true);
    int ms = loop_.MillisecondsToNextTimer();
    // Messages posted by this turn's handlers wait for the next one; the descriptor may already have been
    // drained for them.
    if (loop_.HasPendingMessages()) ms = 0;
    if (ms >= 0)
        timer_.start(ms);
    else
        timer_.stop();
}

}  // namespace vftp
