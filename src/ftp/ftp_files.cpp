/*
 * Both tests look only at the first match of one file search, the size test under the file mask
 * and the folder test under the folder mask.
 */
#include "ftp/ftp_files.h"

#include "platform/file_search.h"

namespace vftp {

namespace {
constexpr uint32_t kFileMask = FileAttr::ReadOnly | FileAttr::Hidden | FileAttr::SysFile | FileAttr::Archive;  // 39
constexpr uint32_t kDirectoryMask = FileAttr::Directory | FileAttr::Hidden;                                    // 18
}  // namespace

int64_t FileSizeOf(const std::string& path) {
    auto entry = FindFirstEntry(path, kFileMask);
    return entry ? entry->Size : -1;
}

bool DirectoryExists(const std::string& path) {
    std::string p = path;
    // A path that is only "\" keeps it.
    if (p.size() > 1 && p.back() == '\\') p.pop_back();
    return FindFirstEntry(p, kDirectoryMask).has_value();
}

}  // namespace vftp
