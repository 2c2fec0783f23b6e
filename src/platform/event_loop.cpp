#include "platform/event_loop.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <stdexcept>
#include <string>

namespace vftp {

namespace {
// The wake descriptor's registration uses this id; real watches start at 1.
constexpr uint64_t kWakeWatch = 0;
}  // namespace

EventLoop::EventLoop() {
    epollFd_ = epoll_create1(EPOLL_CLOEXEC);
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (epollFd_ < 0 || wakeFd_ < 0) throw std::runtime_error("event loop: cannot create epoll or eventfd descriptor");
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = kWakeWatch;
    if (epoll_ctl(epollFd_, EPOLL_CTL_ADD, wakeFd_, &ev) != 0)
        throw std::runtime_error("event loop: cannot watch the wake descriptor");
}

EventLoop::~EventLoop() {
    if (wakeFd_ >= 0) close(wakeFd_);
    if (epollFd_ >= 0) close(epollFd_);
}

int64_t EventLoop::MonotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

EventLoop::WatchId EventLoop::Watch(int fd, uint32_t epollEvents, IoHandler handler) {
    WatchId id = nextWatchId_++;
    epoll_event ev{};
    ev.events = epollEvents;
    ev.data.u64 = id;
    if (epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &ev) != 0) return 0;
    watches_.emplace(id, Watch_{fd, std::make_shared<IoHandler>(std::move(handler))});
    return id;
}

void EventLoop::Modify(WatchId id, uint32_t epollEvents) {
    auto it = watches_.find(id);
    if (it == watches_.end()) return;
    epoll_event ev{};
    ev.events = epollEvents;
    ev.data.u64 = id;
    epoll_ctl(epollFd_, EPOLL_CTL_MOD, it->second.fd, &ev);
}

void EventLoop::Unwatch(WatchId id) {
    auto it = watches_.find(id);
    if (it == watches_.end()) return;
    epoll_ctl(epollFd_, EPOLL_CTL_DEL, it->second.fd, nullptr);
    watches_.erase(it);
}

int EventLoop::MillisecondsToNextTimer() const {
    // The heap top may be a stale entry; reporting it early only causes one empty turn.
    if (timerHeap_.empty()) return -1;
    int64_t delta = timerHeap_.front().dueMs - MonotonicMs();
    return delta <= 0 ? 0 : static_cast<int>(std::min<int64_t>(delta, 1 << 30));
}

bool EventLoop::HasPendingMessages() const {
    std::lock_guard<std::mutex> lock(postMutex_);
    return !posted_.empty();
}

bool EventLoop::ProcessEvents(int timeoutMs) {
    int wait = timeoutMs;
    int toTimer = MillisecondsToNextTimer();
    if (toTimer >= 0 && (wait < 0 || toTimer < wait)) wait = toTimer;
    if (HasPendingMessages()) wait = 0;

    epoll_event events[64];
    int n = epoll_wait(epollFd_, events, 64, wait);
    if (n < 0 && errno != EINTR)
        throw std::runtime_error("event loop: epoll_wait failed, errno " + std::to_string(errno));
    struct TurnMark {
        bool& flag;
        bool was;
        ~TurnMark() { flag = was; }
    } mark{inTurn_, inTurn_};
    inTurn_ = true;
    for (int i = 0; i < n; ++i) {
        uint64_t id = events[i].data.u64;
        if (id == kWakeWatch) {
            uint64_t count;
            ssize_t r = read(wakeFd_, &count, sizeof count);
            (void)r;
            continue;
        }
        // A handler earlier in this batch may have unwatched this one; ids are never reused.
        auto it = watches_.find(id);
        if (it == watches_.end()) continue;
        std::shared_ptr<IoHandler> handler = it->second.handler;
        (*handler)(events[i].events);
    }
    const bool timers = RunDueTimers();
    const bool messages = RunPostedMessages();
    return n > 0 || timers || messages;
}

void EventLoop::Run() {
    quit_ = false;
    while (!quit_) ProcessEvents(-1);
}

uint64_t EventLoop::RegisterTarget(MessageTarget* target) {
    uint64_t id = nextTargetId_++;
    targets_.emplace(id, target);
    return id;
}

void EventLoop::UnregisterTarget(uint64_t id) { targets_.erase(id); }

void EventLoop::PostTo(uint64_t targetId, const Message& message) {
    bool wasEmpty;
    {
        std::lock_guard<std::mutex> lock(postMutex_);
        wasEmpty = posted_.empty();
        posted_.push_back(Posted{targetId, message});
    }
    if (wasEmpty) Wake();
}

void EventLoop::Wake() {
    uint64_t one = 1;
    ssize_t r = write(wakeFd_, &one, sizeof one);
    (void)r;
}

bool EventLoop::RunPostedMessages() {
    // Only what was posted before this point runs now; messages posted by the handlers wait for the next turn.
    std::deque<Posted> batch;
    {
        std::lock_guard<std::mutex> lock(postMutex_);
        batch.swap(posted_);
    }
    for (const Posted& p : batch) {
        auto it = targets_.find(p.targetId);
        if (it == targets_.end()) continue;
        it->second->HandleMessage(p.message);
    }
    return !batch.empty();
}

uint64_t EventLoop::RegisterTimer(Timer* timer) {
    uint64_t id = nextTimerId_++;
    timers_.emplace(id, timer);
    return id;
}

void EventLoop::UnregisterTimer(uint64_t id) { timers_.erase(id); }

void EventLoop::ScheduleTimer(uint64_t id, int intervalMs) {
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    uint64_t seq = ++timerSeq_;
    it->second->scheduleSeq_ = seq;
    timerHeap_.push_back(TimerEntry{MonotonicMs() + std::max(intervalMs, 1), seq, id});
    std::push_heap(timerHeap_.begin(), timerHeap_.end(), std::greater<>());
    // A loop embedded in another waits for its descriptor or the deadline it read after the last turn; a timer
    // started between turns that is now the first to come due wakes it to read the deadline again.
    if (!inTurn_ && timerHeap_.front().seq == seq) Wake();
}

bool EventLoop::RunDueTimers() {
    bool fired = false;
    int64_t now = MonotonicMs();
    while (!timerHeap_.empty() && timerHeap_.front().dueMs <= now) {
        std::pop_heap(timerHeap_.begin(), timerHeap_.end(), std::greater<>());
        TimerEntry e = timerHeap_.back();
        timerHeap_.pop_back();
        auto it = timers_.find(e.timerId);
        if (it == timers_.end()) continue;
        Timer* timer = it->second;
        if (!timer->active_ || timer->scheduleSeq_ != e.seq) continue;
        // Reschedule before firing, so the handler may stop or restart its own timer.
        ScheduleTimer(e.timerId, timer->intervalMs_);
        timer->Fire();
        fired = true;
    }
    return fired;
}

MessageTarget::MessageTarget(EventLoop& loop) : loop_(loop), id_(loop.RegisterTarget(this)) {}

MessageTarget::~MessageTarget() { loop_.UnregisterTarget(id_); }

void MessageTarget::Post(uint32_t msg, uint64_t wParam, int64_t lParam) {
    loop_.PostTo(id_, Message{msg, wParam, lParam});
}

Timer::Timer(EventLoop& loop) : loop_(loop), id_(loop.RegisterTimer(this)) {}

Timer::~Timer() { loop_.UnregisterTimer(id_); }

void Timer::Start(int intervalMs, std::function<void()> onTimer) {
    onTimer_ = std::move(onTimer);
    intervalMs_ = intervalMs;
    active_ = true;
    loop_.ScheduleTimer(id_, intervalMs);
}

void Timer::Stop() {
    active_ = false;
    scheduleSeq_ = 0;
}

void Timer::Fire() {
    // The handler may destroy this timer; keep the callable alive for the call.
    auto callback = onTimer_;
    if (callback) callback();
}

}  // namespace vftp
