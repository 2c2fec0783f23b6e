/*
 * Sends one ICMP echo request to an IPv4 host and waits for the matching reply or error, turning
 * each outcome into a numeric status with a text. Ping resolves the address once per SetAddress,
 * through ParseDottedIpv4 or LookupIpv4, and fills HostName and HostIP. It then calls Exchange,
 * which builds the packet, sets the TTL and fragmentation options, sends, and polls until the
 * time-out. The reply record and lastStatus_ are updated around each exchange, between the
 * OnEchoRequest and OnEchoReply callbacks. The socket opens in the constructor and closes in the
 * destructor.
 */
#include "platform/icmp_echo.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

namespace vftp {

namespace {

// Texts of this file.
constexpr const char* kEchoText = "Vostral FTP Ping - echo request test data 123";  // 45 characters
// Messages shown through OnDisplay when there is no socket, when a name does not resolve, or when
// the destination is all ones; kUnknownStatus prefixes any code missing from kStatusTexts.
constexpr const char* kNoSocket = "Unable to get ping handle";
constexpr const char* kUnableToResolve = "Unable to resolve ";
constexpr const char* kInvalidHost = "Invalid host address";
constexpr const char* kUnknownStatus = "ICMP error #";

struct StatusEntry {
    int code;
    const char* text;
};
// Searched linearly by ErrorString, so each code should appear once; the first entry with a given
// code wins.
constexpr StatusEntry kStatusTexts[] = {
    {0, "No error"},
    {11001, "Buffer too small"},
    {11002, "Destination network unreachable"},
    {11003, "Destination host unreachable"},
    {11004, "Destination protocol unreachable"},
    {11005, "Destination port unreachable"},
    {11006, "No resources"},
    {11007, "Bad option"},
    {11008, "Hardware error"},
    {11009, "Packet too big"},
    {11010, "Request timed out"},
    {11011, "Bad request"},
    {11012, "Bad route"},
    {11013, "TTL expired in transit"},
    {11014, "TTL expired in reassembly"},
    {11015, "Parameter problem"},
    {11016, "Source quench"},
    {11017, "Option too big"},
    {11018, "Bad Destination"},
    {11019, "Address deleted"},
    {11020, "Spec MTU change"},
    {11021, "MTU change"},
    {11050, "General failure"},
    {11255, "Pending"},
};

// Name lookup failures as the socket layer numbers them.
constexpr uint16_t kHostNotFound = 11001;
constexpr uint16_t kTryAgain = 11002;
constexpr uint16_t kNoRecovery = 11003;

// ICMP message types from the standard message format; only these are told apart when reading
// replies.
constexpr uint8_t kEchoReply = 0;
constexpr uint8_t kUnreachable = 3;
constexpr uint8_t kSourceQuenchType = 4;
constexpr uint8_t kEchoRequest = 8;
constexpr uint8_t kTimeExceeded = 11;
constexpr uint8_t kParameterProblem = 12;
// The fixed echo header is type, code, checksum, identifier and sequence, 8 bytes in all.
constexpr size_t kHeader = 8;
// Size is clamped to this: 65500 data bytes plus the 8-byte header plus a 20-byte IP header make
// 65528, under the 65535-byte IPv4 limit.
constexpr int kMaxData = 65500;

// Internet checksum: adds big-endian 16-bit words, pads an odd last byte with a zero low byte,
// folds carries into the low 16 bits and returns the complement. Bytes 2 and 3 must be zero while
// it runs. For example, words 0x0800 and 0x1234 sum to 0x1A34, giving 0xE5CB.
uint16_t Checksum(const std::vector<uint8_t>& packet) {
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < packet.size(); i += 2) sum += static_cast<uint32_t>(packet[i] << 8 | packet[i + 1]);
    if (packet.size() % 2 != 0) sum += static_cast<uint32_t>(packet.back() << 8);
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}

// Reads a big-endian 16-bit field, the order in which the identifier and sequence are stored.
uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// Unreachable code 0 means network, 2 protocol, 3 port, and any other code host; time-exceeded
// code 0 means in transit, and any other code reassembly. Unknown types give kGeneralFailure.
int StatusOfError(uint8_t type, uint8_t code) {
    switch (type) {
        case kUnreachable:
            switch (code) {
                case 0: return TICMP::kDestNetUnreachable;
                case 2: return TICMP::kDestProtUnreachable;
                case 3: return TICMP::kDestPortUnreachable;
                default: return TICMP::kDestHostUnreachable;
            }
        case kTimeExceeded: return code == 0 ? TICMP::kTtlExpiredTransit : TICMP::kTtlExpiredReassembly;
        case kParameterProblem: return TICMP::kParamProblem;
        case kSourceQuenchType: return TICMP::kSourceQuench;
        default: return TICMP::kGeneralFailure;
    }
}

// EMSGSIZE gives 11009, whose text is Packet too big; any unlisted errno gives kGeneralFailure.
int StatusOfErrno(int error) {
    switch (error) {
        case ENETUNREACH: return TICMP::kDestNetUnreachable;
        case EHOSTUNREACH: return TICMP::kDestHostUnreachable;
        case ECONNREFUSED: return TICMP::kDestPortUnreachable;
        case EMSGSIZE: return 11009;
        default: return TICMP::kGeneralFailure;
    }
}

}  // namespace

// With AF_INET every result is a sockaddr_in, so the cast below reads sin_addr directly; only the
// first result is used.
Ipv4Lookup LookupIpv4(const std::string& host, bool wantCanonicalName) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    if (wantCanonicalName) hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    const int rc = getaddrinfo(host.c_str(), nullptr, &hints, &found);
    Ipv4Lookup result;
    if (rc != 0 || found == nullptr) {
        // Address stays all ones on failure, and an empty result list counts as a failure too.
        result.Error = rc == EAI_AGAIN ? kTryAgain : rc == EAI_NONAME ? kHostNotFound : kNoRecovery;
    } else {
        result.Address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
        if (found->ai_canonname != nullptr) result.CanonicalName = found->ai_canonname;
    }
    // Freed only after the canonical name has been copied into the std::string, because
    // ai_canonname points into this list.
    if (found != nullptr) freeaddrinfo(found);
    return result;
}

// Only the four-part dotted form that inet_pton accepts passes; the result is already in network
// order.
std::optional<uint32_t> ParseDottedIpv4(const std::string& text) {
    in_addr parsed{};
    if (inet_pton(AF_INET, text.c_str(), &parsed) != 1) return std::nullopt;
    return parsed.s_addr;
}

std::string DottedIpv4(uint32_t networkOrder) {
    in_addr a{};
    a.s_addr = networkOrder;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

// Tries the datagram ICMP socket first, then a raw one, and raw_ records which one opened, because
// Exchange parses received data differently for each. When both fail, openError_ keeps the errno
// text of the second attempt and every Ping reports it.
TICMP::TICMP() {
    // The datagram kind needs no privilege where net.ipv4.ping_group_range admits the process's group.
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd_ < 0) {
        fd_ = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        raw_ = fd_ >= 0;
    }
    if (fd_ < 0) openError_ = std::string(kNoSocket) + " (" + std::strerror(errno) + ")";
}

TICMP::~TICMP() {
    if (fd_ >= 0) close(fd_);
}

// Setting the same text again keeps the earlier resolution; a different text makes the next Ping
// resolve afresh.
void TICMP::SetAddress(const std::string& address) {
    if (address == address_) return;
    address_ = address;
    resolved_ = false;
}

void TICMP::Display(const std::string& text) {
    if (OnDisplay) OnDisplay(text);
}

bool TICMP::Resolve() {
    if (const auto parsed = ParseDottedIpv4(address_)) {
        ipv4_ = *parsed;
        hostName_ = address_;
    } else {
        const Ipv4Lookup found = LookupIpv4(address_, true);
        if (found.Error != 0) {
            lastStatus_ = found.Error;
            // resolved_ stays false, so the next Ping retries the lookup. Called directly, Resolve
            // leaves the lookup error in LastStatus; through Ping, that error is replaced by
            // kBadDestination.
            ipv4_ = 0xFFFFFFFFu;
            Display(kUnableToResolve + address_);
            return false;
        }
        ipv4_ = found.Address;
        hostName_ = found.CanonicalName.value_or(address_);
    }
    hostIP_ = DottedIpv4(ipv4_);
    resolved_ = true;
    return true;
}

// Reply is cleared before OnEchoRequest fires, and its Status is filled from lastStatus_ just
// before OnEchoReply, so that callback sees the finished record.
int TICMP::Ping() {
    lastStatus_ = kSuccess;
    if (!resolved_) Resolve();
    if (ipv4_ == 0xFFFFFFFFu) {
        lastStatus_ = kBadDestination;
        Display(kInvalidHost);
        return 0;
    }
    reply_ = TIcmpEchoReply{};
    if (OnEchoRequest) OnEchoRequest();
    int replies = 0;
    if (fd_ < 0) {
        lastStatus_ = kGeneralFailure;
        Display(openError_);
    } else {
        replies = Exchange(ipv4_);
    }
    reply_.Status = static_cast<uint32_t>(lastStatus_);
    if (OnEchoReply) OnEchoReply(replies);
    return replies;
}

int TICMP::Exchange(uint32_t destination) {
    // A negative Size gives no data. The data is the echo text padded with spaces, or the text cut
    // short: Size 56 gives a 64-byte packet of 8 header bytes, 45 text bytes and 11 spaces.
    const size_t dataSize = static_cast<size_t>(std::clamp(Size, 0, kMaxData));
    std::vector<uint8_t> packet(kHeader + dataSize, ' ');
    const size_t textLength = std::min(dataSize, std::strlen(kEchoText));
    std::memcpy(packet.data() + kHeader, kEchoText, textLength);
    // The low 16 bits of the process id serve as identifier; sequence_ wraps from 65535 to 0.
    const uint16_t id = static_cast<uint16_t>(getpid());
    const uint16_t seq = ++sequence_;
    packet[0] = kEchoRequest;
    packet[1] = 0;
    // The checksum field must be zero while the checksum is computed.
    packet[2] = packet[3] = 0;
    packet[4] = static_cast<uint8_t>(id >> 8);
    packet[5] = static_cast<uint8_t>(id);
    packet[6] = static_cast<uint8_t>(seq >> 8);
    packet[7] = static_cast<uint8_t>(seq);
    const uint16_t sum = Checksum(packet);  // the datagram kind recomputes it with its own identifier
    packet[2] = static_cast<uint8_t>(sum >> 8);
    packet[3] = static_cast<uint8_t>(sum);

    // TTL and the don't-fragment choice are applied before every send, so changes between pings
    // take effect; TTL is kept within 1..255.
    const int ttl = std::clamp(TTL, 1, 255);
    setsockopt(fd_, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl);
    // Flags bit value 2 selects IP_PMTUDISC_DO, which sets the don't-fragment bit on outgoing
    // packets.
    const int discover = (Flags & 2) != 0 ? IP_PMTUDISC_DO : IP_PMTUDISC_DONT;
    setsockopt(fd_, IPPROTO_IP, IP_MTU_DISCOVER, &discover, sizeof discover);

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = destination;
    // The clock starts before sendto, so both the round-trip time and the deadline include the
    // send.
    const auto start = std::chrono::steady_clock::now();
    if (sendto(fd_, packet.data(), packet.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to), sizeof to) <
        0) {
        lastStatus_ = StatusOfErrno(errno);
        return 0;
    }

    // A negative Timeout counts as 0, so the loop ends at once and the result is kRequestTimedOut.
    const auto deadline = start + std::chrono::milliseconds(std::max(Timeout, 0));
    // Room for the echo packet plus 60 bytes, the largest IPv4 header, plus 576 more; recvfrom
    // cuts any longer datagram to this size.
    std::vector<uint8_t> in(kHeader + dataSize + 60 + 576);
    // Each pass polls only for the time still left, so unrelated packets never extend the wait.
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        pollfd p{fd_, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left));
        // An interrupted poll retries with the time recomputed; a poll error or an expired poll
        // ends the wait as a time-out.
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t n =
            recvfrom(fd_, in.data(), in.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) continue;
            lastStatus_ = StatusOfErrno(errno);
            return 0;
        }
        size_t offset = 0;
        if (raw_) {
            // A raw socket hands over the IP header and every ICMP message of the host.
            if (n < 1) continue;
            // The low nibble of the first byte counts 32-bit words, so 0x45 gives a 20-byte
            // header.
            offset = static_cast<size_t>(in[0] & 0x0F) * 4;
        }
        const size_t length = static_cast<size_t>(n);
        if (length < offset + kHeader) continue;
        const uint8_t* icmp = in.data() + offset;
        if (icmp[0] == kEchoReply) {
            // A datagram socket replaces the identifier, so only the sequence is compared there. A
            // raw socket also sees replies meant for other processes, so the identifier must match
            // too.
            if (Read16(icmp + 6) != seq || (raw_ && Read16(icmp + 4) != id)) continue;
            const auto elapsed = std::chrono::steady_clock::now() - start;
            reply_.Address = from.sin_addr.s_addr;
            reply_.RoundTripTime =
                static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
            // Echo data bytes: the datagram length minus the IP header, if any, minus the 8-byte
            // ICMP header.
            reply_.DataSize = static_cast<uint16_t>(length - offset - kHeader);
            return 1;
        }
        // On a raw socket, any type other than an echo request may be an error message about this
        // request, including copies of outgoing requests.
        if (raw_ && icmp[0] != kEchoRequest) {
            // An error message quotes our request's IP header and the first 8 bytes of its ICMP header.
            const size_t quoted = offset + kHeader;
            if (length < quoted + 1) continue;
            // The quoted IP header has its own length: with 20-byte headers both outside and
            // quoted, the quoted ICMP header starts at byte 48.
            const size_t innerHeader = static_cast<size_t>(in[quoted] & 0x0F) * 4;
            if (length < quoted + innerHeader + kHeader) continue;
            const uint8_t* inner = in.data() + quoted + innerHeader;
            // Only an error about this very request, with matching type, identifier and sequence,
            // ends the wait; any other error message is ignored.
            if (inner[0] != kEchoRequest || Read16(inner + 4) != id || Read16(inner + 6) != seq) continue;
            reply_.Address = from.sin_addr.s_addr;
            lastStatus_ = StatusOfError(icmp[0], icmp[1]);
            return 0;
        }
    }
    lastStatus_ = kRequestTimedOut;
    return 0;
}

// For example, 11010 gives "Request timed out" and 12345 gives "ICMP error #12345".
std::string TICMP::ErrorString(int status) {
    for (const StatusEntry& entry : kStatusTexts)
        if (entry.code == status) return entry.text;
    return kUnknownStatus + std::to_string(status);
}

}  // namespace vftp
