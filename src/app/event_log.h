// TEventLog: WriteLog, the one way an event reaches the operator. Appends the finished line to the screen
// log and, while the log file option is on, to the day's log file (created with its header on the day's
// first line). The file is opened and closed for every line.
#pragma once

#include <string>

#include "app/line_list.h"
#include "config/options.h"
#include "config/settings_store.h"
#include "platform/date_time.h"

namespace vftp {

class TEventLog {
public:
    // The references are the application's and outlive the log.
    TEventLog(std::string homeFolder, const TOptions& options, const TDateFormats& formats, const char& languageLetter,
              TLineList& screen);

    void WriteLog(const std::string& text);
    // Folder + the day's short date with ". / \ : space , ;" turned into "-" + "Log.TXT".
    std::string LogFilePath(TDateTime day) const;

private:
    bool AppendToFile(const std::string& text, std::string& error);

    std::string homeFolder_;
    const TOptions& options_;
    const TDateFormats& formats_;
    const char& languageLetter_;
    TLineList& screen_;
    bool fileErrorShown_ = false;  // a failing log file is reported once, then retried silently
};

}  // namespace vftp
