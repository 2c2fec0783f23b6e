// Placeholder bodies, replaced as the commands are built.
#include "ftp/ftp_server.h"

namespace vftp {

void TFtpServer::CommandPORT(TFtpCtrlSocket&, std::string&, std::string&, std::string& Answer) {
    Answer = "502 Command not implemented.";
}

void TFtpServer::CommandPASV(TFtpCtrlSocket&, std::string&, std::string&, std::string& Answer) {
    Answer = "502 Command not implemented.";
}

void TFtpServer::CommandABOR(TFtpCtrlSocket&, std::string&, std::string&, std::string& Answer) {
    Answer = "502 Command not implemented.";
}


void TFtpServer::SetPasvPortRangeStart(int value) { pasvPortRangeStart_ = value; }
void TFtpServer::SetPasvPortRangeSize(int value) { pasvPortRangeSize_ = value; }
void TFtpServer::PrepareUploadConnection(TFtpCtrlSocket&) {}
void TFtpServer::PrepareDownloadConnection(TFtpCtrlSocket&) {}
void TFtpServer::PreparePassiveUpload(TFtpCtrlSocket&) {}
void TFtpServer::PreparePassiveDownload(TFtpCtrlSocket&) {}
void TFtpServer::AcceptPassiveConnection(TFtpCtrlSocket&, int) {}
void TFtpServer::FreePasvPort(TFtpCtrlSocket& Client) { Client.Passive = false; }
std::string TFtpServer::NextPasvPort() { return "0"; }
void TFtpServer::GiveUpPassiveTransfer(TFtpCtrlSocket&, const std::string&, bool) {}
void TFtpServer::AbortTransfer(TFtpCtrlSocket&) {}
void TFtpServer::CloseDataConnection(TFtpCtrlSocket&) {}
void TFtpServer::StartSend(TFtpCtrlSocket&) {}

}  // namespace vftp
