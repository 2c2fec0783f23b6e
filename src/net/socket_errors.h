// Socket error numbers as the rest of the program speaks them (Windows Sockets numbers), the mapping from
// the host's errno values, the description table and the exception the socket layer raises.
#pragma once

#include <stdexcept>
#include <string>

namespace vftp {

constexpr int WSAEINTR = 10004;
constexpr int WSAEBADF = 10009;
constexpr int WSAEACCES = 10013;
constexpr int WSAEFAULT = 10014;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEMFILE = 10024;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAEINPROGRESS = 10036;
constexpr int WSAEALREADY = 10037;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAEADDRINUSE = 10048;
constexpr int WSAEADDRNOTAVAIL = 10049;
constexpr int WSAENETDOWN = 10050;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAECONNABORTED = 10053;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOBUFS = 10055;
constexpr int WSAEISCONN = 10056;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAESHUTDOWN = 10058;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSANOTINITIALISED = 10093;
constexpr int WSAHOST_NOT_FOUND = 11001;
constexpr int WSATRY_AGAIN = 11002;
constexpr int WSANO_RECOVERY = 11003;
constexpr int WSANO_DATA = 11004;

// Maps a host errno value onto its Windows Sockets number (unknown values map to themselves).
int WinsockErrorFromErrno(int err);
// The description table; any other code gives "Not a WinSock error".
std::string WSocketErrorDesc(int code);
// The short form used after prefixes such as "Session Available Error - ": description + " (#" + code + ")".
std::string WSocketErrorShort(int code);

// The calling thread's last socket error, as the failing operation left it (Windows Sockets number).
int WSAGetLastError();
void WSASetLastError(int code);
void WSASetLastErrorFromErrno(int err);

class ESocketException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace vftp
