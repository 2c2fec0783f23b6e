/*
 * Turns host, port and protocol texts into numbers for the socket layer. Dotted IPv4 text is
 * parsed locally, and other host names go to getaddrinfo limited to IPv4 stream results. A port or
 * protocol starting with a digit is read as a number; otherwise it is looked up with the reentrant
 * netdb calls, with small built-in fallbacks. Every failure throws ESocketException, and
 * getaddrinfo codes are translated into Winsock numbers for the message. The file also lists the
 * addresses of local IPv4 interfaces that are up.
 */
#include "net/socket_resolve.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cctype>
#include <cstring>
#include <string_view>

#include "net/socket_errors.h"
#include "net/wsocket.h"

namespace vftp {

namespace {

// A host must be 1 to 256 characters long. Port and protocol texts must be 1 to 31 characters
// long.
constexpr size_t kMaxHostLength = 256;
constexpr size_t kMaxNameLength = 32;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Services the server itself needs, for hosts without a services database.
struct KnownService {
    const char* name;
    uint16_t port;
};
// Consulted only after getservbyname_r finds nothing, and compared against the lower-cased name.
constexpr KnownService kKnownServices[] = {{"ftp-data", 20}, {"ftp", 21}};

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string TrimBlanksAndControls(const std::string& text) {
    size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
    return text.substr(b, e - b);
}

// Any code not listed here, including EAI_NONAME and rc 0, is reported as host not found.
// EAI_NODATA is guarded because not every platform defines it.
int ErrorFromGai(int rc) {
    switch (rc) {
        case EAI_AGAIN: return WSATRY_AGAIN;
        case EAI_FAIL: return WSANO_RECOVERY;
#ifdef EAI_NODATA
        case EAI_NODATA: return WSANO_DATA;
#endif
        case EAI_MEMORY: return WSAENOBUFS;
        default: return WSAHOST_NOT_FOUND;
    }
}

// Reads the digits at the front as a decimal number, truncated to 16 bits as the port field is.
uint32_t LeadingNumber(const std::string& text, uint32_t modulo) {
    // Stops at the first non-digit, so "21abc" gives 21. The modulo is applied at each step, which
    // keeps long digit runs from overflowing. Example: "70000" with modulo 65536 gives 4464.
    uint64_t value = 0;
    for (char c : text) {
        if (!IsDigit(c)) break;
        value = (value * 10 + static_cast<uint64_t>(c - '0')) % modulo;
    }
    return static_cast<uint32_t>(value);
}

}  // namespace

bool WSocketIsDottedIp(const std::string& text) {
    size_t i = 0, n = text.size();
    while (i < n && text[i] == ' ') ++i;
    for (int group = 0; group < 4; ++group) {
        if (group > 0) {
            if (i >= n || text[i] != '.') return false;
            ++i;
        }
        if (i >= n || !IsDigit(text[i])) return false;
        unsigned value = 0;
        while (i < n && IsDigit(text[i])) {
            value = value * 10 + static_cast<unsigned>(text[i] - '0');
            // Rejecting as soon as a group passes 255 also stops the value from overflowing on
            // long digit runs.
            if (value > 255) return false;
            ++i;
        }
    }
    while (i < n && text[i] == ' ') ++i;
    return i == n;
}

uint32_t WSocketResolveHost(const std::string& host) {
    if (host.empty() || host.size() > kMaxHostLength)
        throw ESocketException("Winsock Resolve Host: '" + host + "' Invalid Hostname.");
    if (WSocketIsDottedIp(host)) {
        // The text has already passed WSocketIsDottedIp, so this pass does no validation. Each of
        // the four rounds skips an optional point and then accumulates digits.
        uint32_t parts[4] = {0, 0, 0, 0};
        size_t i = 0;
        while (host[i] == ' ') ++i;
        for (uint32_t& part : parts) {
            if (i < host.size() && host[i] == '.') ++i;
            while (i < host.size() && IsDigit(host[i])) part = part * 10 + static_cast<uint32_t>(host[i++] - '0');
        }
        uint32_t hostOrder = (parts[0] << 24) | (parts[1] << 16) | (parts[2] << 8) | parts[3];
        // All ones can only come from four groups of 255. Because blanks or leading zeros make the
        // text differ from the literal, forms such as "0255.255.255.255" are rejected here.
        if (hostOrder == 0xFFFFFFFFu && host != "255.255.255.255")
            throw ESocketException("Winsock Resolve Host: '" + host + "' Invalid IP address.");
        return htonl(hostOrder);
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    // The hints restrict results to IPv4 stream entries, and only the first result's address is
    // used.
    int rc = getaddrinfo(host.c_str(), nullptr, &hints, &result);
    // A zero rc with no result is also treated as a failure, and ErrorFromGai maps it to host not
    // found.
    if (rc != 0 || result == nullptr) {
        int code = ErrorFromGai(rc);
        throw ESocketException("Winsock Resolve Host: Cannot convert host address '" + host + "' - " +
                               WSocketErrorDesc(code));
    }
    sockaddr_in sin{};
    std::memcpy(&sin, result->ai_addr, sizeof sin);
    freeaddrinfo(result);
    // s_addr is already in network order, the same as the dotted branch returns.
    return sin.sin_addr.s_addr;
}

uint16_t WSocketResolvePort(const std::string& port, const std::string& proto) {
    if (port.empty() || port.size() >= kMaxNameLength) throw ESocketException("Winsock Resolve Port: Invalid Port.");
    if (proto.empty() || proto.size() >= kMaxNameLength) throw ESocketException("Winsock Resolve Port: Invalid Proto.");
    // A leading digit means numeric, so "8080x" gives 8080. Values above 65535 wrap around modulo
    // 65536.
    if (IsDigit(port[0])) return static_cast<uint16_t>(LeadingNumber(port, 65536));
    servent entry{};
    servent* found = nullptr;
    char buffer[1024];
    if (getservbyname_r(port.c_str(), proto.c_str(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr)
        return ntohs(static_cast<uint16_t>(found->s_port));
    // Lower-cased so that "FTP" still finds 21.
    std::string name = Lower(port);
    for (const KnownService& s : kKnownServices)
        if (name == s.name) return s.port;
    throw ESocketException("Winsock Resolve Port: Cannot convert port '" + port + "' - " +
                           WSocketErrorDesc(WSANO_DATA));
}

int WSocketResolveProto(const std::string& proto) {
    if (proto.empty() || proto.size() >= kMaxNameLength)
        throw ESocketException("Winsock Resolve Proto: Invalid Protocol.");
    // The digit test looks at the untrimmed first character, so text with a leading blank goes
    // down the name path instead.
    if (IsDigit(proto[0])) return static_cast<int>(LeadingNumber(proto, 1u << 16));
    // Trimmed and lower-cased before comparing, so " TCP " gives IPPROTO_TCP without a lookup.
    std::string name = Lower(TrimBlanksAndControls(proto));
    if (name == "tcp") return IPPROTO_TCP;
    if (name == "udp") return IPPROTO_UDP;
    if (name == "raw") return IPPROTO_RAW;
    protoent entry{};
    protoent* found = nullptr;
    char buffer[1024];
    if (getprotobyname_r(name.c_str(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr)
        return found->p_proto;
    throw ESocketException("Winsock Resolve Proto: Cannot convert protocol '" + proto + "' - " +
                           WSocketErrorDesc(WSANO_DATA));
}

// Every call clears and refills the same static vector, so a reference returned earlier shows the
// newest contents. Only interfaces with an IPv4 address and IFF_UP set are listed. A getifaddrs
// failure throws.
const std::vector<std::string>& TCustomWSocket::LocalAddressList() {
    static std::vector<std::string> list;
    list.clear();
    ifaddrs* addrs = nullptr;
    if (getifaddrs(&addrs) != 0) throw ESocketException("Winsock Get Host Name failed");
    for (ifaddrs* a = addrs; a != nullptr; a = a->ifa_next) {
        if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET) continue;
        if ((a->ifa_flags & IFF_UP) == 0) continue;
        sockaddr_in sin{};
        std::memcpy(&sin, a->ifa_addr, sizeof sin);
        char text[INET_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET, &sin.sin_addr, text, sizeof text) != nullptr) list.emplace_back(text);
    }
    freeifaddrs(addrs);
    return list;
}

}  // namespace vftp
