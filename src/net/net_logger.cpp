/*
 * Sends each debug line, under one mutex, to the event callback, to standard error and to a log
 * file, adding a time stamp first when loAddStamp is set. The file is opened on the first file
 * write. It is closed when the name changes or the logger is destroyed. Once destroying_ is set,
 * later DoDebugLog calls return at once.
 */
#include "net/net_logger.h"

#include "platform/date_time.h"

namespace vftp {

TNetLogger::~TNetLogger() {
    std::lock_guard<std::mutex> lock(mutex_);
    destroying_ = true;
    CloseFile();
}

void TNetLogger::SetLogFileName(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (name == logFileName_) return;
    CloseFile();
    logFileName_ = name;
}

void TNetLogger::CloseFile() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
}

void TNetLogger::DoDebugLog(const void* sender, TLogOption option, const std::string& text) {
    (void)sender;
    std::lock_guard<std::mutex> lock(mutex_);
    if (destroying_) return;
    std::string line = Wants(TLogOption::loAddStamp) ? FormatDateTime("hh:nn:ss:zzz", Now()) + " " + text : text;
    if (Wants(TLogOption::loDestEvent) && OnNetLogEvent) OnNetLogEvent(*this, option, line);
    if (Wants(TLogOption::loDestOutDebug)) std::fprintf(stderr, "%s\n", line.c_str());
    if (Wants(TLogOption::loDestFile)) WriteToFile(line);
}

// Runs with mutex_ held. An empty name or a failed open throws ELoggerException, which passes out
// through DoDebugLog to the caller. Each line ends in CR LF and is flushed before the call
// returns.
void TNetLogger::WriteToFile(const std::string& line) {
    if (file_ == nullptr) {
        if (logFileName_.empty()) throw ELoggerException("File name empty");
        // The open mode is chosen only when the file is reopened after a close, so with
        // lfoOverwrite a name change starts the new file empty.
        file_ = std::fopen(logFileName_.c_str(), LogFileOption == TLogFileOption::lfoOverwrite ? "wb" : "ab");
        if (file_ == nullptr) throw ELoggerException("Cannot open log file '" + logFileName_ + "'");
    }
    std::fwrite(line.data(), 1, line.size(), file_);
    std::fwrite("\r\n", 1, 2, file_);
    std::fflush(file_);
}

}  // namespace vftp
