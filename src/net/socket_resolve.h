// Synchronous conversion of host, port and protocol texts into numbers, as Listen and Connect need them.
// Each raises ESocketException with the text the socket layer reports.
#pragma once

#include <cstdint>
#include <string>

namespace vftp {

// IPv4 address in network order: the dotted form directly, any other text by a name lookup.
uint32_t WSocketResolveHost(const std::string& host);
// Port in host order: a leading digit gives the decimal number, anything else is a service name of proto.
uint16_t WSocketResolvePort(const std::string& port, const std::string& proto);
// Protocol number: a leading digit gives the decimal number; "tcp" 6, "udp" 17, "raw" 255, else a lookup.
int WSocketResolveProto(const std::string& proto);
// Optional blanks, four decimal groups of at most 255 separated by points, optional blanks.
bool WSocketIsDottedIp(const std::string& text);

}  // namespace vftp
