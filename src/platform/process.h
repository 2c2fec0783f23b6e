// Process-wide set-up the front ends share: the open-file limit and the termination signals.
#pragma once

#include <functional>
#include <initializer_list>

#include "platform/event_loop.h"

namespace vftp {

// Raises the soft open-file limit to the hard limit, so a thousand sessions fit. Returns the new soft limit.
long RaiseOpenFileLimit();

// Delivers the given signals through the event loop instead of interrupting it (signalfd). Owns the
// descriptor; the signals are blocked for the process while it lives.
class SignalWatcher {
public:
    SignalWatcher(EventLoop& loop, std::initializer_list<int> signals, std::function<void(int signal)> onSignal);
    ~SignalWatcher();
    SignalWatcher(const SignalWatcher&) = delete;
    SignalWatcher& operator=(const SignalWatcher&) = delete;

private:
    EventLoop& loop_;
    int fd_ = -1;
    EventLoop::WatchId watch_ = 0;
    std::function<void(int)> onSignal_;
};

}  // namespace vftp
