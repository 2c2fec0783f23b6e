// The settings files: each dialog's stored control values in "vftp.ini", the main window's own keys in the
// file named after the executable.
#include "config/settings_store.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/drive_table.h"
#include "platform/text_number.h"

namespace vftp {

namespace {

// The stored control values go to this file whatever the executable is called.
constexpr const char* kStoreFile = "vftp.ini";

// The options dialog and the user dialog share this section; each save writes only its own keys,
// so saving one leaves the other's keys in place.
constexpr const char* kOptionsSection = "Optionen";
constexpr const char* kLanguageSection = "language";
constexpr const char* kMenuSection = "Menu";
// The backslashes are part of the section name as written in the file.
constexpr const char* kSpeedBarSection = "Menu\\TFtpServerForm\\SpeedBar1";
// Every store save writes 0 here; a load skips the whole section, placement and list sections
// included, when this key reads below 0, and a missing key counts as 0.
constexpr const char* kFormVersion = "FormVersion";

// Sections of the file named after the executable, read and written through iniFileName_.
constexpr const char* kWindowSection = "Window";
constexpr const char* kDataSection = "Data";
constexpr const char* kDrivesSection = "Drives";
constexpr const char* kDefaultPort = "21";

// Failed replaces the first "%s" with the file name.
constexpr const char* kWriteError = "In %s kann nicht geschrieben werden";

// Tab, line breaks and every other byte up to the space count as blank; the cast keeps bytes of
// 0x80 and above from turning negative and counting as blank.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string Trimmed(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return std::string(s);
}

// ASCII only: bytes outside 'A'..'Z' pass unchanged, so key lookups ignore case only for ASCII
// letters.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Trims before parsing, so " 12 " is read the same as "12".
std::optional<int> ParseInt(std::string_view text) { return ParseDecimalInt(Trimmed(text)); }

// "%d,%d,%d,%d"
std::optional<std::array<int, 4>> ParseFour(std::string_view text) {
    std::array<int, 4> result{};
    for (std::size_t i = 0; i < result.size(); ++i) {
        const auto comma = text.find(',');
        const bool last = i + 1 == result.size();
        // Each field but the last needs a comma after it, and the last must have none.
        if (last != (comma == std::string_view::npos)) return std::nullopt;
        const auto value = ParseInt(text.substr(0, comma));
        if (!value) return std::nullopt;
        result[i] = *value;
        if (!last) text.remove_prefix(comma + 1);
    }
    return result;
}

// Writes the form ParseFour reads back, with no blanks.
std::string FormatFour(const std::array<int, 4>& v) {
    return std::to_string(v[0]) + "," + std::to_string(v[1]) + "," + std::to_string(v[2]) + "," + std::to_string(v[3]);
}

// The INI layer reads values trimmed and without one pair of enclosing quotes; a value that would lose
// something that way (a memo line indented with blanks, a quoted word) is written inside quotes.
std::string Protected(const std::string& value) {
    if (value.empty()) return value;
    const char first = value.front();
    const char last = value.back();
    const bool quoted = value.size() >= 2 && (first == '"' || first == '\'') && last == first;
    if (IsBlank(first) || IsBlank(last) || quoted) return "\"" + value + "\"";
    return value;
}

// One section read in a single pass; keys compare without regard to case, the first one found wins.
class SectionValues {
public:
    // count_ counts every pair read, duplicates included, while emplace keeps only the first value
    // of a key, so KeyCount can exceed the distinct keys.
    SectionValues(const IniFile& file, std::string_view section) {
        auto pairs = file.ReadSectionValues(section);
        count_ = pairs.size();
        for (auto& [key, value] : pairs) values_.emplace(Lower(key), std::move(value));
    }
    // The pointer refers into values_ and is valid only while this object lives.
    const std::string* Find(std::string_view key) const {
        const auto it = values_.find(Lower(key));
        return it == values_.end() ? nullptr : &it->second;
    }
    // nullopt both when the key is missing and when its text does not parse.
    std::optional<int> Integer(std::string_view key) const {
        const std::string* text = Find(key);
        return text ? ParseInt(*text) : std::nullopt;
    }
    std::size_t KeyCount() const { return count_; }

private:
    std::unordered_map<std::string, std::string> values_;
    std::size_t count_ = 0;
};

// A stored control property: a check box or radio button ("Checked"), an edit field ("Text") or a text
// list ("Lines" of a memo, "Items" of a list box, in a section of its own).
struct StoredProperty {
    // Exactly one of flag, text or lines is set by the helpers below; LoadStore and SaveStore test
    // flag first, then text, and otherwise treat the entry as a list.
    const char* control;
    const char* property;
    bool TOptions::*flag = nullptr;
    // Lets a load of "True" on one radio button clear its partner.
    bool TOptions::*radioSibling = nullptr;  // unchecked when this radio button is checked
    std::string TOptions::*text = nullptr;
    std::vector<std::string> TOptions::*lines = nullptr;
};

// Check boxes and radio buttons are both stored under "Checked".
constexpr StoredProperty Flag(const char* control, bool TOptions::*field) {
    return {control, "Checked", field, nullptr, nullptr, nullptr};
}
constexpr StoredProperty Radio(const char* control, bool TOptions::*field, bool TOptions::*sibling) {
    return {control, "Checked", field, sibling, nullptr, nullptr};
}
constexpr StoredProperty Text(const char* control, std::string TOptions::*field) {
    return {control, "Text", nullptr, nullptr, field, nullptr};
}
// Lists are stored in their own section named by ListSectionOf, not as a key of the dialog's
// section.
constexpr StoredProperty List(const char* control, const char* property, std::vector<std::string> TOptions::*field) {
    return {control, property, nullptr, nullptr, nullptr, field};
}

// In the order they are written.
constexpr StoredProperty kOptionsDialog[] = {
    Flag("cb1", &TOptions::cb1),
    Flag("cb2", &TOptions::cb2),
    Flag("cb3", &TOptions::cb3),
    Flag("cb4", &TOptions::cb4),
    Flag("cb5", &TOptions::cb5),
    Text("Edit1", &TOptions::Edit1),
    Text("Edit2", &TOptions::Edit2),
    Flag("cb20", &TOptions::cb20),
    Text("Edit3", &TOptions::Edit3),
    List("Memo1", "Lines", &TOptions::Memo1),
    Flag("cb6", &TOptions::cb6),
    List("ListBox1", "Items", &TOptions::ListBox1),
    Flag("cb200", &TOptions::cb200),
    Flag("cb201", &TOptions::cb201),
    List("ListBox2", "Items", &TOptions::ListBox2),
    Flag("logev", &TOptions::logev),
};

// Stored in the options section, next to the options dialog's keys.
constexpr StoredProperty kUserDialog[] = {
    Flag("CheckBox1", &TOptions::CheckBox1),
};

// Each button names the other as sibling. With both "True" in the file, RadioButton1 is set first,
// then RadioButton2 sets itself and clears RadioButton1, so English wins; with both "False" both
// end false.
constexpr StoredProperty kLanguageDialog[] = {
    Radio("RadioButton1", &TOptions::RadioButton1, &TOptions::RadioButton2),
    Radio("RadioButton2", &TOptions::RadioButton2, &TOptions::RadioButton1),
};

// For example "cb1" and "Checked" give "cb1_Checked".
std::string KeyOf(const StoredProperty& p) { return std::string(p.control) + "_" + p.property; }

// For example "Optionen" and ListBox1 give the section "Optionen.ListBox1_Items".
std::string ListSectionOf(std::string_view section, const StoredProperty& p) {
    return std::string(section) + "." + KeyOf(p);
}

// Reads keys "Count" and "Item0".."ItemN-1"; a missing or non-numeric Count reads as 0.
void LoadList(const IniFile& file, const std::string& section, std::vector<std::string>& lines) {
    const SectionValues values(file, section);
    const int count = values.Integer("Count").value_or(0);
    if (count <= 0) return;  // the list keeps what it holds
    // A count beyond the keys present only comes from a damaged file; it must not make a huge list.
    const std::size_t size = std::min(static_cast<std::size_t>(count), values.KeyCount());
    std::vector<std::string> loaded(size);
    for (std::size_t i = 0; i < size; ++i) {
        // An item key that is missing leaves an empty string at its place.
        if (const std::string* item = values.Find("Item" + std::to_string(i))) loaded[i] = *item;
    }
    lines = std::move(loaded);
}

bool SaveList(IniEdit& edit, const std::string& section, const std::vector<std::string>& lines) {
    // Erasing first drops the Item keys of a longer earlier list.
    if (!edit.EraseSection(section)) return false;
    // An empty list leaves no section, and LoadList then keeps whatever the list already holds.
    if (lines.empty()) return true;
    if (!edit.WriteInteger(section, "Count", static_cast<int>(lines.size()))) return false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!edit.WriteString(section, "Item" + std::to_string(i), Protected(lines[i]))) return false;
    }
    return true;
}

// Each key that is missing or does not parse keeps the value the placement already has.
void LoadPlacement(const SectionValues& values, TFormPlacement& placement) {
    placement.Flags = values.Integer("Flags").value_or(placement.Flags);
    placement.ShowCmd = values.Integer("ShowCmd").value_or(placement.ShowCmd);
    placement.PixelsPerInch = values.Integer("PixelsPerInch").value_or(placement.PixelsPerInch);
    if (const std::string* text = values.Find("MinMaxPos")) {
        if (const auto four = ParseFour(*text)) placement.MinMaxPos = *four;
    }
    if (const std::string* text = values.Find("NormPos")) {
        if (const auto four = ParseFour(*text)) placement.NormPos = *four;
    }
    // "Visible" tells how the last save came about (closed or destroyed); it is not carried into the next.
}

// Stops at the first failed write; the writes before it stay in the edit.
bool SavePlacement(IniEdit& edit, std::string_view section, const TFormPlacement& placement) {
    return edit.WriteInteger(section, "Flags", placement.Flags) &&
           edit.WriteInteger(section, "ShowCmd", placement.ShowCmd) &&
           edit.WriteInteger(section, "PixelsPerInch", placement.PixelsPerInch) &&
           edit.WriteString(section, "MinMaxPos", FormatFour(placement.MinMaxPos)) &&
           edit.WriteString(section, "NormPos", FormatFour(placement.NormPos)) &&
           edit.WriteString(section, "Visible", placement.Visible ? "1" : "0");
}

template <std::size_t N>
void LoadStore(const IniFile& file, std::string_view section, const StoredProperty (&properties)[N], TOptions& options,
               TFormPlacement* placement) {
    const SectionValues values(file, section);
    // A negative form version leaves the options and the placement untouched.
    if (values.Integer(kFormVersion).value_or(0) < 0) return;
    if (placement != nullptr) LoadPlacement(values, *placement);
    for (const StoredProperty& p : properties) {
        if (p.flag != nullptr) {
            const std::string* text = values.Find(KeyOf(p));
            if (text == nullptr) continue;
            // Accepts "true" and "false" in any case; any other word leaves the flag as it is.
            const std::string word = Lower(*text);
            if (word == "true") {
                options.*p.flag = true;
                if (p.radioSibling != nullptr) options.*p.radioSibling = false;
            } else if (word == "false") {
                options.*p.flag = false;
            }
        } else if (p.text != nullptr) {
            const std::string* text = values.Find(KeyOf(p));
            // A missing key keeps the current text, trimmed as a read value would be.
            options.*p.text = Trimmed(text != nullptr ? *text : options.*p.text);
        } else {
            // Reads the list's own section of the same file.
            LoadList(file, ListSectionOf(section, p), options.*p.lines);
        }
    }
}

template <std::size_t N>
bool SaveStore(IniEdit& edit, std::string_view section, const StoredProperty (&properties)[N], const TOptions& options,
               const TFormPlacement* placement) {
    // Written first so that the next load does not skip the section.
    if (!edit.WriteInteger(section, kFormVersion, 0)) return false;
    if (placement != nullptr && !SavePlacement(edit, section, *placement)) return false;
    for (const StoredProperty& p : properties) {
        bool ok = true;
        if (p.flag != nullptr) {
            // Written capitalised; the load compares without regard to case.
            ok = edit.WriteString(section, KeyOf(p), options.*p.flag ? "True" : "False");
        } else if (p.text != nullptr) {
            // Trimmed first, so only inner quotes can make Protected wrap the text.
            ok = edit.WriteString(section, KeyOf(p), Protected(Trimmed(options.*p.text)));
        } else {
            ok = SaveList(edit, ListSectionOf(section, p), options.*p.lines);
        }
        if (!ok) return false;
    }
    return true;
}

// "%s,%d,%d": the name may itself hold commas, so the numbers are taken from the end.
std::optional<TSpeedBarButton> ParseButton(std::string_view text) {
    const auto second = text.rfind(',');
    // A comma at position 0 is refused before second - 1 could wrap around.
    if (second == std::string_view::npos || second == 0) return std::nullopt;
    const auto first = text.rfind(',', second - 1);
    if (first == std::string_view::npos) return std::nullopt;
    const auto left = ParseInt(text.substr(first + 1, second - first - 1));
    const auto top = ParseInt(text.substr(second + 1));
    const std::string name = Trimmed(text.substr(0, first));
    // A blank name or a number that does not parse refuses the whole value.
    if (!left || !top || name.empty()) return std::nullopt;
    return TSpeedBarButton{name, *left, *top};
}

}  // namespace

TSettingsStore::TSettingsStore(std::string homeFolder, std::string iniFileName)
    : homeFolder_(std::move(homeFolder)), iniFileName_(std::move(iniFileName)) {}

// Opens the file afresh on each call; the options dialog keeps no placement.
void TSettingsStore::LoadOptionsDialog(TOptions& options) {
    LoadStore(IniFile(kStoreFile, homeFolder_), kOptionsSection, kOptionsDialog, options, nullptr);
}

bool TSettingsStore::SaveOptionsDialog(const TOptions& options) {
    IniEdit edit(IniFile(kStoreFile, homeFolder_));
    // All writes go into one edit, which Commit writes out once.
    return Commit(edit, SaveStore(edit, kOptionsSection, kOptionsDialog, options, nullptr));
}

// Reads only CheckBox1_Checked from the shared options section.
void TSettingsStore::LoadUserDialog(TOptions& options) {
    LoadStore(IniFile(kStoreFile, homeFolder_), kOptionsSection, kUserDialog, options, nullptr);
}

bool TSettingsStore::SaveUserDialog(const TOptions& options) {
    IniEdit edit(IniFile(kStoreFile, homeFolder_));
    return Commit(edit, SaveStore(edit, kOptionsSection, kUserDialog, options, nullptr));
}

// Fills languagePlacement_, which SaveLanguageDialog writes back.
void TSettingsStore::LoadLanguageDialog(TOptions& options) {
    LoadStore(IniFile(kStoreFile, homeFolder_), kLanguageSection, kLanguageDialog, options, &languagePlacement_);
}

bool TSettingsStore::SaveLanguageDialog(const TOptions& options) {
    IniEdit edit(IniFile(kStoreFile, homeFolder_));
    return Commit(edit, SaveStore(edit, kLanguageSection, kLanguageDialog, options, &languagePlacement_));
}

bool TSettingsStore::RewriteMainWindowStore() {
    // The ini layer leaves every line it does not change, so the speed bar section stays exactly as found.
    IniFile file(kStoreFile, homeFolder_);
    // Writes directly, without an edit; on success the || skips Failed.
    return file.WriteInteger(kMenuSection, kFormVersion, 0) || Failed(file.FileName());
}

// Numbered from Button1; Count is clamped by KeyCount as in LoadList, and a missing or unparsable
// button is skipped, so Count=3 with Button2 missing gives two buttons.
std::optional<TSpeedBarLayout> TSettingsStore::LoadSpeedBarLayout() {
    const IniFile file(kStoreFile, homeFolder_);
    if (!file.SectionExists(kSpeedBarSection)) return std::nullopt;
    const SectionValues values(file, kSpeedBarSection);
    TSpeedBarLayout layout;
    layout.Position = values.Integer("Position").value_or(layout.Position);
    // Left as nullopt when the key is missing, unlike the other fields, which keep their defaults.
    layout.Width = values.Integer("Width");
    layout.Version = values.Integer("Version").value_or(layout.Version);
    layout.PixelsPerInch = values.Integer("PixelsPerInch").value_or(layout.PixelsPerInch);
    layout.BtnWidth = values.Integer("BtnWidth").value_or(layout.BtnWidth);
    layout.BtnHeight = values.Integer("BtnHeight").value_or(layout.BtnHeight);
    const int count = values.Integer("Count").value_or(0);
    const std::size_t size = count > 0 ? std::min(static_cast<std::size_t>(count), values.KeyCount()) : 0;
    for (std::size_t i = 1; i <= size; ++i) {
        const std::string* text = values.Find("Button" + std::to_string(i));
        if (text == nullptr) continue;
        if (auto button = ParseButton(*text)) layout.Buttons.push_back(std::move(*button));
    }
    return layout;
}

bool TSettingsStore::SaveMainWindowStore(const TSpeedBarLayout& layout) {
    IniEdit edit(IniFile(kStoreFile, homeFolder_));
    const char* s = kSpeedBarSection;
    // The erase drops the Button keys of an earlier, longer layout; Width is written only when
    // set.
    bool ok = edit.WriteInteger(kMenuSection, kFormVersion, 0) && edit.EraseSection(s) &&
              edit.WriteInteger(s, "Position", layout.Position) &&
              (!layout.Width || edit.WriteInteger(s, "Width", *layout.Width)) &&
              edit.WriteInteger(s, "Version", layout.Version) &&
              edit.WriteInteger(s, "PixelsPerInch", layout.PixelsPerInch) &&
              edit.WriteInteger(s, "BtnWidth", layout.BtnWidth) && edit.WriteInteger(s, "BtnHeight", layout.BtnHeight);
    // The loop stops at the first failed write; the writes before it are still committed.
    for (std::size_t i = 0; ok && i < layout.Buttons.size(); ++i) {
        const TSpeedBarButton& b = layout.Buttons[i];
        ok = edit.WriteString(s, "Button" + std::to_string(i + 1),
                              b.Name + "," + std::to_string(b.Left) + "," + std::to_string(b.Top));
    }
    // Count follows the buttons, so it is written only when they all were.
    ok = ok && edit.WriteInteger(s, "Count", static_cast<int>(layout.Buttons.size()));
    return Commit(edit, ok);
}

// Each key falls back to its own default independently, so a file holding only "Top" keeps the
// defaults' other four values.
TWindowSettings TSettingsStore::ReadWindow(const TWindowSettings& defaults) {
    const IniFile file(iniFileName_, homeFolder_);
    const SectionValues values(file, kWindowSection);
    TWindowSettings window;
    window.Top = values.Integer("Top").value_or(defaults.Top);
    window.Left = values.Integer("Left").value_or(defaults.Left);
    window.Width = values.Integer("Width").value_or(defaults.Width);
    window.Height = values.Integer("Height").value_or(defaults.Height);
    window.RunMinimized = values.Integer("RunMinimized").value_or(defaults.RunMinimized);
    return window;
}

bool TSettingsStore::WriteWindow(const TWindowSettings& window) {
    IniEdit edit(IniFile(iniFileName_, homeFolder_));
    const bool ok = edit.WriteInteger(kWindowSection, "Top", window.Top) &&
                    edit.WriteInteger(kWindowSection, "Left", window.Left) &&
                    edit.WriteInteger(kWindowSection, "Width", window.Width) &&
                    edit.WriteInteger(kWindowSection, "Height", window.Height) &&
                    edit.WriteInteger(kWindowSection, "RunMinimized", window.RunMinimized);
    return Commit(edit, ok);
}

std::string TSettingsStore::ReadPort() {
    // The default "21" applies when the key is absent.
    return IniFile(iniFileName_, homeFolder_).ReadString(kDataSection, "Port", kDefaultPort);
}

bool TSettingsStore::WritePort(const std::string& port) {
    IniFile file(iniFileName_, homeFolder_);
    // Protected keeps leading or trailing blanks of the port text through the next read.
    return file.WriteString(kDataSection, "Port", Protected(port)) || Failed(file.FileName());
}

TDateFormats TSettingsStore::ReadDateFormats() {
    const SectionValues values(IniFile(iniFileName_, homeFolder_), kDataSection);
    TDateFormats formats;
    // An empty format would give empty stamps and a log file named only "Log.TXT".
    const auto format = [&](const char* key) {
        const std::string* text = values.Find(key);
        return text != nullptr ? Trimmed(*text) : std::string();
    };
    const std::string date = format("DateFormat");
    const std::string time = format("TimeFormat");
    // A blank or missing key keeps the defaults "dd.mm.yyyy" and "hh:nn:ss".
    if (!date.empty()) formats.ShortDate = date;
    if (!time.empty()) formats.LongTime = time;
    return formats;
}

std::vector<std::string> TSettingsStore::LoadDrives() {
    std::vector<std::string> refused;
    const IniFile file(iniFileName_, homeFolder_);
    for (const auto& [key, folder] : file.ReadSectionValues(kDrivesSection)) {
        // "D" or "D:"
        const bool letterKey = key.size() == 1 || (key.size() == 2 && key[1] == ':');
        // An empty key fails letterKey before key[0] is read; keys such as "DE", empty folders and
        // folders SetDrive rejects are all returned as "key=folder".
        if (!letterKey || folder.empty() || !SetDrive(key[0], folder)) refused.push_back(key + "=" + folder);
    }
    return refused;
}

bool TSettingsStore::Commit(IniEdit& edit, bool ok) {
    // Commit even after a refused write: what was written before it stays, as with separate writes.
    return (edit.Commit() && ok) || Failed(edit.FileName());
}

// Always returns false, so a caller can end with write || Failed(name).
bool TSettingsStore::Failed(const std::string& fileName) {
    std::string text = kWriteError;
    text.replace(text.find("%s"), 2, fileName);
    lastError_ = std::move(text);
    return false;
}

}  // namespace vftp
