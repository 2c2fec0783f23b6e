// Placeholder bodies, replaced as the application is built.
#include "app/ftp_server_app.h"

namespace vftp {

void TFtpServerApp::FtpServer1ValidateGet(TFtpServer&, TFtpCtrlSocket&, std::string&, bool&) {}

void TFtpServerApp::FtpServer1ValidatePut(TFtpServer&, TFtpCtrlSocket&, std::string&, bool&) {}

void TFtpServerApp::FtpServer1MakeDirectory(TFtpServer&, TFtpCtrlSocket&, const std::string&, bool&) {}

void TFtpServerApp::FtpServer1ValidateDele(TFtpServer&, TFtpCtrlSocket&, std::string&, bool&) {}

void TFtpServerApp::FtpServer1ValidateRnFr(TFtpServer&, TFtpCtrlSocket&, std::string&, bool&) {}

void TFtpServerApp::FtpServer1ValidateRnTo(TFtpServer&, TFtpCtrlSocket&, std::string&, bool&) {}

void TFtpServerApp::FtpServer1StorSessionConnected(TFtpServer&, TFtpCtrlSocket&, TWSocket&, int) {}

void TFtpServerApp::FtpServer1StorSessionClosed(TFtpServer&, TFtpCtrlSocket&, TWSocket&, int) {}

void TFtpServerApp::FtpServer1RetrDataSent(TFtpServer&, TFtpCtrlSocket&, TWSocket&, int) {}

}  // namespace vftp
