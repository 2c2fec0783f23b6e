// The parameter of MDTM and MFMT: "[time [zone]] [blanks] name". Exactly 14 leading digits are a time
// YYYYMMDDHHMMSS, any other count means the whole parameter is a name. MFMT takes the time as UTC and
// skips a zone; MDTM takes it as UTC shifted by the zone's minutes when a zone follows, else as local time.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/date_time.h"

namespace vftp {

inline constexpr std::size_t kMdtmMaxNameLength = 999;

struct MdtmParameter {
    enum class TimeKind { None, Valid, Invalid };
    TimeKind Kind = TimeKind::None;
    TDateTime Time = 0;    // the time to set (Valid only), zone minutes already added
    bool Utc = false;      // Time is UTC; otherwise local time
    std::string FileName;  // at most kMdtmMaxNameLength characters
};

MdtmParameter ParseMdtmParameter(std::string_view params, bool mfmt);

// The file's last modification time in UTC as "YYYYMMDDHHNNSS.000" (whole seconds); empty when it cannot
// be read.
std::string FileUtcTimeStamp(const std::string& localPath);

}  // namespace vftp
