/*
 * Rules behind the options dialog's list and field handlers: they pick and check extensions, admit
 * blocked addresses, remove list lines, count UTF-8 characters for the field limit and split memo
 * text into lines. They work only on plain strings and vectors.
 */
#include "ui/options_rules.h"

#include <algorithm>

#include "app/wildcards.h"
#include "ftp/ftp_text.h"

namespace vftp {

std::string FileExtensionOf(std::string_view fileName) {
    // Backslash and colon count as separators, so a dot in a folder part is ignored: "a.b\\c"
    // gives nothing and "x.tar.mp3" gives ".mp3".
    const size_t at = fileName.find_last_of(".\\:");
    if (at == std::string_view::npos || fileName[at] != '.') return {};
    return std::string(fileName.substr(at));
}

bool AddForbiddenType(std::vector<std::string>& list, std::string_view typed) {
    if (typed.empty()) return false;
    const std::string extension = FileExtensionOf(typed);
    // No extension means nothing is added, so "*.mp3" stores ".mp3" and "mp3" stores nothing.
    if (TrimBlanksAndControls(extension).empty()) return false;
    // Duplicates are found by exact text. ".MP3" and ".mp3" are both kept.
    if (std::find(list.begin(), list.end(), extension) != list.end()) return false;
    list.push_back(extension);
    return true;
}

TAddressVerdict AddBlockedAddress(std::vector<std::string>& list, std::string_view typed) {
    if (typed.empty()) return TAddressVerdict::Empty;
    // The wildcard test is made on the untrimmed text. Trimming happens only after it passes.
    if (!Match(typed, "*.*.*.*")) return TAddressVerdict::BadFormat;
    const std::string wanted = TrimBlanksAndControls(typed);
    for (const std::string& line : list)
        if (TrimBlanksAndControls(line) == wanted) return TAddressVerdict::AlreadyBlocked;
    // Stored without the blanks around it: admission compares whole texts, so "10.0.0.5 " would block nobody.
    list.push_back(wanted);
    return TAddressVerdict::Added;
}

bool RemoveLine(std::vector<std::string>& list, int index) {
    // Refuses -1, the value for no selection, and any index past the end.
    if (index < 0 || static_cast<size_t>(index) >= list.size()) return false;
    list.erase(list.begin() + index);
    return true;
}

bool ExceedsFieldLimit(std::string_view utf8) {
    // Characters, not bytes: continuation bytes of a multi-byte character do not count.
    const auto characters =
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
    return characters > kFieldLimit;
}

bool NameHasExtension(std::string_view name) { return name.find('.') != std::string_view::npos; }

// Empty text gives no lines, "a\n\nb" gives "a", "" and "b", and a final newline adds no empty
// line.
std::vector<std::string> LinesOf(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace vftp
