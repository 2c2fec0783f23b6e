/*
 * Runs an FTP control connection by reading bytes into a fixed line buffer, cutting them at each
 * LF, stripping one trailing CR and passing each line to OnCommand. It also holds per-session
 * state such as the peer address, the current directory and the transfer stream with its ownership
 * flag. The data socket is created with the control socket and destroyed with it. A line that
 * fills the buffer without an LF is replaced by OVER. SetRcvSize throws while a partial line is
 * held.
 */
#include "ftp/ftp_ctrl_socket.h"

#include <cstring>

#include "ftp/ftp_errors.h"
#include "ftp/ftp_paths.h"
#include "ftp/ftp_replies.h"
#include "platform/stream.h"

namespace vftp {

namespace {
// The longest line kept whole is 2046 characters plus its LF, because reads stop at rcvSize_ - 1
// bytes.
constexpr int kDefaultRcvSize = 2048;
}

TFtpCtrlSocket::TFtpCtrlSocket(EventLoop& loop)
    : TCustomWSocket(loop), DataConnection(std::make_unique<TWSocket>(loop)) {
    DataConnection->Name = "DataWSocket";
    SetRcvSize(kDefaultRcvSize);
}

TFtpCtrlSocket::~TFtpCtrlSocket() {
    // LineLength is zeroed first, since SetRcvSize refuses to run while a partial line is held.
    LineLength = 0;
    SetRcvSize(0);
    ReleaseTransferStream();
    DataConnection.reset();
}

void TFtpCtrlSocket::ReleaseTransferStream() {
    // Only a stream the socket owns is deleted; a stream supplied by the application is just
    // dropped.
    if (StreamOwned) delete TransferStream;
    TransferStream = nullptr;
    StreamOwned = false;
}

void TFtpCtrlSocket::SetRcvSize(int newSize) {
    if (LineLength != 0) throw EFtpCtrlSocketException(reply::msgDataInBuffer);
    if (rcvSize_ < 0) rcvSize_ = 0;
    if (newSize == rcvSize_) return;
    LineBuffer.reset();
    rcvSize_ = newSize;
    // One byte more than the size, so the zero behind a full buffer never writes past the end.
    if (rcvSize_ > 0) LineBuffer = std::make_unique<char[]>(static_cast<size_t>(rcvSize_) + 1);
}

void TFtpCtrlSocket::SendBanner() {
    SessionStart = Now();
    LastCommandTime = 0;
    CommandsReceived = 0;
    FtpState = TFtpCtrlState::ftpcWaitingUserCode;
    SendText(Banner + "\r\n");
}

void TFtpCtrlSocket::SendReply(const std::string& text) { SendText(text + "\r\n"); }

void TFtpCtrlSocket::ChangeCurrentDirectory(const std::string& newDirectory) {
    CurrentDirectory = ChangeDirectoryText(CurrentDirectory, newDirectory);
}

void TFtpCtrlSocket::Dup(TSocket handle) {
    TCustomWSocket::Dup(handle);
    PeerAddress = TCustomWSocket::GetPeerAddr();
}

void TFtpCtrlSocket::TriggerSessionConnected(int errCode) {
    PeerAddress = TCustomWSocket::GetPeerAddr();
    TCustomWSocket::TriggerSessionConnected(errCode);
}

void TFtpCtrlSocket::TriggerCommand(const char* cmdBuf, int cmdLen) {
    if (OnCommand) OnCommand(*this, cmdBuf, cmdLen);
}

bool TFtpCtrlSocket::TriggerDataAvailable(int /*errCode*/) {
    if (rcvSize_ <= 0 || !LineBuffer) return true;
    int room = rcvSize_ - LineLength - 1;
    if (room <= 0) return true;
    int len = Receive(LineBuffer.get() + LineLength, room);
    if (len <= 0) return true;
    LineLength += len;
    LineBuffer[LineLength] = '\0';

    for (;;) {
        char* lf = static_cast<char*>(std::memchr(LineBuffer.get(), '\n', static_cast<size_t>(LineLength)));
        if (!lf) {
            if (LineLength < rcvSize_ - 1) return true;
            // The buffer is full and holds no line end: the line is too long.
            std::memcpy(LineBuffer.get(), "OVER\r\n", 6);
            LineLength = 6;
            LineBuffer[LineLength] = '\0';
            continue;
        }
        int lineEnd = static_cast<int>(lf - LineBuffer.get());
        HandleLine(lineEnd);
        // When the LF was the last byte held, the buffer is emptied. Otherwise the rest moves to
        // the front and is searched again, because one read can carry several commands.
        if (lineEnd + 1 >= LineLength) {
            LineLength = 0;
            return true;
        }
        std::memmove(LineBuffer.get(), LineBuffer.get() + lineEnd + 1, static_cast<size_t>(LineLength - lineEnd - 1));
        LineLength -= lineEnd + 1;
        LineBuffer[LineLength] = '\0';
    }
}

void TFtpCtrlSocket::HandleLine(int lineEnd) {
    LastCommandTime = Now();
    ++CommandsReceived;
    int len = lineEnd;
    // Only a single CR directly before the LF is removed, so both CRLF and a bare LF end a line.
    if (len >= 2 && LineBuffer[len - 1] == '\r') --len;
    TriggerCommand(LineBuffer.get(), len);
}

}  // namespace vftp
