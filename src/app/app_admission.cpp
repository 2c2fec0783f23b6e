// Placeholder bodies, replaced as the application is built.
#include "app/ftp_server_app.h"

namespace vftp {

void TFtpServerApp::FtpServer1ClientConnect(TFtpServer&, TFtpCtrlSocket&, int) {}

void TFtpServerApp::FtpServer1Authenticate(TFtpServer&, TFtpCtrlSocket&, const std::string&, const std::string&, bool&) {}

void TFtpServerApp::FtpServer1ClientDisconnect(TFtpServer&, TFtpCtrlSocket&, int) {}

std::string TFtpServerApp::getUsernamebyip(const std::string&) const { return "?"; }

}  // namespace vftp
