// Writes the README's pictures of the main window: the window started offscreen in a temporary home folder
// with one loopback client connected and grabbed, once started in German and once in English (so the
// start-up lines of the screen log are in that language too).
// Usage: vftp_screenshots OUTDIR  (writes OUTDIR/main-window-de.png and OUTDIR/main-window-en.png)
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/ftp_server_app.h"
#include "support/loopback_client.h"
#include "support/qt_wait.h"
#include "ui/ftp_server_form.h"

namespace vftp {
namespace {

void Settle() {
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
}

// An 8-bit palette keeps the flat window picture small without visible loss.
bool Save(TFtpServerForm& form, const std::string& path) {
    Settle();
    QImage image = form.grab().toImage().convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    return image.save(QString::fromStdString(path), "PNG", 0);
}

bool Shoot(char language, const std::string& path) {
    char pattern[] = "/tmp/vftp-shots-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return false;
    const std::string home = pattern;
    bool saved = false;
    {
        EventLoop loop;
        auto form = std::make_unique<TFtpServerForm>(loop);
        form->InformationBox = [](const std::string&) {};
        form->LanguageQuestion = [language](char& letter) {
            letter = language;
            return true;
        };
        TAppStartup startup;
        startup.HomeFolder = home;
        startup.PortOverride = "0";
        auto app = std::make_unique<TFtpServerApp>(loop, *form, startup);
        app->FtpServer1().Addr = "127.0.0.1";
        form->Attach(*app);
        form->Start();
        auto* green = form->findChild<QLabel*>("GreenImage");
        auto* users = form->findChild<QListWidget*>("ListBox1");
        int client = -1;
        if (test::WaitForQt([&] { return green->isVisibleTo(form.get()); }))
            client = test::ConnectLoopback(std::stoi(app->FtpServer1().Listener().GetBoundPort()));
        if (client != -1 && test::WaitForQt([&] { return users->count() == 1; }))
            saved = Save(*form, path);
        else
            std::fprintf(stderr, "vftp_screenshots: the server did not start or the client did not connect\n");
        if (client != -1) close(client);
        form->close();
        Settle();
        form->Detach();
        app.reset();
        form.reset();
    }
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return saved;
}

}  // namespace
}  // namespace vftp

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vftp_screenshots OUTDIR\n");
        return 2;
    }
    // Offscreen, so the pictures do not depend on the desktop the tool happens to run on.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    const std::string outDir = argv[1];
    bool de = vftp::Shoot('G', outDir + "/main-window-de.png");
    bool en = vftp::Shoot('E', outDir + "/main-window-en.png");
    return de && en ? 0 : 1;
}
