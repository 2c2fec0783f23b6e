// Error numbers and texts, the send chunk, and host/port/protocol resolution.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include "net/socket_buffer.h"
#include "net/socket_errors.h"
#include "net/socket_resolve.h"
#include "net/wsocket.h"

namespace vftp {
namespace {

// Several errno values share one Winsock number: EAGAIN with EWOULDBLOCK, EPIPE with ECONNRESET,
// ENOTSOCK with EBADF, ENFILE with EMFILE and ENOMEM with ENOBUFS; 0 stays 0.
TEST(SocketErrors, ErrnoMapsOntoWinsockNumbers) {
    struct Case {
        int err;
        int winsock;
    } cases[] = {
        {0, 0},
        {EWOULDBLOCK, 10035},
        {EAGAIN, 10035},
        {EINPROGRESS, 10036},
        {ECONNRESET, 10054},
        {EPIPE, 10054},
        {ENOTCONN, 10057},
        {ECONNREFUSED, 10061},
        {EADDRINUSE, 10048},
        {EADDRNOTAVAIL, 10049},
        {ECONNABORTED, 10053},
        {ETIMEDOUT, 10060},
        {EHOSTUNREACH, 10065},
        {ENETUNREACH, 10051},
        {EBADF, 10038},
        {ENOTSOCK, 10038},
        {EINVAL, 10022},
        {EMFILE, 10024},
        {ENFILE, 10024},
        {EACCES, 10013},
        {ENOBUFS, 10055},
        {ENOMEM, 10055},
        {EINTR, 10004},
    };
    for (const Case& c : cases) EXPECT_EQ(WinsockErrorFromErrno(c.err), c.winsock) << std::strerror(c.err);
}

// WSocketErrorDesc takes Winsock numbers only; an unlisted number in the range, a negative number
// or a raw errno value such as EPIPE all give "Not a WinSock error".
TEST(SocketErrors, DescriptionTableAndShortForm) {
    struct Case {
        int code;
        const char* text;
    } cases[] = {
        {0, "No Error"},
        {10004, "Interrupted system call"},
        {10009, "Bad file number"},
        {10022, "Invalid argument"},
        {10035, "Operation would block"},
        {10047, "Address family not supported by protocol family"},
        {10048, "Address already in use"},
        {10053, "Connection aborted"},
        {10054, "Connection reset by peer"},
        {10057, "Socket is not connected"},
        {10059, "Too many references: can't splice"},
        {10061, "Connection refused"},
        {10071, "Too many levels of remote in path"},
        {10091, "Network sub-system is unusable"},
        {10093, "WinSock not initialized"},
        {11001, "Host not found"},
        {11004, "No Data"},
        {10072, "Not a WinSock error"},
        {-1, "Not a WinSock error"},
        {EPIPE, "Not a WinSock error"},
    };
    for (const Case& c : cases) EXPECT_EQ(WSocketErrorDesc(c.code), c.text) << c.code;
    // The short form is the description followed by the number as " (#n)".
    EXPECT_EQ(WSocketErrorShort(10054), "Connection reset by peer (#10054)");
    EXPECT_EQ(WSocketErrorShort(0), "No Error (#0)");
}

// Any capacity of zero or less falls back to 1514.
TEST(TBufferTest, CapacityDefaultsTo1514ForZeroOrLess) {
    EXPECT_EQ(TBuffer(0).Capacity(), 1514);
    EXPECT_EQ(TBuffer(-5).Capacity(), 1514);
    EXPECT_EQ(TBuffer(1460).Capacity(), 1460);
}

// TBuffer is one fixed chunk with a read position and a write position. Write copies only what
// fits between the write position and the capacity and returns that count: 8 bytes, then 2 of 6,
// then 0.
TEST(TBufferTest, WriteTakesWhatFitsAndRemoveEmptiesBackToStart) {
    TBuffer b(10);
    EXPECT_EQ(b.Write("abcdefgh", 8), 8);
    EXPECT_EQ(b.Write("ijklmn", 6), 2);  // only two bytes fit
    EXPECT_EQ(b.Write("z", 1), 0);       // full
    int32_t count = 0;
    // Peek returns the unread bytes and sets count to the write position minus the read position.
    const uint8_t* p = b.Peek(count);
    ASSERT_EQ(count, 10);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), 10), "abcdefghij");

    EXPECT_EQ(b.Remove(4), 4);
    p = b.Peek(count);
    EXPECT_EQ(count, 6);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), 6), "efghij");
    EXPECT_EQ(b.Write("z", 1), 0);  // the space at the front is not reused before the chunk empties

    // Once every unread byte is removed, both positions go back to 0, and only then can the front
    // space be written again.
    EXPECT_EQ(b.Remove(100), 6);  // at most the unread part
    EXPECT_EQ(b.ReadCount(), 0);
    EXPECT_EQ(b.WriteCount(), 0);
    b.Peek(count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(b.Remove(1), 0);
    EXPECT_EQ(b.Write("0123456789", 10), 10);  // refilled from its start
}

// A zero or negative length or null data makes Write and Remove return 0 and leave both positions
// as they were.
TEST(TBufferTest, NonPositiveLengthsAndNullDataChangeNothing) {
    TBuffer b(4);
    EXPECT_EQ(b.Write("ab", 0), 0);
    EXPECT_EQ(b.Write("ab", -1), 0);
    EXPECT_EQ(b.Write(nullptr, 2), 0);
    EXPECT_EQ(b.Write("ab", 2), 2);
    EXPECT_EQ(b.Remove(0), 0);
    EXPECT_EQ(b.Remove(-3), 0);
    EXPECT_EQ(b.ReadCount(), 0);
    EXPECT_EQ(b.WriteCount(), 2);
}

// WSocketResolveHost returns the address in network order, hence ntohl. Blanks around the text are
// ignored, and each part is read as decimal, so "001.010" gives 1 and 10.
TEST(Resolve, DottedAddressesAreConvertedDirectly) {
    struct Case {
        const char* text;
        uint32_t hostOrder;
    } cases[] = {
        {"127.0.0.1", 0x7F000001u},       {"0.0.0.0", 0u},
        {"  10.1.2.3  ", 0x0A010203u},    {"255.255.255.255", 0xFFFFFFFFu},
        {"192.168.001.010", 0xC0A8010Au},
    };
    for (const Case& c : cases) EXPECT_EQ(ntohl(WSocketResolveHost(c.text)), c.hostOrder) << c.text;
}

// The dotted form needs exactly four non-empty parts of digits, each at most 255, with blanks
// allowed only around the whole text.
TEST(Resolve, DottedFormRecognition) {
    EXPECT_TRUE(WSocketIsDottedIp("1.2.3.4"));
    EXPECT_TRUE(WSocketIsDottedIp(" 1.2.3.4 "));
    for (const char* text :
         {"", ".1.2.3", "1.2.3", "1.2.3.4.5", "1.2.3.256", "1..2.3", "1.2.3.4x", "a.b.c.d", "1.2.3."})
        EXPECT_FALSE(WSocketIsDottedIp(text)) << text;
}

TEST(Resolve, LocalhostByName) { EXPECT_EQ(ntohl(WSocketResolveHost("localhost")), 0x7F000001u); }

// Each failure throws ESocketException with a text naming the resolver. An empty host name or one
// of 257 characters is refused before any lookup, as are a 32-character port or protocol text. An
// unknown name ends with the description of 11004, "No Data".
TEST(Resolve, ErrorMessages) {
    struct Case {
        std::function<void()> call;
        std::string text;
    } cases[] = {
        {[] { WSocketResolveHost(""); }, "Winsock Resolve Host: '' Invalid Hostname."},
        {[] { WSocketResolveHost(std::string(257, 'a')); },
         "Winsock Resolve Host: '" + std::string(257, 'a') + "' Invalid Hostname."},
        {[] { WSocketResolveHost(" 255.255.255.255"); },
         "Winsock Resolve Host: ' 255.255.255.255' Invalid IP address."},
        {[] { WSocketResolvePort("", "tcp"); }, "Winsock Resolve Port: Invalid Port."},
        {[] { WSocketResolvePort(std::string(32, '1'), "tcp"); }, "Winsock Resolve Port: Invalid Port."},
        {[] { WSocketResolvePort("21", ""); }, "Winsock Resolve Port: Invalid Proto."},
        {[] { WSocketResolvePort("no-such-service", "tcp"); },
         "Winsock Resolve Port: Cannot convert port 'no-such-service' - No Data"},
        {[] { WSocketResolveProto(""); }, "Winsock Resolve Proto: Invalid Protocol."},
        {[] { WSocketResolveProto(std::string(32, 'x')); }, "Winsock Resolve Proto: Invalid Protocol."},
        {[] { WSocketResolveProto("nosuchproto"); },
         "Winsock Resolve Proto: Cannot convert protocol 'nosuchproto' - No Data"},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << "no exception, expected: " << c.text;
        } catch (const ESocketException& e) {
            EXPECT_EQ(std::string(e.what()), c.text);
        }
    }
}

// A numeric port is read up to its first non-digit; a name is looked up as a TCP service. Protocol
// names are matched without regard to case after trimming, and numeric text is taken as the
// protocol number.
TEST(Resolve, PortsAndProtocols) {
    EXPECT_EQ(WSocketResolvePort("21", "tcp"), 21);
    EXPECT_EQ(WSocketResolvePort("8080abc", "tcp"), 8080);  // digits up to the first non-digit
    EXPECT_EQ(WSocketResolvePort("ftp", "tcp"), 21);
    EXPECT_EQ(WSocketResolvePort("ftp-data", "tcp"), 20);
    EXPECT_EQ(WSocketResolveProto("tcp"), 6);
    EXPECT_EQ(WSocketResolveProto(" TCP "), 6);
    EXPECT_EQ(WSocketResolveProto("udp"), 17);
    EXPECT_EQ(WSocketResolveProto("raw"), 255);
    EXPECT_EQ(WSocketResolveProto("6"), 6);
}

// LocalAddressList returns a reference to one shared list, which holds IPv4 addresses in dotted
// form only.
TEST(LocalAddresses, ListHoldsLoopbackInDottedForm) {
    const auto& list = TCustomWSocket::LocalAddressList();
    EXPECT_NE(std::find(list.begin(), list.end(), "127.0.0.1"), list.end());
    for (const std::string& a : list) EXPECT_TRUE(WSocketIsDottedIp(a)) << a;
    EXPECT_EQ(&list, &TCustomWSocket::LocalAddressList());  // the same list object on every call
}

}  // namespace
}  // namespace vftp
