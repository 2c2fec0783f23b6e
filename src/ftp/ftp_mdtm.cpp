/*
 * Splits an MDTM or MFMT parameter into an optional time, the kind of that time and a file name.
 * It also formats a file's modification time in UTC for the MDTM reply, and returns an empty
 * string when either lookup step fails.
 */
#include "ftp/ftp_mdtm.h"

#include "ftp/ftp_text.h"
#include "ftp/ftp_time.h"
#include "platform/drive_table.h"
#include "platform/file_search.h"

namespace vftp {

namespace {

constexpr std::size_t kTimeDigits = 14;
// Below this a parsed time is a failure (0, -1) or lies before 9 January 1900.
constexpr TDateTime kSmallestTime = 10.0;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

MdtmParameter ParseMdtmParameter(std::string_view params, bool mfmt) {
    MdtmParameter result;
    std::size_t digits = 0;
    while (digits < params.size() && IsDigit(params[digits])) ++digits;

    std::size_t pos = 0;
    // Because the zone run also takes digits, a zone must start with '+' or '-'. Digits right
    // after the time lengthen the first run past 14, and the whole parameter then becomes a name.
    if (digits == kTimeDigits) {
        const TDateTime time = ParseTimeStamp(params.substr(0, kTimeDigits));
        pos = kTimeDigits;
        std::size_t zoneEnd = pos;
        while (zoneEnd < params.size() &&
               (IsDigit(params[zoneEnd]) || params[zoneEnd] == '+' || params[zoneEnd] == '-'))
            ++zoneEnd;
        const std::string_view zone = params.substr(pos, zoneEnd - pos);
        pos = zoneEnd;
        // An invalid time still consumes its digits and zone, so the name is the text after them.
        if (time < kSmallestTime) {
            result.Kind = MdtmParameter::TimeKind::Invalid;
        } else {
            result.Kind = MdtmParameter::TimeKind::Valid;
            result.Time = time;
            if (mfmt) {
                result.Utc = true;
            } else if (!zone.empty()) {
                result.Utc = true;
                // Minutes become days: a zone of 60 adds 60/1440 ≈ 0.0417 day, which is one hour.
                result.Time += ParseNumber(zone.substr(0, 4)) / 1440.0;
            }
        }
    }
    while (pos < params.size() && params[pos] == ' ') ++pos;
    // substr clamps the count, so a longer name is cut to kMdtmMaxNameLength characters and an
    // empty rest gives an empty name.
    result.FileName = std::string(params.substr(pos, kMdtmMaxNameLength));
    return result;
}

std::string FileUtcTimeStamp(const std::string& localPath) {
    const auto host = LocalToHost(localPath);
    if (!host) return {};
    const auto entry = DescribeHostPath(*host, ".");
    if (!entry) return {};
    // Whole seconds: the facts of MLSD carry no fraction either, and times are set at two-second steps.
    return FormatTimeStamp(UtcDateTimeFromTimeT(entry->ModifyTimeUnix.tv_sec));
}

}  // namespace vftp
