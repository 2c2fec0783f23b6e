// vftp: runs the FTP engine from the shell. Every login is accepted and starts in the folder given by
// --root; SIGINT and SIGTERM stop the server.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ftp/ftp_server.h"
#include "platform/date_time.h"
#include "platform/drive_table.h"
#include "platform/event_loop.h"
#include "platform/process.h"

namespace {

void Usage() {
    std::fprintf(stderr, "usage: vftp [--port N] [--addr A.B.C.D] [--root DIR]\n");
}

void Log(const std::string& line) {
    std::printf("%s %s\n", vftp::FormatDateTime("dd.mm.yyyy hh:nn:ss", vftp::Now()).c_str(), line.c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    std::string port = "2121";
    std::string addr = "0.0.0.0";
    std::string root = ".";
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                Usage();
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--port") port = value();
        else if (arg == "--addr") addr = value();
        else if (arg == "--root") root = value();
        else {
            Usage();
            return 2;
        }
    }

    char resolved[4096];
    if (!realpath(root.c_str(), resolved)) {
        std::fprintf(stderr, "vftp: folder %s: %s\n", root.c_str(), std::strerror(errno));
        return 1;
    }
    auto home = vftp::HostToLocal(resolved);
    if (!home) {
        std::fprintf(stderr, "vftp: folder %s cannot be served\n", resolved);
        return 1;
    }
    std::string homeDir = *home;
    if (homeDir.empty() || homeDir.back() != '\\') homeDir += '\\';

    vftp::RaiseOpenFileLimit();
    std::signal(SIGPIPE, SIG_IGN);
    vftp::EventLoop loop;
    vftp::TFtpServer server(loop);
    server.Addr = addr;
    server.Port = port;
    server.OnStart = [&](vftp::TFtpServer&) { Log("listening on " + addr + " port " + port + ", serving " + resolved); };
    server.OnStop = [&](vftp::TFtpServer&) { Log("stopped"); };
    server.OnClientConnect = [&](vftp::TFtpServer&, vftp::TFtpCtrlSocket& client, int) {
        client.HomeDirectory = homeDir;
        client.CurrentDirectory = homeDir;
        Log(client.PeerAddress + " connected");
    };
    server.OnClientDisconnect = [&](vftp::TFtpServer&, vftp::TFtpCtrlSocket& client, int) {
        Log(client.PeerAddress + " disconnected");
    };
    server.OnAcceptError = [&](vftp::TFtpServer&, int error) { Log("connection dropped, error " + std::to_string(error)); };

    vftp::SignalWatcher signals(loop, {SIGINT, SIGTERM}, [&](int) {
        server.Stop();
        server.DisconnectAll();
        loop.Quit();
    });

    try {
        server.Start();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vftp: cannot listen on %s port %s: %s\n", addr.c_str(), port.c_str(), e.what());
        return 1;
    }
    loop.Run();
    return 0;
}
