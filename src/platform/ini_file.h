// Private-profile style INI file: sections in brackets, then "key=value" lines.
//
// Every call reads the file afresh and every write replaces it whole (temporary file renamed
// over the old one), so nothing is cached and a failed write leaves the old file intact. IniEdit
// makes several changes with one read and one write.
// Section and key names compare without regard to ASCII letter case; the first section and key
// found keep their spelling. Values are read trimmed and with one pair of enclosing quotes
// removed. Comment lines (";"), blank lines and unknown lines survive every write. The file's own
// line ending (CR LF or LF) is kept; a new file gets LF. I/O failures never throw: reads yield
// the default, writes return false.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vftp {

class IniFile {
public:
    // A bare file name (no "/") lives in `homeFolder`; any other name is used as given.
    IniFile(std::string fileName, const std::string& homeFolder);

    const std::string& FileName() const { return path_; }

    // The value of the first matching key, or `defaultValue` (without its trailing blanks) when the
    // file, section or key is missing. "key=" reads as an empty value.
    std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const;
    // The value as a whole decimal integer; `defaultValue` when missing, empty or not an integer.
    int ReadInteger(std::string_view section, std::string_view key, int defaultValue) const;

    // Creates file, section and key as needed; an existing key keeps its place and spelling.
    // False when the file cannot be written, or when a name or value holds a line break or NUL
    // (or the key an "=", the section a "]"), which could not be read back as written.
    bool WriteString(std::string_view section, std::string_view key, std::string_view value);
    bool WriteInteger(std::string_view section, std::string_view key, int value);

    // Removes the section header and every line up to the next section. True when the section is
    // gone afterwards (also when it never existed).
    bool EraseSection(std::string_view section);
    // Removes the first matching key line of the section.
    bool DeleteKey(std::string_view section, std::string_view key);

    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;
    // Key names of the section, in file order (a repeated key is listed once, as first spelt).
    std::vector<std::string> ReadSection(std::string_view section) const;
    // Keys with their values as ReadString gives them, in file order.
    std::vector<std::pair<std::string, std::string>> ReadSectionValues(std::string_view section) const;

private:
    std::string path_;
};

// Changes to one file read once and written once: each call does to the text what the IniFile call
// of the same name does to the file, and Commit writes the result. Nothing is written before
// Commit, nor by a Commit when no call changed anything. A refused write changes nothing, so
// Commit after it keeps the changes made before it, as separate IniFile calls would have.
class IniEdit {
public:
    explicit IniEdit(const IniFile& file);

    const std::string& FileName() const { return path_; }

    bool WriteString(std::string_view section, std::string_view key, std::string_view value);
    bool WriteInteger(std::string_view section, std::string_view key, int value);
    bool EraseSection(std::string_view section);
    bool DeleteKey(std::string_view section, std::string_view key);

    // False when the file cannot be written; the file then keeps its old content.
    bool Commit();

private:
    void Keep(std::string text);

    std::string path_;
    std::string text_;
    bool changed_ = false;
};

}  // namespace vftp
