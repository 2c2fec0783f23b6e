#include "ui/gui_main.h"

#include <QApplication>
#include <QTimer>
#include <csignal>

#include "platform/event_loop.h"
#include "platform/process.h"
#include "ui/ftp_server_form.h"

namespace vftp {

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
    SignalWatcher closeSignals(loop, {SIGINT, SIGTERM}, [&form](int) {
        QTimer::singleShot(0, &form, [&form] { form.close(); });
    });
    form.Start();
    application.exec();
    // Ended another way than by closing the window (the session went away): still save and stop.
    if (!app.Closed()) app.FormClose();
    form.Detach();
    return form.CloseRequested() ? 1 : 0;
}

}  // namespace vftp
