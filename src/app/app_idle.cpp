// Placeholder bodies, replaced as the application is built.
#include "app/ftp_server_app.h"

namespace vftp {

std::string TFtpServerApp::getidletime(const std::string&) const { return "?"; }

std::string TFtpServerApp::getlastcomtime(const std::string&) const { return "?"; }

std::string TFtpServerApp::seitwann(const std::string&) const { return "?"; }

std::string TFtpServerApp::getbytes(const std::string&) const { return "?"; }

std::string TFtpServerApp::getbytesout(const std::string&) const { return "?"; }

std::string TFtpServerApp::getbytesin(const std::string&) const { return "?"; }

std::string TFtpServerApp::getfilesout(const std::string&) const { return "?"; }

std::string TFtpServerApp::getfilesin(const std::string&) const { return "?"; }

std::string TFtpServerApp::getpathname(const std::string&) const { return "?"; }

std::string TFtpServerApp::getfilename(const std::string&) const { return "?"; }

void TFtpServerApp::KillClient(const std::string&) {}

void TFtpServerApp::idletimerTimer() {}

}  // namespace vftp
