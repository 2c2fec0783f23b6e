// Placeholder bodies, replaced as the commands are built.
#include "ftp/ftp_server.h"

namespace vftp {

void TFtpServer::CommandLIST(TFtpCtrlSocket&, std::string&, std::string&, std::string& Answer) {
    Answer = "502 Command not implemented.";
}

void TFtpServer::CommandNLST(TFtpCtrlSocket&, std::string&, std::string&, std::string& Answer) {
    Answer = "502 Command not implemented.";
}

void TFtpServer::CommandMLSD(TFtpCtrlSocket&, std::string&, std::string&, std::string& Answer) {
    Answer = "502 Command not implemented.";
}

void TFtpServer::CommandMLST(TFtpCtrlSocket&, std::string&, std::string&, std::string& Answer) {
    Answer = "502 Command not implemented.";
}


}  // namespace vftp
