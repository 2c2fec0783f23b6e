// MD5 digest of a whole file for the MD5 command: read in blocks with other writers locked out meanwhile.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vftp {

inline constexpr std::int64_t kMd5BlockSize = 102400;

// 32 lower-case hexadecimal digits of the file's digest; nullopt with errorText set when the file cannot
// be opened or read. The file is closed on every path.
std::optional<std::string> FileMd5(const std::string& localPath, std::string& errorText);

}  // namespace vftp
