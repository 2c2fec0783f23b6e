// TEventLoopBridge: runs the program's EventLoop inside Qt's event loop on the same thread. A socket notifier
// on the loop's descriptor and a single-shot timer for the loop's next deadline wake it; each wake runs turns
// without waiting while they find work (a few milliseconds at most) and arms both again. Owns the notifier
// and the timer, not the loop.
#pragma once

#include <QSocketNotifier>
#include <QTimer>

#include "platform/event_loop.h"

namespace vftp {

class TEventLoopBridge {
public:
    explicit TEventLoopBridge(EventLoop& loop);
    ~TEventLoopBridge();
    TEventLoopBridge(const TEventLoopBridge&) = delete;
    TEventLoopBridge& operator=(const TEventLoopBridge&) = delete;

    // Runs the loop's turns now (unless a turn is already running further up the stack).
    void Turn();
    bool InTurn() const { return inTurn_; }
    int Turns() const { return turns_; }

private:
    // Arms the notifier and the timer for the loop's next deadline (a timer started between turns wakes the
    // loop's descriptor, so after a turn is enough).
    void Rearm();

    EventLoop& loop_;
    QSocketNotifier notifier_;
    QTimer timer_;
    bool inTurn_ = false;
    int turns_ = 0;
};

}  // namespace vftp
