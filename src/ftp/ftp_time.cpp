#include "ftp/ftp_time.h"

#include "ftp/ftp_text.h"

namespace vftp {

namespace {

constexpr double kMinutesPerDay = 1440.0;

// Characters `first` to `first + count - 1` (counted from 1) read by the
// number parser; missing characters are simply not there.
int NumberAt(std::string_view text, std::size_t first, std::size_t count) {
    if (first - 1 >= text.size()) {
        return 0;
    }
    return ParseNumber(text.substr(first - 1, count));
}

}  // namespace

std::string ZeroPadded(std::uint16_t value, int width) {
    std::string digits = std::to_string(value);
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
    const int msec = text.size() >= 18 ? NumberAt(text, 16, 3) : 0;
    TDateTime time = 0;
    if (!TryEncodeTime(hour, minute, second, msec, time)) {
        return -1;
    }
    return date + time;
}

TDateTime LocalToUtc(TDateTime local, int biasMinutes) { return local + biasMinutes / kMinutesPerDay; }

TDateTime UtcToLocal(TDateTime utc, int biasMinutes) { return utc - biasMinutes / kMinutesPerDay; }

TDateTime LocalToUtc(TDateTime local) { return LocalToUtc(local, TimeZoneBiasMinutesAt(local)); }

TDateTime UtcToLocal(TDateTime utc) { return UtcToLocal(utc, TimeZoneBiasMinutesAtUtc(utc)); }

std::optional<std::uint32_t> DateTimeToDos(TDateTime value) {
    const DateTimeParts p = DecodeDateTime(value);
    if (p.year < 1980 || p.year > 2107) {
        return std::nullopt;
    }
    const auto date = static_cast<std::uint32_t>(((p.year - 1980) << 9) | (p.month << 5) | p.day);
    const auto time = static_cast<std::uint32_t>((p.hour << 11) | (p.minute << 5) | (p.second / 2));
    return (date << 16) | time;
}

std::optional<TDateTime> DosToDateTime(std::uint32_t dos) {
    const std::uint32_t date = dos >> 16;
    const std::uint32_t time = dos & 0xFFFFU;
    DateTimeParts p;
    p.year = static_cast<int>(date >> 9) + 1980;
    p.month = static_cast<int>((date >> 5) & 0x0FU);
    p.day = static_cast<int>(date & 0x1FU);
    p.hour = static_cast<int>(time >> 11);
    p.minute = static_cast<int>((time >> 5) & 0x3FU);
    p.second = static_cast<int>(time & 0x1FU) * 2;
    TDateTime result = 0;
    if (!TryEncodeDateTime(p, result)) {
        return std::nullopt;
    }
    return result;
}

std::optional<TDateTime> RoundToDosTime(TDateTime value) {
    const std::optional<std::uint32_t> dos = DateTimeToDos(value);
    if (!dos) {
        return std::nullopt;
    }
    return DosToDateTime(*dos);
}

}  // namespace vftp
