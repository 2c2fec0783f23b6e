// The engine's file tests as its commands apply them: a file's size and a folder's existence, judged by the
// file search with the attribute masks the commands use.
#pragma once

#include <cstdint>
#include <string>

namespace vftp {

// Size of the first file matching the path (hidden and system files included, folders excluded); -1 if none.
int64_t FileSizeOf(const std::string& path);
// True when any entry matches the path without its one trailing backslash (plain files match as well).
bool DirectoryExists(const std::string& path);

}  // namespace vftp
