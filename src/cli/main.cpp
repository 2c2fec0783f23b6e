// vftp: parses the command line and runs the server (with its window when a display is there, else
// headless) or an operator command on a home folder. The headless path touches no Qt code.
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "app/ftp_server_app.h"
#include "cli/headless_front_end.h"
#include "cli/users_command.h"
#include "platform/event_loop.h"
#include "platform/process.h"
#include "ui/gui_main.h"

namespace {

// The users command's own usage is printed right after this text, under its last line.
const char* const kUsage =
    "usage:\n"
    "  vftp [--headless] [--home DIR] [--port N] [/E] [/SERVERSTOP]\n"
    "    Runs the FTP server. With a display (DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM set) it opens\n"
    "    its window; closing the window saves the user file and settings and ends it.\n"
    "    --headless   no window: the screen log goes to standard output; SIGINT or SIGTERM saves the\n"
    "                 user file and settings and ends it (also the case when no display is there)\n"
    "    --home DIR   the home folder (user file, settings, logs, init.spk, avm.txt); also VFTP_HOME;\n"
    "                 default: the folder of the executable\n"
    "    --port N     listen on port N for this run (the stored port of section Data stays as it is)\n"
    "    /E           English texts until the stored language applies\n"
    "    /SERVERSTOP  start and stop the server again at once\n"
    "  vftp users ...   manage the user accounts of a home folder:\n";

// Usage errors exit with 2, after the reason and both usage texts have gone to standard error.
int UsageError(const std::string& text) {
    std::fprintf(stderr, "vftp: %s\n%s%s", text.c_str(), kUsage, vftp::UsersCommandUsage());
    return 2;
}

std::string ExecutablePath() {
    char buffer[PATH_MAX];
    // readlink writes no terminating NUL, so the returned length builds the string. On failure the
    // empty result makes main fall back to argv[0] for the ini name.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    return std::string(buffer, static_cast<size_t>(n));
}

// The executable's name, lower-cased, without its extension, plus ".ini".
std::string IniFileNameOf(const std::string& executable) {
    // With no "/", npos + 1 is 0 and the whole text is the name. "/opt/vftp/VFTP.bin" gives
    // "vftp.ini"; a leading dot is kept, so ".x" gives ".x.ini".
    std::string name = executable.substr(executable.find_last_of('/') + 1);
    size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    if (name.empty()) name = "vftp";
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name + ".ini";
}

// --home, else VFTP_HOME, else the executable's folder; an existing folder, made absolute.
bool ResolveHome(const std::string& given, const std::string& executable, std::string& home) {
    std::string folder = given;
    if (folder.empty()) {
        const char* env = std::getenv("VFTP_HOME");
        if (env != nullptr && *env != '\0') folder = env;
    }
    // When readlink failed the executable is empty and the folder falls back to "."; an executable
    // directly under "/" leaves an empty prefix, hence "/".
    if (folder.empty()) {
        size_t slash = executable.find_last_of('/');
        folder = slash == std::string::npos ? std::string(".") : executable.substr(0, slash);
        if (folder.empty()) folder = "/";
    }
    char resolved[PATH_MAX];
    struct stat info {};
    // realpath makes a relative or linked folder absolute and fails for one that is missing; stat
    // then refuses anything that is not a folder.
    if (realpath(folder.c_str(), resolved) == nullptr || stat(resolved, &info) != 0 || !S_ISDIR(info.st_mode)) {
        std::fprintf(stderr, "vftp: the home folder %s does not exist\n", folder.c_str());
        return false;
    }
    home = resolved;
    return true;
}

bool IsPortNumber(const std::string& text) {
    // At most five digits, so stol cannot overflow: "00021" passes as 21 and "65536" is refused.
    if (text.empty() || text.size() > 5) return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return std::stol(text) <= 65535;
}

bool DisplayPresent() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return true;
    }
    return false;
}

// The screen log is followed before FormCreate, so lines written while starting are printed too. A
// signal saves through FormClose and stops the loop, and FormClose runs again below once Run
// returns.
int RunHeadless(vftp::TAppStartup startup) {
    vftp::EventLoop loop;
    vftp::THeadlessFrontEnd frontEnd(loop, stdout);
    vftp::TFtpServerApp app(loop, frontEnd, std::move(startup));
    frontEnd.Follow(app.InfoMemo);
    vftp::SignalWatcher signals(loop, {SIGINT, SIGTERM}, [&](int) {
        app.FormClose();
        loop.Quit();
    });
    app.FormCreate();
    app.FormShow();  // WMStartup follows from the loop
    loop.Run();
    app.FormClose();
    // app is declared after frontEnd and is therefore destroyed first; unfollowing here keeps
    // frontEnd's destructor from unsubscribing from a list that is already gone.
    frontEnd.Unfollow();
    // A second instance ends at once and says so through its exit code.
    return frontEnd.CloseRequested() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    // "users" counts as the command only when it is the first word that is not an option, so
    // "--home DIR users list" works and a later "users" is passed on as an argument. --home and
    // --port are taken anywhere.
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string homeArg, port;
    std::vector<std::string> rest;
    bool users = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--home" || a == "--port") {
            if (i + 1 >= args.size()) return UsageError(a + " needs a value");
            (a == "--home" ? homeArg : port) = args[++i];
        } else if (a == "--help" || a == "-h") {
            std::printf("%s%s", kUsage, vftp::UsersCommandUsage());
            return 0;
        } else if (rest.empty() && !users && a == "users") {
            users = true;
        } else {
            rest.push_back(a);
        }
    }

    const std::string executable = ExecutablePath();
    vftp::TAppStartup startup;
    // The ini name is fixed before the dispatch, so the users commands read the same settings file
    // as the server.
    startup.IniFileName = IniFileNameOf(executable.empty() ? std::string(argv[0]) : executable);
    // A missing home folder ends every mode with exit code 1 before anything else runs.
    if (!ResolveHome(homeArg, executable, startup.HomeFolder)) return 1;

    if (users) {
        if (!port.empty()) return UsageError("--port does not apply to the users commands");
        vftp::TUsersCommandContext context;
        context.HomeFolder = startup.HomeFolder;
        context.IniFileName = startup.IniFileName;
        return vftp::RunUsersCommand(context, rest);
    }

    bool headless = false;
    for (const std::string& a : rest) {
        if (a == "--headless") {
            headless = true;
            continue;
        }
        // Every other server argument must start with "/", like /E or /SERVERSTOP, and is passed
        // on unchecked.
        if (a.empty() || a[0] != '/') return UsageError("unknown argument '" + a + "'");
        startup.Params.push_back(a);
    }
    if (!port.empty() && !IsPortNumber(port)) return UsageError("--port takes a number from 0 to 65535");
    startup.PortOverride = port;
    // Both front ends serve many sessions, and a peer gone mid-send must not end the process.
    vftp::RaiseOpenFileLimit();
    std::signal(SIGPIPE, SIG_IGN);
    // Without a display the server runs headless even when --headless is not given.
    if (headless || !DisplayPresent()) return RunHeadless(std::move(startup));
    return vftp::RunGui(argc, argv, std::move(startup));
}
