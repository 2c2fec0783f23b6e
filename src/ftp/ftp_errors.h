// Exceptions of the FTP engine. Their messages are reply and log texts, so
// they carry exactly the text given.
#pragma once

#include <stdexcept>
#include <string>

namespace vftp {

// A failure of the engine that becomes a reply, e.g. "No current dir for 'D:'".
class FtpServerException : public std::runtime_error {
public:
    explicit FtpServerException(const std::string& message) : std::runtime_error(message) {}
};

// Misuse of a control session, e.g. resizing its buffer while a line is pending.
class EFtpCtrlSocketException : public std::runtime_error {
public:
    explicit EFtpCtrlSocketException(const std::string& message) : std::runtime_error(message) {}
};

// A directory name that the current-directory rules refuse.
class FtpPathError : public std::runtime_error {
public:
    explicit FtpPathError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace vftp
