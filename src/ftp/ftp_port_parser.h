// The parameter reader of PORT: six decimal numbers separated by commas (h1,h2,h3,h4,p1,p2). Pure text
// work; whether the address may be used is the PORT handler's decision.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vftp {

struct PortCommandTarget {
    std::string Address;  // dotted, "h1.h2.h3.h4"
    int Port = 0;         // p1 * 256 + p2
};

// Blanks and tabs may surround each number; missing trailing numbers count as 0 and anything after the
// comma that follows the sixth number is ignored. nullopt for any other character where a comma belongs,
// and for a number above 255 (no address or port byte can hold it).
std::optional<PortCommandTarget> ParsePortCommand(std::string_view params);

}  // namespace vftp
