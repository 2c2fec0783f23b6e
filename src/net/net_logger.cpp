#include "net/net_logger.h"

#include <sys/time.h>

#include <ctime>

namespace vftp {

namespace {

std::string TimeStamp() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    std::tm local{};
    time_t seconds = tv.tv_sec;
    localtime_r(&seconds, &local);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d:%03d", local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(tv.tv_usec / 1000));
    return text;
}

}  // namespace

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
    std::string line = Wants(TLogOption::loAddStamp) ? TimeStamp() + " " + text : text;
    if (Wants(TLogOption::loDestEvent) && OnNetLogEvent) OnNetLogEvent(*this, option, line);
    if (Wants(TLogOption::loDestOutDebug)) std::fprintf(stderr, "%s\n", line.c_str());
    if (Wants(TLogOption::loDestFile)) WriteToFile(line);
}

void TNetLogger::WriteToFile(const std::string& line) {
    if (file_ == nullptr) {
        if (logFileName_.empty()) throw ELoggerException("File name empty");
        file_ = std::fopen(logFileName_.c_str(), LogFileOption == TLogFileOption::lfoOverwrite ? "wb" : "ab");
        if (file_ == nullptr) throw ELoggerException("Cannot open log file '" + logFileName_ + "'");
    }
    std::fwrite(line.data(), 1, line.size(), file_);
    std::fwrite("\r\n", 1, 2, file_);
    std::fflush(file_);
}

}  // namespace vftp
