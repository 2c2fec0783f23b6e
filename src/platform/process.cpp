/*
 * Raises the process's open-file limit and routes the chosen signals into the event loop through a
 * signalfd, so the loop reads them as ordinary descriptor events.
 */
#include "platform/process.h"

#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

namespace vftp {

long RaiseOpenFileLimit() {
    rlimit limit{};
    // Returns -1 only when the limit cannot be read; a refused setrlimit is ignored, and the
    // re-read limit reports what actually holds.
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return -1;
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
        getrlimit(RLIMIT_NOFILE, &limit);
    }
    return static_cast<long>(limit.rlim_cur);
}

SignalWatcher::SignalWatcher(EventLoop& loop, std::initializer_list<int> signals, std::function<void(int)> onSignal)
    : loop_(loop), onSignal_(std::move(onSignal)) {
    sigset_t mask;
    sigemptyset(&mask);
    for (int s : signals) sigaddset(&mask, s);
    // The signals must be blocked before signalfd, or their default action would run instead of
    // queuing them on the descriptor.
    sigprocmask(SIG_BLOCK, &mask, nullptr);
    fd_ = signalfd(-1, &mask, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd_ < 0) throw std::runtime_error("cannot watch the termination signals");
    watch_ = loop_.Watch(fd_, EPOLLIN, [this](uint32_t) {
        signalfd_siginfo info{};
        // The descriptor is non-blocking, so this drains every queued signal and stops once read
        // no longer returns a full record.
        while (read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
            if (onSignal_) onSignal_(static_cast<int>(info.ssi_signo));
        }
    });
}

SignalWatcher::~SignalWatcher() {
    loop_.Unwatch(watch_);
    if (fd_ >= 0) close(fd_);
}

}  // namespace vftp
