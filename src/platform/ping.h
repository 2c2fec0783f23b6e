// TPing: an ICMP echo with a name lookup that does not hold the event loop. The lookup runs on a helper
// thread and posts its result back to the loop, where OnDnsLookupDone reports it; a cancelled or superseded
// lookup's result is discarded. Owns its TICMP and its message target; the helper threads share only a small
// state block with it, so one still running when TPing goes away posts nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/event_loop.h"
#include "platform/icmp_echo.h"

namespace vftp {

class TPing {
public:
    static constexpr int kCancelled = 10004;

    explicit TPing(EventLoop& loop);
    ~TPing();
    TPing(const TPing&) = delete;
    TPing& operator=(const TPing&) = delete;

    // A dotted address reports at once; a name starts a lookup that reports from the loop.
    void ResolveHost(const std::string& host);
    void CancelResolve();
    const std::string& DnsResult() const { return dnsResult_; }

    int SendEcho() { return icmp_->Ping(); }

    void SetAddress(const std::string& address) { icmp_->SetAddress(address); }
    TICMP& Icmp() { return *icmp_; }

    std::function<void(uint16_t error)> OnDnsLookupDone;
    std::function<void()> OnEchoRequest;
    std::function<void(int replies)> OnEchoReply;
    std::function<void(const std::string& message)> OnDisplay;

    struct Shared;  // the state block shared with the helper threads

private:
    class Target;
    void LookupDone(uint64_t request);

    std::unique_ptr<TICMP> icmp_;
    std::unique_ptr<Target> target_;
    std::shared_ptr<Shared> shared_;
    uint64_t pending_ = 0;  // request number of the pending lookup; 0 when idle
    uint64_t nextRequest_ = 1;
    std::string dnsResult_;
};

}  // namespace vftp
