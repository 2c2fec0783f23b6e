#include "ui/gui_main.h"

#include <QApplication>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/event_loop.h"
#include "platform/process.h"
#include "ui/ftp_server_form.h"

namespace vftp {
namespace {

// Qt ends the process with exit() when the connection to the display breaks. The close path still runs
// then, so the settings and users are saved and the clients are let go in order rather than cut off.
struct OpenWindow {
    TFtpServerForm* form = nullptr;
    TFtpServerApp* app = nullptr;
};
OpenWindow openWindow;

void CloseWithoutDisplay() {
    OpenWindow open = std::exchange(openWindow, {});
    if (open.app == nullptr || open.app->Closed()) return;
    std::fputs("vftp: the display is gone; saving the settings and stopping the server\n", stderr);
    open.form->DisplayLost();
    open.app->FormClose();
}

}  // namespace

int RunGui(int& argc, char** argv, TAppStartup startup) {
    QApplication application(argc, argv);
    application.setApplicationName("vftp");
    // Hidden in the tray, the window is not the last one: the program ends only through its close path.
    application.setQuitOnLastWindowClosed(false);
    EventLoop loop;
    TFtpServerForm form(loop);
    TFtpServerApp app(loop, form, std::move(startup));
    form.Attach(app);
    // SIGINT and SIGTERM close the window, which runs the close path (the signal arrives inside a loop turn).
    SignalWatcher closeSignals(loop, {SIGINT, SIGTERM},
                               [&form](int) { QTimer::singleShot(0, &form, [&form] { form.close(); }); });
    static const bool registered = std::atexit(CloseWithoutDisplay) == 0;
    if (registered) openWindow = {&form, &app};
    form.Start();
    application.exec();
    openWindow = {};
    // Ended another way than by closing the window (the session went away): still save and stop.
    if (!app.Closed()) app.FormClose();
    form.Detach();
    return form.CloseRequested() ? 1 : 0;
}

}  // namespace vftp
