// Writes the README's pictures of the main window: the window started offscreen in a temporary home folder
// with one loopback client connected and grabbed, once started in German and once in English (so the
// start-up lines of the screen log are in that language too).
// Usage: vftp_screenshots OUTDIR  (writes OUTDIR/main-window-de.png and OUTDIR/main-window-en.png)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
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
#include "ui/ftp_server_form.h"

namespace vftp {
namespace {

// Runs Qt's loop (and through the bridge the server's) until pred holds: at most 3000 turns and 5 s.
bool WaitFor(const std::function<bool()>& pred) {
    QTimer tick;
    tick.start(2);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (int turn = 0; turn < 3000 && std::chrono::steady_clock::now() < deadline; ++turn) {
        if (pred()) return true;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return pred();
}

void Settle() {
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
}

// A loopback client that has read the greeting; -1 when none came.
int ConnectClient(int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    std::string received;
    bool greeted = WaitFor([&] {
        char buf[512];
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n > 0) received.append(buf, static_cast<size_t>(n));
        return received.find("\r\n") != std::string::npos;
    });
    if (!greeted) {
        close(fd);
        return -1;
    }
    return fd;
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
        if (WaitFor([&] { return green->isVisibleTo(form.get()); }))
            client = ConnectClient(std::stoi(app->FtpServer1().Listener().GetBoundPort()));
        if (client != -1 && WaitFor([&] { return users->count() == 1; }))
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
