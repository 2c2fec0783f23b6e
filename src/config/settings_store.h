// TSettingsStore: the settings files. Loads and saves the option model under the sections and keys the
// dialogs' stored control values use ("vftp.ini": "Optionen", "language", "Menu" and the speed bar layout),
// and the main window's own keys in the file named after the executable ("Window", "Data", plus this
// program's "Drives" and date/time formats). Every call reads or writes the file afresh; nothing is cached.
#pragma once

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

class TSettingsStore {
public:
    // iniFileName: the executable's name, lower-cased, without extension, plus ".ini" (bare, in homeFolder).
    TSettingsStore(std::string homeFolder, std::string iniFileName);

    const std::string& HomeFolder() const { return homeFolder_; }
    const std::string& IniFileName() const { return iniFileName_; }

    // Stored control values, "vftp.ini". Load applies what parses and leaves the rest as it is; Save
    // returns false (and sets LastError to "In <file> kann nicht geschrieben werden") when a write fails.
    void LoadOptionsDialog(TOptions& options);
    bool SaveOptionsDialog(const TOptions& options);
    void LoadUserDialog(TOptions& options);
    bool SaveUserDialog(const TOptions& options);
    void LoadLanguageDialog(TOptions& options);
    bool SaveLanguageDialog(const TOptions& options);
    // The main window's store: "Menu" and the speed bar layout section, kept and written back as found.
    bool RewriteMainWindowStore();

    // File IniFileName: "Window" and "Data".
    TWindowSettings ReadWindow(const TWindowSettings& defaults);
    bool WriteWindow(const TWindowSettings& window);
    std::string ReadPort();                 // "Data"/"Port", default "21"
    bool WritePort(const std::string& port);
    TDateFormats ReadDateFormats();          // "Data"/"DateFormat" and "TimeFormat"
    // Section "Drives": letter = host folder, applied to the drive table. Returns the lines it refused.
    std::vector<std::string> LoadDrives();

    const std::string& LastError() const { return lastError_; }

private:
    bool Failed(const IniFile& file);

    std::string homeFolder_;
    std::string iniFileName_;
    std::string lastError_;
};

}  // namespace vftp
