/*
 * Resolves a host name to a dotted IPv4 address without holding the event loop, and forwards the
 * echo events of the owned TICMP to TPing's own callbacks. ResolveHost handles a dotted address at
 * once; for a name it starts a detached helper thread. The thread stores its result in the Shared
 * block under its mutex and posts kLookupDoneMsg to Target. Target calls LookupDone on the loop,
 * which reports the result only if its request number is still pending_. The destructor clears the
 * Shared target, so threads that finish later post nothing.
 */
#include "platform/ping.h"

#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace vftp {

namespace {

// Message number a helper thread posts to Target, with the request number as WParam; Target
// ignores every other number.
constexpr uint32_t kLookupDoneMsg = 1026;

struct LookupResult {
    uint16_t error = 0;
    std::string address;  // dotted
};

// Runs on the helper thread, off the event loop; copies the error, and fills the dotted address
// only when the error is 0.
LookupResult Lookup(const std::string& host) {
    const Ipv4Lookup found = LookupIpv4(host, false);
    LookupResult result;
    result.error = found.Error;
    if (found.Error == 0) result.address = DottedIpv4(found.Address);
    return result;
}

}  // namespace

// TPing and each running helper thread hold a reference to this block, so a thread that finishes
// after TPing is gone still finds a valid mutex.
struct TPing::Shared {
    std::mutex mutex;
    MessageTarget* target = nullptr;  // cleared when the TPing goes
    std::map<uint64_t, LookupResult> results;
};

class TPing::Target : public MessageTarget {
public:
    Target(EventLoop& loop, TPing& owner) : MessageTarget(loop), owner_(owner) {}

protected:
    void HandleMessage(const Message& message) override {
        if (message.Msg == kLookupDoneMsg) owner_.LookupDone(message.WParam);
    }

private:
    TPing& owner_;
};

TPing::TPing(EventLoop& loop)
    : icmp_(std::make_unique<TICMP>()), target_(std::make_unique<Target>(loop, *this)),
      shared_(std::make_shared<Shared>()) {
    shared_->target = target_.get();
    icmp_->OnEchoRequest = [this] {
        if (OnEchoRequest) OnEchoRequest();
    };
    icmp_->OnEchoReply = [this](int replies) {
        if (OnEchoReply) OnEchoReply(replies);
    };
    icmp_->OnDisplay = [this](const std::string& message) {
        if (OnDisplay) OnDisplay(message);
    };
}

// Because target is cleared under the mutex, a helper thread has either posted before this point
// or sees null and drops its result; results not yet delivered are discarded.
TPing::~TPing() {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->target = nullptr;
    shared_->results.clear();
}

void TPing::ResolveHost(const std::string& host) {
    if (pending_ != 0) {
        // Superseded: its result is dropped when it arrives.
        pending_ = 0;
    }
    dnsResult_.clear();
    // A dotted address reports error 0 synchronously, inside this call; a lookup superseded here
    // gets no callback of its own.
    if (const auto parsed = ParseDottedIpv4(host)) {
        dnsResult_ = DottedIpv4(*parsed);
        if (OnDnsLookupDone) OnDnsLookupDone(0);
        return;
    }
    // Request numbers start at 1 so pending_ == 0 can mean idle. A first lookup gets 1; a second
    // ResolveHost before its result sets pending_ to 2, and result 1 is later dropped in
    // LookupDone.
    const uint64_t request = nextRequest_++;
    pending_ = request;
    std::thread([shared = shared_, host, request] {
        LookupResult result = Lookup(host);
        // Storing and posting under one lock keeps the destructor from clearing target between the
        // null check and Post.
        std::lock_guard<std::mutex> lock(shared->mutex);
        if (shared->target == nullptr) return;
        shared->results[request] = std::move(result);
        shared->target->Post(kLookupDoneMsg, request);
    }).detach();
}

// Reports kCancelled synchronously; the helper thread keeps running, and LookupDone later removes
// and ignores its result.
void TPing::CancelResolve() {
    if (pending_ == 0) return;
    pending_ = 0;
    if (OnDnsLookupDone) OnDnsLookupDone(kCancelled);
}

// Runs on the loop through Target. The result leaves the map before the pending check, so results
// of cancelled or superseded requests do not pile up.
void TPing::LookupDone(uint64_t request) {
    LookupResult result;
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        auto found = shared_->results.find(request);
        if (found == shared_->results.end()) return;
        result = std::move(found->second);
        shared_->results.erase(found);
    }
    if (request != pending_) return;  // cancelled or superseded
    pending_ = 0;
    // On failure dnsResult_ stays empty, as ResolveHost cleared it.
    if (result.error == 0) dnsResult_ = result.address;
    if (OnDnsLookupDone) OnDnsLookupDone(result.error);
}

}  // namespace vftp
