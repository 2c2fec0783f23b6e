// The GUI run of the server: the entry point that main() calls when a display is there. Plain C++, so the
// command line's code never sees a Qt header.
#pragma once

#include "app/ftp_server_app.h"

namespace vftp {

// Runs the server with its main window until the window closes; the exit code (1 when a server already
// runs on the home folder).
int RunGui(int& argc, char** argv, TAppStartup startup);

}  // namespace vftp
