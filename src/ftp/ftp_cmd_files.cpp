// Placeholder bodies, replaced as the commands are built.
#include "ftp/ftp_server.h"

namespace vftp {

void TFtpServer::CommandDELE(TFtpCtrlSocket&, std::string&, std::string&, std::string& Answer) {
    Answer = "502 Command not implemented.";
}

void TFtpServer::CommandRNFR(TFtpCtrlSocket&, std::string&, std::string&, std::string& Answer) {
    Answer = "502 Command not implemented.";
}

void TFtpServer::CommandRNTO(TFtpCtrlSocket&, std::string&, std::string&, std::string& Answer) {
    Answer = "502 Command not implemented.";
}

void TFtpServer::CommandMKD(TFtpCtrlSocket&, std::string&, std::string&, std::string& Answer) {
    Answer = "502 Command not implemented.";
}

void TFtpServer::CommandRMD(TFtpCtrlSocket&, std::string&, std::string&, std::string& Answer) {
    Answer = "502 Command not implemented.";
}

void TFtpServer::CommandSIZE(TFtpCtrlSocket&, std::string&, std::string&, std::string& Answer) {
    Answer = "502 Command not implemented.";
}

void TFtpServer::CommandMDTM(TFtpCtrlSocket&, std::string&, std::string&, std::string& Answer) {
    Answer = "502 Command not implemented.";
}

void TFtpServer::CommandMD5(TFtpCtrlSocket&, std::string&, std::string&, std::string& Answer) {
    Answer = "502 Command not implemented.";
}


}  // namespace vftp
