// Private-profile style INI file over a line model that keeps every line it does not change.
#include "platform/ini_file.h"

#include <cstddef>
#include <optional>

#include "platform/atomic_file.h"
#include "platform/text_number.h"

namespace vftp {

namespace {

// Every control character and the space count as blank; comparing as unsigned keeps bytes above
// 127 from counting as blanks.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Only ASCII letters are folded, so non-ASCII bytes must match exactly.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

// Strips one pair of quotes only when both ends carry the same quote character: "a b" gives a b,
// while 'x" and a lone quote stay as they are.
std::string_view Unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        return v.substr(1, v.size() - 2);
    }
    return v;
}

// Only text is written back, and it stays unchanged unless the whole line is replaced; kind, name
// and value are parsed copies used for lookups.
struct Line {
    enum class Kind { kOther, kSection, kKey };
    std::string text;  // without the line ending
    Kind kind = Kind::kOther;
    std::string name;   // section or key name, trimmed
    std::string value;  // key value, trimmed, quotes kept
};

// A line that starts with '[' is a section even without ']', and its name is the trimmed text up
// to ']' or the end, so "[ Main ] x" gives Main. Otherwise the first '=' splits key from value,
// and a line with no '=' or an empty key stays kOther.
Line Classify(std::string text) {
    Line line;
    line.text = std::move(text);
    const std::string_view s = Trim(line.text);
    if (s.empty() || s.front() == ';') return line;
    if (s.front() == '[') {
        const std::string_view inner = s.substr(1);
        const auto close = inner.find(']');
        line.kind = Line::Kind::kSection;
        line.name = std::string(Trim(inner.substr(0, close)));
        return line;
    }
    const auto eq = s.find('=');
    if (eq == std::string_view::npos) return line;
    const std::string_view name = Trim(s.substr(0, eq));
    if (name.empty()) return line;
    line.kind = Line::Kind::kKey;
    line.name = std::string(name);
    line.value = std::string(Trim(s.substr(eq + 1)));
    return line;
}

// The file as lines plus the line ending it uses.
struct Document {
    std::vector<Line> lines;
    std::string eol = "\n";

    // A missing or unreadable file loads as an empty document, so reads fall back to their
    // defaults.
    static Document Load(const std::string& path) {
        std::string content;
        if (!ReadWholeFile(path, content)) return Document();
        return Parse(content);
    }

    static Document Parse(const std::string& content) {
        Document doc;
        const auto firstLf = content.find('\n');
        // Only the first line decides the ending used on output, so a file with mixed endings is
        // written back with that one.
        if (firstLf != std::string::npos && firstLf > 0 && content[firstLf - 1] == '\r') doc.eol = "\r\n";
        std::size_t start = 0;
        // A final line ending creates no empty last line. Text adds an ending after every line, so
        // a file without a final one gains it.
        while (start < content.size()) {
            auto end = content.find('\n', start);
            if (end == std::string::npos) end = content.size();
            std::size_t stop = end;
            if (stop > start && content[stop - 1] == '\r') --stop;
            doc.lines.push_back(Classify(content.substr(start, stop - start)));
            start = end + 1;
        }
        return doc;
    }

    std::string Text() const {
        std::string out;
        for (const auto& line : lines) {
            out += line.text;
            out += eol;
        }
        return out;
    }

    // The first matching header wins, so keys under a later header of the same name are never
    // found.
    std::optional<std::size_t> FindSection(std::string_view section) const {
        const std::string_view wanted = Trim(section);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].kind == Line::Kind::kSection && SameName(lines[i].name, wanted)) return i;
        }
        return std::nullopt;
    }

    // One past the last line belonging to the section whose header is at `header`.
    std::size_t SectionEnd(std::size_t header) const {
        std::size_t i = header + 1;
        while (i < lines.size() && lines[i].kind != Line::Kind::kSection) ++i;
        return i;
    }

    // Searches only the first section of that name, from its header to the next header; the first
    // matching key wins.
    std::optional<std::size_t> FindKey(std::string_view section, std::string_view key) const {
        const auto header = FindSection(section);
        if (!header) return std::nullopt;
        const std::string_view wanted = Trim(key);
        const std::size_t end = SectionEnd(*header);
        for (std::size_t i = *header + 1; i < end; ++i) {
            if (lines[i].kind == Line::Kind::kKey && SameName(lines[i].name, wanted)) return i;
        }
        return std::nullopt;
    }
};

// The explicit length 3 puts the NUL in the set; a literal alone would end before it.
bool HasLineBreakOrNul(std::string_view s) {
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

}  // namespace

// Only a name without '/' is joined to the home folder, which is "." when empty; a relative path
// containing '/' is used as given.
IniFile::IniFile(std::string fileName, const std::string& homeFolder) : path_(std::move(fileName)) {
    if (path_.find('/') == std::string::npos) {
        std::string folder = homeFolder.empty() ? std::string(".") : homeFolder;
        if (folder.back() != '/') folder += '/';
        path_ = folder + path_;
    }
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const {
    const Document doc = Document::Load(path_);
    if (const auto at = doc.FindKey(section, key)) return std::string(Unquote(doc.lines[*at].value));
    while (!defaultValue.empty() && defaultValue.back() == ' ') defaultValue.remove_suffix(1);
    return std::string(defaultValue);
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int defaultValue) const {
    // A missing key reads as empty text, and whatever ParseDecimalInt does not accept gives
    // defaultValue.
    return ParseDecimalInt(ReadString(section, key, "")).value_or(defaultValue);
}

// A single write is a one-change IniEdit, so it follows the same checks and placement and writes
// only when the text changed.
bool IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    IniEdit edit(*this);
    return edit.WriteString(section, key, value) && edit.Commit();
}

bool IniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
    return WriteString(section, key, std::to_string(value));
}

bool IniFile::EraseSection(std::string_view section) {
    IniEdit edit(*this);
    return edit.EraseSection(section) && edit.Commit();
}

bool IniFile::DeleteKey(std::string_view section, std::string_view key) {
    IniEdit edit(*this);
    return edit.DeleteKey(section, key) && edit.Commit();
}

bool IniFile::SectionExists(std::string_view section) const {
    return Document::Load(path_).FindSection(section).has_value();
}

bool IniFile::ValueExists(std::string_view section, std::string_view key) const {
    return Document::Load(path_).FindKey(section, key).has_value();
}

std::vector<std::string> IniFile::ReadSection(std::string_view section) const {
    std::vector<std::string> keys;
    for (auto& [key, value] : ReadSectionValues(section)) keys.push_back(std::move(key));
    return keys;
}

std::vector<std::pair<std::string, std::string>> IniFile::ReadSectionValues(std::string_view section) const {
    std::vector<std::pair<std::string, std::string>> result;
    const Document doc = Document::Load(path_);
    const auto header = doc.FindSection(section);
    if (!header) return result;
    const std::size_t end = doc.SectionEnd(*header);
    for (std::size_t i = *header + 1; i < end; ++i) {
        const Line& line = doc.lines[i];
        if (line.kind != Line::Kind::kKey) continue;
        bool seen = false;
        // The first spelling and value of a repeated key are kept, matching what ReadString
        // returns.
        for (const auto& entry : result) seen = seen || SameName(entry.first, line.name);
        if (!seen) result.emplace_back(line.name, std::string(Unquote(line.value)));
    }
    return result;
}

// Every change parses the text afresh, as a call on IniFile reads the file afresh, so the batch ends with exactly
// the text those calls one by one would have left.
IniEdit::IniEdit(const IniFile& file) : path_(file.FileName()) { ReadWholeFile(path_, text_); }

// Nothing changes when a name or value is refused, so earlier edits in the batch stay and can
// still be committed.
bool IniEdit::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    const std::string_view sectionName = Trim(section);
    const std::string_view keyName = Trim(key);
    if (sectionName.empty() || keyName.empty() || HasLineBreakOrNul(sectionName) || HasLineBreakOrNul(keyName) ||
        HasLineBreakOrNul(value) || sectionName.find(']') != std::string_view::npos ||
        keyName.find('=') != std::string_view::npos || keyName.front() == ';' || keyName.front() == '[') {
        return false;
    }
    Document doc = Document::Parse(text_);
    if (const auto at = doc.FindKey(sectionName, keyName)) {
        Line& line = doc.lines[*at];
        // The line is rebuilt as name=value with the stored spelling, so spacing around '=' is not
        // kept.
        line = Classify(line.name + "=" + std::string(value));
    } else if (const auto header = doc.FindSection(sectionName)) {
        // After the section's last non-blank line, so blank separators stay between sections.
        std::size_t insert = doc.SectionEnd(*header);
        while (insert > *header + 1 && Trim(doc.lines[insert - 1].text).empty()) --insert;
        doc.lines.insert(doc.lines.begin() + static_cast<std::ptrdiff_t>(insert),
                         Classify(std::string(keyName) + "=" + std::string(value)));
    } else {
        // A new section is appended after one blank separator, unless the file is empty or already
        // ends in a blank line.
        if (!doc.lines.empty() && !Trim(doc.lines.back().text).empty()) doc.lines.push_back(Classify(""));
        doc.lines.push_back(Classify("[" + std::string(sectionName) + "]"));
        doc.lines.push_back(Classify(std::string(keyName) + "=" + std::string(value)));
    }
    Keep(doc.Text());
    return true;
}

bool IniEdit::WriteInteger(std::string_view section, std::string_view key, int value) {
    return WriteString(section, key, std::to_string(value));
}

// Removes the first header of that name and every line up to the next header, comments and blank
// lines included; a missing section changes nothing.
bool IniEdit::EraseSection(std::string_view section) {
    Document doc = Document::Parse(text_);
    const auto header = doc.FindSection(section);
    if (!header) return true;
    const std::size_t end = doc.SectionEnd(*header);
    doc.lines.erase(doc.lines.begin() + static_cast<std::ptrdiff_t>(*header),
                    doc.lines.begin() + static_cast<std::ptrdiff_t>(end));
    Keep(doc.Text());
    return true;
}

// Erases only the first matching key in the first matching section; a missing key changes nothing.
bool IniEdit::DeleteKey(std::string_view section, std::string_view key) {
    Document doc = Document::Parse(text_);
    const auto at = doc.FindKey(section, key);
    if (!at) return true;
    doc.lines.erase(doc.lines.begin() + static_cast<std::ptrdiff_t>(*at));
    Keep(doc.Text());
    return true;
}

// changed_ is cleared only after a successful write, so a failed Commit can be retried with the
// same text.
bool IniEdit::Commit() {
    if (!changed_) return true;
    if (!ReplaceFileContent(path_, text_)) return false;
    changed_ = false;
    return true;
}

// Every applied edit marks the text changed, even one that writes a value identical to the stored
// one, so Commit then rewrites the file.
void IniEdit::Keep(std::string text) {
    text_ = std::move(text);
    changed_ = true;
}

}  // namespace vftp
