// File operations on local paths (C:\dir\file) of the drive view: existence tests, sizes, times, rename,
// delete, folders and the unique upload name. Each maps its path through the drive table and reports
// success or failure without throwing; on failure errno says why (ENOENT for a path outside every drive).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/date_time.h"

namespace vftp {

// Anything at the path (file, folder, or a dangling link).
bool PathExists(std::string_view localPath);
// A file, not a folder (links followed).
bool FileExists(std::string_view localPath);
// A folder (links followed).
bool IsDirectory(std::string_view localPath);
// Size of a file in bytes, -1 when there is no file (a folder counts as none).
std::int64_t FileSize(std::string_view localPath);

// Set a file's last modification time at the two-second resolution of DOS dates (seconds are cut to an
// even number, milliseconds dropped). The file must be a regular file that can be opened for writing, and
// the date must lie in the DOS range (years 1980 to 2107); otherwise false.
// Local: the date-time is local time. Utc: the date-time's fields are taken as UTC as they are.
bool SetFileDateLocal(std::string_view localPath, TDateTime localTime);
bool SetFileDateUtc(std::string_view localPath, TDateTime utcTime);

// Renames a file or folder; never replaces an existing target (EEXIST).
bool RenameFile(std::string_view fromLocalPath, std::string_view toLocalPath);
// Deletes a file; a folder is refused.
bool DeleteFile(std::string_view localPath);
// Makes one folder level.
bool CreateDirectory(std::string_view localPath);
// Removes a folder only when it is empty.
bool RemoveDirectory(std::string_view localPath);

// Creates a new, empty file named prefix + up to four hexadecimal digits + ".TMP" in a folder (given with
// or without its trailing backslash) and returns its local path. The file is created exclusively, so two
// callers never get the same name; a name is also passed over when the same name without ".TMP" exists,
// so an upload stored under that name does not replace a file. nullopt when no name is free or the
// folder cannot be written.
std::optional<std::string> CreateUniqueFile(std::string_view localFolder, std::string_view prefix = "FTP");

}  // namespace vftp
