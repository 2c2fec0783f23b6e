// Placeholder bodies, replaced as the commands are built.
#include "ftp/ftp_server.h"

namespace vftp {

void TFtpServer::CommandRETR(TFtpCtrlSocket&, std::string&, std::string&, std::string& Answer) {
    Answer = "502 Command not implemented.";
}

void TFtpServer::CommandSTOR(TFtpCtrlSocket&, std::string&, std::string&, std::string& Answer) {
    Answer = "502 Command not implemented.";
}

void TFtpServer::CommandAPPE(TFtpCtrlSocket&, std::string&, std::string&, std::string& Answer) {
    Answer = "502 Command not implemented.";
}

void TFtpServer::CommandSTOU(TFtpCtrlSocket&, std::string&, std::string&, std::string& Answer) {
    Answer = "502 Command not implemented.";
}

void TFtpServer::CommandREST(TFtpCtrlSocket&, std::string&, std::string&, std::string& Answer) {
    Answer = "502 Command not implemented.";
}


void TFtpServer::UploadConnected(TFtpCtrlSocket&, int) {}
void TFtpServer::UploadDataAvailable(TFtpCtrlSocket&, int) {}
void TFtpServer::UploadClosed(TFtpCtrlSocket&, int) {}
void TFtpServer::DownloadConnected(TFtpCtrlSocket&, int) {}
void TFtpServer::DownloadDataSent(TFtpCtrlSocket&, int) {}
void TFtpServer::DownloadClosed(TFtpCtrlSocket&, int) {}
void TFtpServer::SendNextBlock(TFtpCtrlSocket&) {}
void TFtpServer::EndDataConnection(TFtpCtrlSocket&) {}

}  // namespace vftp
