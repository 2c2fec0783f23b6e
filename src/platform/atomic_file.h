// Whole-file reads and crash-safe whole-file writes.
//
// A file is replaced by writing a temporary file in the same folder and renaming it over the old
// one, so a write that fails half-way leaves the old content in place. Nothing here throws for
// I/O; failures come back as a false result with the system's error text.
#pragma once

#include <string>
#include <string_view>

namespace vftp {

// Reads the whole file into `content`. False (and `content` empty) when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& content, std::string* error = nullptr);

// Replaces the file's content with `content`. An existing file keeps its permission bits; an
// existing file whose owner write bit is clear counts as read-only and is refused, as is a folder
// that cannot take the temporary file. A symbolic link is written through to its target.
bool ReplaceFileContent(const std::string& path, std::string_view content, std::string* error = nullptr);

// Renames `from` to `to` unless `to` already exists (the rename then fails with EEXIST).
bool RenameNoReplace(const std::string& from, const std::string& to, std::string* error = nullptr);

bool FileExists(const std::string& path);

}  // namespace vftp
