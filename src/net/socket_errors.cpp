/*
 * Translates host errno values into Windows Sockets numbers by a linear table scan and gives each
 * number a text description. It also keeps a per-thread last-error value. Socket calls set this
 * value after a failure, and the error paths read it back to build their messages.
 */
#include "net/socket_errors.h"

#include <cerrno>
#include <utility>

namespace vftp {

namespace {

// Kept per thread, so a failure on one thread never overwrites the code another thread is about to
// read.
thread_local int g_lastError = 0;

// The scan stops at the first match. Several errno values collapse onto one Winsock number, for
// example EPERM onto WSAEACCES and ENOMEM onto WSAENOBUFS. Where EWOULDBLOCK and EAGAIN are the
// same value, the duplicate is harmless because both map to the same number. Codes without a named
// constant in the header are written as bare numbers that also appear in kDescriptions.
constexpr std::pair<int, int> kErrnoMap[] = {
    {EINTR, WSAEINTR},
    // Every handle here is a socket, so a bad descriptor reads as the socket error the callers test for.
    {EBADF, WSAENOTSOCK},
    {EACCES, WSAEACCES},
    {EPERM, WSAEACCES},
    {EFAULT, WSAEFAULT},
    {EINVAL, WSAEINVAL},
    {EMFILE, WSAEMFILE},
    {ENFILE, WSAEMFILE},
    {EWOULDBLOCK, WSAEWOULDBLOCK},
    {EAGAIN, WSAEWOULDBLOCK},
    {EINPROGRESS, WSAEINPROGRESS},
    {EALREADY, WSAEALREADY},
    {ENOTSOCK, WSAENOTSOCK},
    {EDESTADDRREQ, 10039},
    {EMSGSIZE, 10040},
    {EPROTOTYPE, 10041},
    {ENOPROTOOPT, 10042},
    {EPROTONOSUPPORT, 10043},
    {ESOCKTNOSUPPORT, 10044},
    {EOPNOTSUPP, 10045},
    {EPFNOSUPPORT, 10046},
    {EAFNOSUPPORT, 10047},
    {EADDRINUSE, WSAEADDRINUSE},
    {EADDRNOTAVAIL, WSAEADDRNOTAVAIL},
    {ENETDOWN, WSAENETDOWN},
    {ENETUNREACH, WSAENETUNREACH},
    {ENETRESET, 10052},
    {ECONNABORTED, WSAECONNABORTED},
    {ECONNRESET, WSAECONNRESET},
    // Writing to a connection the peer has reset.
    {EPIPE, WSAECONNRESET},
    {ENOBUFS, WSAENOBUFS},
    {ENOMEM, WSAENOBUFS},
    {EISCONN, WSAEISCONN},
    {ENOTCONN, WSAENOTCONN},
    {ESHUTDOWN, WSAESHUTDOWN},
    {ETOOMANYREFS, 10059},
    {ETIMEDOUT, WSAETIMEDOUT},
    {ECONNREFUSED, WSAECONNREFUSED},
    {ELOOP, 10062},
    {ENAMETOOLONG, 10063},
    {EHOSTDOWN, 10064},
    {EHOSTUNREACH, WSAEHOSTUNREACH},
    {ENOTEMPTY, 10066},
    {EUSERS, 10068},
    {EDQUOT, 10069},
    {ESTALE, 10070},
    {EREMOTE, 10071},
};

struct ErrorText {
    int code;
    const char* text;
};

// Matched by exact code. Code 0 gives "No Error", and any code not listed falls through to the
// fallback text in WSocketErrorDesc.
constexpr ErrorText kDescriptions[] = {
    {0, "No Error"},
    {10004, "Interrupted system call"},
    {10009, "Bad file number"},
    {10013, "Permission denied"},
    {10014, "Bad address"},
    {10022, "Invalid argument"},
    {10024, "Too many open files"},
    {10035, "Operation would block"},
    {10036, "Operation now in progress"},
    {10037, "Operation already in progress"},
    {10038, "Socket operation on non-socket"},
    {10039, "Destination address required"},
    {10040, "Message too long"},
    {10041, "Protocol wrong type for socket"},
    {10042, "Protocol not available"},
    {10043, "Protocol not supported"},
    {10044, "Socket type not supported"},
    {10045, "Operation not supported on socket"},
    {10046, "Protocol family not supported"},
    {10047, "Address family not supported by protocol family"},
    {10048, "Address already in use"},
    {10049, "Address not available"},
    {10050, "Network is down"},
    {10051, "Network is unreachable"},
    {10052, "Network dropped connection on reset"},
    {10053, "Connection aborted"},
    {10054, "Connection reset by peer"},
    {10055, "No buffer space available"},
    {10056, "Socket is already connected"},
    {10057, "Socket is not connected"},
    {10058, "Can't send after socket shutdown"},
    {10059, "Too many references: can't splice"},
    {10060, "Connection timed out"},
    {10061, "Connection refused"},
    {10062, "Too many levels of symbolic links"},
    {10063, "File name too long"},
    {10064, "Host is down"},
    {10065, "No route to host"},
    {10066, "Directory not empty"},
    {10067, "Too many processes"},
    {10068, "Too many users"},
    {10069, "Disc quota exceeded"},
    {10070, "Stale NFS file handle"},
    {10071, "Too many levels of remote in path"},
    {10091, "Network sub-system is unusable"},
    {10092, "WinSock DLL cannot support this application"},
    {10093, "WinSock not initialized"},
    {11001, "Host not found"},
    {11002, "Non-authoritative host not found"},
    {11003, "Non-recoverable error"},
    {11004, "No Data"},
};

}  // namespace

// Examples: 0 gives 0 and ECONNRESET gives 10054. An errno with no entry is returned unchanged, so
// WSocketErrorDesc reports it as "Not a WinSock error" unless its value happens to equal a listed
// code.
int WinsockErrorFromErrno(int err) {
    if (err == 0) return 0;
    for (const auto& [native, winsock] : kErrnoMap)
        if (native == err) return winsock;
    return err;
}

std::string WSocketErrorDesc(int code) {
    for (const ErrorText& e : kDescriptions)
        if (e.code == code) return e.text;
    return "Not a WinSock error";
}

// Example: 10061 gives "Connection refused (#10061)".
std::string WSocketErrorShort(int code) { return WSocketErrorDesc(code) + " (#" + std::to_string(code) + ")"; }

int WSAGetLastError() { return g_lastError; }
void WSASetLastError(int code) { g_lastError = code; }
// Converts before storing, so WSAGetLastError returns a Winsock number whichever setter was used.
void WSASetLastErrorFromErrno(int err) { g_lastError = WinsockErrorFromErrno(err); }

}  // namespace vftp
