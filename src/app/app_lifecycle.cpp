// Placeholder bodies, replaced as the application is built.
#include "app/ftp_server_app.h"

namespace vftp {

void TFtpServerApp::FormCreate() {}

void TFtpServerApp::FormShow() {}

void TFtpServerApp::WMStartup() {}

void TFtpServerApp::FormClose() {}

void TFtpServerApp::StartServer() {}

void TFtpServerApp::StopServer() {}

void TFtpServerApp::UpdateClientCount() {}

void TFtpServerApp::ImagesDblClick() {}

void TFtpServerApp::LschealleUser1Click() {}

void TFtpServerApp::Cleardisplay1Click() {}

void TFtpServerApp::SetLanguage(char) {}

void TFtpServerApp::ApplyOptions() {}

void TFtpServerApp::FtpServer1Start(TFtpServer&) {}

void TFtpServerApp::FtpServer1Stop(TFtpServer&) {}

}  // namespace vftp
