// Placeholder bodies, replaced as the application is built.
#include "app/ftp_server_app.h"

namespace vftp {

bool TFtpServerApp::ispermitted(const std::string&, const std::string&) { return false; }

void TFtpServerApp::FtpServer1ClientCommand(TFtpServer&, TFtpCtrlSocket&, std::string&, std::string&, std::string&) {}

void TFtpServerApp::FtpServer1ChangeDirectory(TFtpServer&, TFtpCtrlSocket&, const std::string&, bool&) {}

void TFtpServerApp::FtpServer1BuildDirectory(TFtpServer&, TFtpCtrlSocket&, std::string&, bool) {}

void TFtpServerApp::FtpServer1ModifyDirEvent(TFtpServer&, TFtpCtrlSocket&, const std::string&, bool) {}

void TFtpServerApp::FtpServer1RetrSessionConnected(TFtpServer&, TFtpCtrlSocket&, TWSocket&, int) {}

void TFtpServerApp::FtpServer1RetrSessionClosed(TFtpServer&, TFtpCtrlSocket&, TWSocket&, int) {}

void TFtpServerApp::FtpServer1AnswerToClient(TFtpServer&, TFtpCtrlSocket&, std::string&) {}

}  // namespace vftp
