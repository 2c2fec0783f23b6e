// Placeholder bodies, replaced as the application is built.
#include "app/event_log.h"

namespace vftp {

TEventLog::TEventLog(std::string homeFolder, const TOptions& options, const TDateFormats& formats,
                     const char& languageLetter, TLineList& screen)
    : homeFolder_(std::move(homeFolder)), options_(options), formats_(formats), languageLetter_(languageLetter),
      screen_(screen) {}

void TEventLog::WriteLog(const std::string& text) { screen_.Add(text); }

std::string TEventLog::LogFilePath(TDateTime) const { return {}; }

bool TEventLog::AppendToFile(const std::string&, std::string&) { return false; }

}  // namespace vftp
