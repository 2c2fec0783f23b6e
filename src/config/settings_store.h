// TSettingsStore: the settings files. Loads and saves the option model under the sections and keys the
// dialogs' stored control values use ("vftp.ini": "Optionen", "language", "Menu" and the speed bar layout),
// and the main window's own keys in the file named after the executable ("Window", "Data", plus this
// program's "Drives" and date/time formats). Every call reads or writes the file afresh; nothing is cached.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "config/options.h"
#include "platform/ini_file.h"

namespace vftp {

// The main window's geometry keys.
struct TWindowSettings {
    int Top = 0, Left = 0, Width = 650, Height = 361;
    int RunMinimized = 0;
};

// Date and time formats of the log lines and log file names.
struct TDateFormats {
    std::string ShortDate = "dd.mm.yyyy";
    std::string LongTime = "hh:nn:ss";
};

// The language dialog's window placement, kept as the file holds it so that a run without windows writes it
// back unchanged. A front end with windows applies it only when PixelsPerInch equals the screen's and stores
// the dialog's own placement here before saving. NormPos all zero: no normal rectangle known.
struct TFormPlacement {
    int Flags = 0;
    int ShowCmd = 1;
    int PixelsPerInch = 96;
    std::array<int, 4> MinMaxPos = {-1, -1, -1, -1};  // minimised x, y, maximised x, y
    std::array<int, 4> NormPos = {0, 0, 0, 0};        // left, top, right, bottom
    bool Visible = false;                             // true only when saved as the window is destroyed
};

// The main window's speed bar layout ("Menu\TFtpServerForm\SpeedBar1").
struct TSpeedBarButton {
    std::string Name;  // such as "SpeedItem1"
    int Left = 0;
    int Top = 0;
};
struct TSpeedBarLayout {
    int Position = 1;          // 1 = top
    std::optional<int> Width;  // height when at top or bottom, width when left or right
    int Version = 0;
    int PixelsPerInch = 96;
    int BtnWidth = 24;
    int BtnHeight = 23;
    std::vector<TSpeedBarButton> Buttons;  // the visible buttons, in bar order
};

class TSettingsStore {
public:
    // iniFileName: the executable's name, lower-cased, without extension, plus ".ini" (bare, in homeFolder).
    TSettingsStore(std::string homeFolder, std::string iniFileName);

    // Stored control values, "vftp.ini". Load applies what parses and leaves the rest as it is; Save
    // returns false (and sets LastError to "In <file> kann nicht geschrieben werden") when a write fails.
    void LoadOptionsDialog(TOptions& options);
    bool SaveOptionsDialog(const TOptions& options);
    void LoadUserDialog(TOptions& options);
    bool SaveUserDialog(const TOptions& options);
    void LoadLanguageDialog(TOptions& options);
    bool SaveLanguageDialog(const TOptions& options);
    // Read by LoadLanguageDialog, written by SaveLanguageDialog.
    TFormPlacement& LanguagePlacement() { return languagePlacement_; }
    // The main window's store: "Menu" and the speed bar layout section, kept and written back as found.
    bool RewriteMainWindowStore();
    // The same for a front end that shows the bar: the stored layout (nullopt when the section is missing;
    // no Buttons when "Count" is not above 0, so the bar keeps its own; a button value that does not parse
    // is left out) and a save of the bar's own layout.
    std::optional<TSpeedBarLayout> LoadSpeedBarLayout();
    bool SaveMainWindowStore(const TSpeedBarLayout& layout);

    // File IniFileName: "Window" and "Data".
    TWindowSettings ReadWindow(const TWindowSettings& defaults);
    bool WriteWindow(const TWindowSettings& window);
    std::string ReadPort();  // "Data"/"Port", default "21"
    bool WritePort(const std::string& port);
    TDateFormats ReadDateFormats();  // "Data"/"DateFormat" and "TimeFormat"
    // Section "Drives": letter = host folder, applied to the drive table. Returns the lines it refused.
    std::vector<std::string> LoadDrives();

    const std::string& LastError() const { return lastError_; }

private:
    // Writes the edit; false with LastError set when it or a write before it (`ok` false) failed.
    bool Commit(IniEdit& edit, bool ok);
    bool Failed(const std::string& fileName);

    std::string homeFolder_;
    std::string iniFileName_;
    std::string lastError_;
    TFormPlacement languagePlacement_;
};

}  // namespace vftp
