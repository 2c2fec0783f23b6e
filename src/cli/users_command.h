// `vftp users ...`: the operator's commands on the user file and the anonymous switch, for a home folder
// without a window. Writing commands pass the user dialog's row checks, write only when every check
// passed, and refuse while a server holds the home folder (it would save its own table over the change).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace vftp {

struct TUsersCommandContext {
    std::string HomeFolder;   // absolute host folder, no trailing slash
    std::string IniFileName;  // settings file in the home folder
    std::FILE* Out = stdout;
    std::FILE* Err = stderr;
};

// Runs the words after "users" (list | set ... | clear SLOT | anonymous on|off). Returns the exit code:
// 0 done, 1 refused or failed, 2 wrong usage.
int RunUsersCommand(const TUsersCommandContext& context, const std::vector<std::string>& args);

// The usage lines of the users commands, for --help.
const char* UsersCommandUsage();

}  // namespace vftp
