// The program's one event loop: descriptor readiness (epoll, level-triggered), posted messages to message
// targets (FIFO, dropped when the target is gone) and timers. Everything runs on the thread that calls
// ProcessEvents; only Post may be called from other threads.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace vftp {

class MessageTarget;
class Timer;

struct Message {
    uint32_t Msg = 0;
    uint64_t WParam = 0;
    int64_t LParam = 0;
};

class EventLoop {
public:
    using IoHandler = std::function<void(uint32_t epollEvents)>;
    using WatchId = uint64_t;

    EventLoop();
    ~EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    // Descriptor readiness. The loop never owns the descriptor; Unwatch before closing it.
    WatchId Watch(int fd, uint32_t epollEvents, IoHandler handler);
    void Modify(WatchId id, uint32_t epollEvents);
    void Unwatch(WatchId id);

    // Runs one turn: waits at most timeoutMs (-1 = until something happens) for readiness, then dispatches
    // ready descriptors, due timers and the messages posted so far, in that order. False when there was
    // nothing to do.
    bool ProcessEvents(int timeoutMs = -1);
    // Runs turns until Quit.
    void Run();
    void Quit() { quit_ = true; }
    bool QuitRequested() const { return quit_; }

    // For embedding in another loop: this descriptor becomes readable when a turn has work to do, or when a
    // timer started between turns comes due before the deadline read last; timers are due after
    // MillisecondsToNextTimer (-1 when none is running).
    int Descriptor() const { return epollFd_; }
    int MillisecondsToNextTimer() const;
    bool HasPendingMessages() const;

private:
    friend class MessageTarget;
    friend class Timer;

    struct Watch_ {
        int fd;
        std::shared_ptr<IoHandler> handler;
    };
    struct TimerEntry {
        int64_t dueMs;
        uint64_t seq;
        uint64_t timerId;
        bool operator>(const TimerEntry& o) const { return dueMs != o.dueMs ? dueMs > o.dueMs : seq > o.seq; }
    };
    struct Posted {
        uint64_t targetId;
        Message message;
    };

    uint64_t RegisterTarget(MessageTarget* target);
    void UnregisterTarget(uint64_t id);
    void PostTo(uint64_t targetId, const Message& message);
    uint64_t RegisterTimer(Timer* timer);
    void UnregisterTimer(uint64_t id);
    void ScheduleTimer(uint64_t id, int intervalMs);
    bool RunDueTimers();
    bool RunPostedMessages();
    void Wake();
    static int64_t MonotonicMs();

    int epollFd_ = -1;
    int wakeFd_ = -1;
    bool quit_ = false;
    bool inTurn_ = false;

    uint64_t nextWatchId_ = 1;
    std::unordered_map<WatchId, Watch_> watches_;

    uint64_t nextTargetId_ = 1;
    std::unordered_map<uint64_t, MessageTarget*> targets_;
    mutable std::mutex postMutex_;
    std::deque<Posted> posted_;

    uint64_t nextTimerId_ = 1;
    uint64_t timerSeq_ = 0;
    std::unordered_map<uint64_t, Timer*> timers_;
    std::vector<TimerEntry> timerHeap_;  // min-heap; entries of stopped timers are skipped lazily
};

// Stands in for a hidden window: receives the messages posted to it, in posting order. Messages still
// queued when the target is destroyed are dropped.
class MessageTarget {
public:
    explicit MessageTarget(EventLoop& loop);
    virtual ~MessageTarget();
    MessageTarget(const MessageTarget&) = delete;
    MessageTarget& operator=(const MessageTarget&) = delete;

    // Thread-safe.
    void Post(uint32_t msg, uint64_t wParam = 0, int64_t lParam = 0);
    EventLoop& Loop() const { return loop_; }

protected:
    friend class EventLoop;
    virtual void HandleMessage(const Message& message) = 0;

private:
    EventLoop& loop_;
    uint64_t id_;
};

// A repeating timer with a millisecond interval, stopped when destroyed.
class Timer {
public:
    explicit Timer(EventLoop& loop);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    void Start(int intervalMs, std::function<void()> onTimer);
    void Stop();
    bool IsActive() const { return active_; }
    int Interval() const { return intervalMs_; }

private:
    friend class EventLoop;
    void Fire();

    EventLoop& loop_;
    uint64_t id_;
    bool active_ = false;
    int intervalMs_ = 0;
    uint64_t scheduleSeq_ = 0;  // matches the heap entry of the current schedule
    std::function<void()> onTimer_;
};

}  // namespace vftp
