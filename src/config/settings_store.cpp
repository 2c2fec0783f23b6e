// Placeholder bodies, replaced as the settings store is built.
#include "config/settings_store.h"

namespace vftp {

TSettingsStore::TSettingsStore(std::string homeFolder, std::string iniFileName)
    : homeFolder_(std::move(homeFolder)), iniFileName_(std::move(iniFileName)) {}

void TSettingsStore::LoadOptionsDialog(TOptions&) {}
bool TSettingsStore::SaveOptionsDialog(const TOptions&) { return true; }
void TSettingsStore::LoadUserDialog(TOptions&) {}
bool TSettingsStore::SaveUserDialog(const TOptions&) { return true; }
void TSettingsStore::LoadLanguageDialog(TOptions&) {}
bool TSettingsStore::SaveLanguageDialog(const TOptions&) { return true; }
bool TSettingsStore::RewriteMainWindowStore() { return true; }
TWindowSettings TSettingsStore::ReadWindow(const TWindowSettings& defaults) { return defaults; }
bool TSettingsStore::WriteWindow(const TWindowSettings&) { return true; }
std::string TSettingsStore::ReadPort() { return "21"; }
bool TSettingsStore::WritePort(const std::string&) { return true; }
TDateFormats TSettingsStore::ReadDateFormats() { return {}; }
std::vector<std::string> TSettingsStore::LoadDrives() { return {}; }
bool TSettingsStore::Failed(const IniFile&) { return false; }

}  // namespace vftp
