// TICMP: one ICMP echo request at a time to an IPv4 host, waiting up to the time-out for the answer. Uses an
// unprivileged ICMP datagram socket where the kernel allows it, else a raw socket; when neither opens, every
// ping fails with a clear text instead of the program failing to start. Owns its socket.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace vftp {

// IPv4 host-name lookup shared by TICMP::Resolve and TPing's lookup thread.
struct Ipv4Lookup {
    uint16_t Error = 0;                        // 11001 host not found, 11002 try again, 11003 no recovery
    uint32_t Address = 0xFFFFFFFFu;            // first address, network order
    std::optional<std::string> CanonicalName;  // when asked for and the resolver gave one
};
// Blocking lookup by name.
Ipv4Lookup LookupIpv4(const std::string& host, bool wantCanonicalName);
// A dotted address in network order; nullopt for anything else.
std::optional<uint32_t> ParseDottedIpv4(const std::string& text);
std::string DottedIpv4(uint32_t networkOrder);

// The first fields of the last reply record.
struct TIcmpEchoReply {
    uint32_t Address = 0;        // responder, network order
    uint32_t Status = 0;         // status code of the reply
    uint32_t RoundTripTime = 0;  // milliseconds
    uint16_t DataSize = 0;       // echo data bytes received
};

class TICMP {
public:
    // Status codes of the echo service.
    static constexpr int kSuccess = 0;
    static constexpr int kDestNetUnreachable = 11002;
    static constexpr int kDestHostUnreachable = 11003;
    static constexpr int kDestProtUnreachable = 11004;
    static constexpr int kDestPortUnreachable = 11005;
    static constexpr int kRequestTimedOut = 11010;
    static constexpr int kTtlExpiredTransit = 11013;
    static constexpr int kTtlExpiredReassembly = 11014;
    static constexpr int kParamProblem = 11015;
    static constexpr int kSourceQuench = 11016;
    static constexpr int kBadDestination = 11018;
    static constexpr int kGeneralFailure = 11050;

    TICMP();
    ~TICMP();
    TICMP(const TICMP&) = delete;
    TICMP& operator=(const TICMP&) = delete;

    // Empty when a socket is open; otherwise why none could be opened.
    const std::string& OpenError() const { return openError_; }

    void SetAddress(const std::string& address);
    const std::string& Address() const { return address_; }
    // Dotted address or a blocking host-name lookup; false (and a message through OnDisplay) when it fails.
    bool Resolve();
    // One echo request; returns the number of replies (0 or 1).
    int Ping();

    static std::string ErrorString(int status);
    std::string StatusText() const { return ErrorString(lastStatus_); }

    const std::string& HostName() const { return hostName_; }  // resolved name
    const std::string& HostIP() const { return hostIP_; }      // resolved address, dotted
    const TIcmpEchoReply& Reply() const { return reply_; }
    int LastStatus() const { return lastStatus_; }

    int Size = 56;
    int Timeout = 4000;
    int TTL = 64;
    int Flags = 0;  // 2 = don't fragment

    std::function<void(const std::string&)> OnDisplay;
    std::function<void()> OnEchoRequest;
    std::function<void(int replies)> OnEchoReply;

private:
    void Display(const std::string& text);
    int Exchange(uint32_t destination);

    int fd_ = -1;
    bool raw_ = false;
    std::string openError_;
    std::string address_;
    std::string hostName_;
    std::string hostIP_;
    uint32_t ipv4_ = 0xFFFFFFFFu;  // network order; all ones when unresolvable
    bool resolved_ = false;
    int lastStatus_ = 0;
    uint16_t sequence_ = 0;
    TIcmpEchoReply reply_;
};

}  // namespace vftp
