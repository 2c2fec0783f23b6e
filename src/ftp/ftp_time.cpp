/*
 * Converts between TDateTime values and the fixed-position MDTM/MFMT time text. Fields are cut out
 * by character position and read with ParseNumber, and the date and the time of day are checked
 * separately by TryEncodeDate and TryEncodeTime before they are added.
 */
#include "ftp/ftp_time.h"

#include "ftp/ftp_text.h"

namespace vftp {

namespace {

// Characters `first` to `first + count - 1` (counted from 1) read by the
// number parser; missing characters are simply not there.
int NumberAt(std::string_view text, std::size_t first, std::size_t count) {
    // A field that starts past the end of the text reads as 0.
    if (first - 1 >= text.size()) {
        return 0;
    }
    // substr clamps the count, so a field cut short by the text's end is parsed from the
    // characters that are there.
    return ParseNumber(text.substr(first - 1, count));
}

}  // namespace

std::string ZeroPadded(std::uint16_t value, int width) {
    std::string digits = std::to_string(value);
    // A zero or negative width, or a number already wide enough, leaves the digits unchanged: (7,
    // 3) gives "007", (1234, 2) gives "1234".
    if (width > 0 && digits.size() < static_cast<std::size_t>(width)) {
        digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    }
    return digits;
}

std::string FormatTimeStamp(TDateTime value) {
    const DateTimeParts p = DecodeDateTime(value);
    auto pad = [](int field, int width) { return ZeroPadded(static_cast<std::uint16_t>(field), width); };
    return pad(p.year, 4) + pad(p.month, 2) + pad(p.day, 2) + pad(p.hour, 2) + pad(p.minute, 2) + pad(p.second, 2) +
           "." + pad(p.msec, 3);
}

TDateTime ParseTimeStamp(std::string_view text) {
    if (text.size() < 14) {
        return 0;
    }
    const int year = NumberAt(text, 1, 4);
    const int month = NumberAt(text, 5, 2);
    // These range checks return 0 before TryEncodeDate runs; a day of 31 in a 30-day month passes
    // them and gets -1 from TryEncodeDate instead.
    if (month == 0 || month > 12) {
        return 0;
    }
    const int day = NumberAt(text, 7, 2);
    if (day == 0 || day > 31) {
        return 0;
    }
    TDateTime date = 0;
    if (!TryEncodeDate(year, month, day, date)) {
        return -1;
    }
    const int hour = NumberAt(text, 9, 2);
    const int minute = NumberAt(text, 11, 2);
    const int second = NumberAt(text, 13, 2);
    // Character 15, where the "." belongs, is never read or checked.
    const int msec = text.size() >= 18 ? NumberAt(text, 16, 3) : 0;
    TDateTime time = 0;
    if (!TryEncodeTime(hour, minute, second, msec, time)) {
        return -1;
    }
    return date + time;
}

}  // namespace vftp
