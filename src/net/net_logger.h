// TNetLogger: an optional diagnostic sink a socket or the engine may reference. Lines go, by option, to
// OnNetLogEvent, to standard error (the debugger output) and to a log file, each optionally time-stamped.
// Owns its open log file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>

namespace vftp {

enum class TLogOption : unsigned {
    loDestEvent,
    loDestFile,
    loDestOutDebug,
    loAddStamp,
    loWsockErr,
    loWsockInfo,
    loWsockDump,
    loSslErr,
    loSslInfo,
    loSslDump,
    loProtSpecErr,
    loProtSpecInfo,
    loProtSpecDump
};
using TLogOptions = uint32_t;
constexpr TLogOptions LogOptionBit(TLogOption o) { return 1u << static_cast<unsigned>(o); }

enum class TLogFileOption : uint8_t { lfoAppend, lfoOverwrite };

class ELoggerException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TNetLogger {
public:
    using NetLogEvent = std::function<void(TNetLogger& sender, TLogOption option, const std::string& text)>;

    TNetLogger() = default;
    ~TNetLogger();
    TNetLogger(const TNetLogger&) = delete;
    TNetLogger& operator=(const TNetLogger&) = delete;

    TLogOptions LogOptions = 0;
    TLogFileOption LogFileOption = TLogFileOption::lfoAppend;
    NetLogEvent OnNetLogEvent;

    const std::string& LogFileName() const { return logFileName_; }
    void SetLogFileName(const std::string& name);  // closes the open file when the name changes

    // Whether a line of this option would go anywhere; callers ask before building the line.
    bool Wants(TLogOption option) const { return (LogOptions & LogOptionBit(option)) != 0; }
    // sender: the object that logged (diagnostic only).
    void DoDebugLog(const void* sender, TLogOption option, const std::string& text);

private:
    void WriteToFile(const std::string& line);
    void CloseFile();

    std::mutex mutex_;
    std::string logFileName_;
    std::FILE* file_ = nullptr;
    bool destroying_ = false;
};

// True only when a logger is attached and wants the option.
inline bool CheckLogOptions(const TNetLogger* logger, TLogOption option) {
    return logger != nullptr && logger->Wants(option);
}

}  // namespace vftp
