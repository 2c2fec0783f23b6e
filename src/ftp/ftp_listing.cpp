/*
 * Turns a listing parameter into a search pattern and each search entry into a names, long or
 * facts line. BuildListing runs the file search and sends every non-empty line to the stream. The
 * long form compares each entry's year with the year it is given. MlstReply wraps a single facts
 * line in the MLST reply.
 */
#include "ftp/ftp_listing.h"

#include <cstdio>
#include <stdexcept>

#include "ftp/ftp_replies.h"
#include "ftp/ftp_text.h"
#include "ftp/ftp_time.h"
#include "platform/date_time.h"
#include "platform/stream.h"

namespace vftp {

namespace {

constexpr const char* kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The extension as the listing judges it: from the last dot on, "" when there is none.
std::string_view Extension(std::string_view name) {
    // Only the last dot counts: "setup.tar.exe" gives ".exe", so the upper-cased test sees ".EXE",
    // while a name without a dot gives "" and is never a program.
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view{} : name.substr(dot);
}

bool IsProgramName(std::string_view name) {
    const std::string ext = UpperAscii(Extension(name));
    return ext == ".EXE" || ext == ".COM" || ext == ".BAT";
}

}  // namespace

ListingPattern ChooseListingPattern(const std::string& currentDirectory, const std::string& params,
                                    const std::function<std::string(const std::string&)>& resolve) {
    ListingPattern result;
    const std::string upper = UpperAscii(params);
    if (params.empty()) {
        result.Pattern = currentDirectory + "*.*";
    } else if (upper == "-LA" || upper == "-AL") {
        result.Pattern = currentDirectory + "*.*";
        result.AttrMask = kListingAllAttrMask;
    } else {
        result.Pattern = resolve(params);
    }
    // Runs after every branch, so a resolved folder such as "C:\ftp\sub\" becomes
    // "C:\ftp\sub\*.*".
    if (!result.Pattern.empty() && result.Pattern.back() == '\\') result.Pattern += "*.*";
    return result;
}

std::string PermissionText(const SearchEntry& entry) {
    // Position 0 is the type, 2/5/8 are the write flags and 3/6/9 are the execute flags.
    std::string text = "-rw-rw-rw-";
    if (entry.IsDirectory()) text[0] = 'd';
    if (entry.Attr & FileAttr::ReadOnly) text[2] = text[5] = text[8] = '-';
    if (IsProgramName(entry.Name)) text[3] = text[6] = text[9] = 'x';
    return text;
}

std::string NamesLine(const SearchEntry& entry) { return entry.Name + "\r\n"; }

std::string LongLine(const SearchEntry& entry, int currentYear) {
    const DateTimeParts when = DecodeDateTime(entry.Time);
    const char* month = when.month >= 1 && when.month <= 12 ? kMonthNames[when.month - 1] : "???";
    char timeOrYear[16];
    // Same year shows the hour and minute, e.g. "09:05"; any other year fills five columns, e.g. "
    // 2019".
    if (when.year == currentYear)
        std::snprintf(timeOrYear, sizeof timeOrYear, "%2.2d:%2.2d", when.hour, when.minute);
    else
        std::snprintf(timeOrYear, sizeof timeOrYear, "%5d", when.year);
    char columns[96];
    // The size is right-aligned in 11 columns and the day is zero-padded to two digits.
    std::snprintf(columns, sizeof columns, "%11s %s %2.2d %5s ", std::to_string(entry.Size).c_str(), month, when.day,
                  timeOrYear);
    return PermissionText(entry) + "   1 ftp      ftp  " + columns + entry.Name + "\r\n";
}

std::string FactTime(const timespec& instant) {
    // Whole seconds: the stamp without its ".ZZZ".
    return FormatTimeStamp(UtcDateTimeFromTimeT(instant.tv_sec)).substr(0, 14);
}

std::string FactsText(const SearchEntry& entry) {
    std::string facts;
    if (entry.IsDirectory()) {
        // "." maps to cdir and ".." to pdir; every folder reports size 0 and the same perm set.
        const char* type = entry.Name == "." ? "cdir" : entry.Name == ".." ? "pdir" : "dir";
        facts = std::string("size=0;type=") + type + ";perm=fdelcmp;";
    } else {
        // The perm text depends only on the read-only bit.
        facts = "size=" + std::to_string(entry.Size) +
                ";type=file;perm=" + ((entry.Attr & FileAttr::ReadOnly) ? "rw;" : "fdrwa;");
    }
    return facts + "create=" + FactTime(entry.CreationTimeUnix) + ";modify=" + FactTime(entry.ModifyTimeUnix) + "; " +
           entry.Name;
}

std::string ListingLine(const SearchEntry& entry, ListingKind kind, int currentYear) {
    switch (kind) {
        case ListingKind::Names: return NamesLine(entry);
        // An empty line is skipped by BuildListing, so a volume label never appears in these
        // forms.
        case ListingKind::Long: return (entry.Attr & FileAttr::VolumeId) ? std::string() : LongLine(entry, currentYear);
        case ListingKind::Facts: return (entry.Attr & FileAttr::VolumeId) ? std::string() : FactsText(entry) + "\r\n";
    }
    return {};
}

std::string NotFoundLine(const std::string& pattern) { return pattern + " not found\r\n"; }

int CurrentListingYear() { return DecodeDateTime(Now()).year; }

void BuildListing(TStream& out, const ListingPattern& pattern, ListingKind kind, int currentYear) {
    auto write = [&out](const std::string& text) {
        if (!out.WriteText(text)) throw std::runtime_error(out.LastErrorText());
    };
    // Stays false when every match was a volume label, so such a search still ends with the
    // not-found line.
    bool written = false;
    TFileSearch search;
    for (bool found = search.FindFirst(pattern.Pattern, pattern.AttrMask); found; found = search.FindNext()) {
        const std::string line = ListingLine(search.Current(), kind, currentYear);
        if (line.empty()) continue;
        write(line);
        written = true;
    }
    if (!written) write(NotFoundLine(pattern.Pattern));
}

std::string MlstReply(const std::string& params, const SearchEntry& entry) {
    // The facts line is indented by one space between the opening and closing reply texts.
    return FormatReply(reply::msgMlstFollows, params) + "\r\n " + FactsText(entry) + "\r\n" + reply::msgMlstDone;
}

}  // namespace vftp
