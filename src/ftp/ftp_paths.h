// The two rules that turn what a client names into local paths of the drive
// form ("C:\dir\"): the current-directory rule of CWD/PASS and the file-name
// rule of the file commands. Pure text work; no file is touched, and ".."
// components are left for the application's hooks to judge.
#pragma once

#include <string>

namespace vftp {

// Messages of the current-directory rule (FtpPathError).
inline constexpr const char* kUncPathRefused = "Cannot accept UNC path";
inline constexpr const char* kInvalidDirectorySyntax = "Invalid directory name syntax";
inline constexpr const char* kPathNotRelative = "Cannot accept path not relative to current directory";
inline constexpr const char* kDotNotationRefused = "Cannot accept relative path using dot notation";

// "C:" for "C:\dir", "\\server\share" for "\\server\share\dir", else empty.
std::string DrivePart(const std::string& path);

// The new current directory for `newText` (slashes already turned into
// backslashes by the caller), starting from `current`. Always ends with "\".
// Throws FtpPathError with one of the messages above; `current` is then kept.
std::string ChangeDirectoryText(const std::string& current, std::string newText);

// The local path of `fileName` (slashes already turned into backslashes and a
// slash before a drive removed) relative to the directory `dir`.
// Throws FtpServerException "No current dir for 'D:'" for a drive-relative
// name on another drive.
std::string ResolvePathText(const std::string& dir, const std::string& fileName);

}  // namespace vftp
