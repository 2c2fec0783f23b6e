// Data connection commands: PORT (active mode address), PASV (passive mode listener) and ABOR. Each handler
// checks, acts and leaves its reply in Answer; the connections themselves are ftp_data_connection.cpp's.
#include <arpa/inet.h>

#include <cstring>
#include <exception>

#include "ftp/ftp_errors.h"
#include "ftp/ftp_port_parser.h"
#include "ftp/ftp_replies.h"
#include "ftp/ftp_server.h"
#include "ftp/ftp_text.h"

namespace vftp {

void TFtpServer::CommandPORT(TFtpCtrlSocket& Client, std::string&, std::string& Params, std::string& Answer) {
    if (!CheckLogin(Client, Answer)) return;
    Client.CurrentCommand = ftpcPORT;
    // Data goes only to the client itself: an address of another host would let the server be used to
    // reach that host (FTP bounce).
    auto target = ParsePortCommand(Params);
    if (!target || target->Address != Client.PeerAddress) {
        Answer = reply::msgPortFailed;
        return;
    }
    Client.ActiveAddress = target->Address;
    Client.ActivePort = std::to_string(target->Port);
    Answer = reply::msgPortSuccess;
}

void TFtpServer::CommandPASV(TFtpCtrlSocket& Client, std::string&, std::string&, std::string& Answer) {
    if (!CheckLogin(Client, Answer)) return;
    TWSocket& data = *Client.DataConnection;
    try {
        // The address by which this client reached the server.
        sockaddr_in local{};
        socklen_t localLen = sizeof local;
        if (Client.GetSockName(local, localLen) != 0) throw FtpServerException(WSocketErrorShort(WSAGetLastError()));
        unsigned char address[4];
        std::memcpy(address, &local.sin_addr, sizeof address);

        if (Client.Passive) FreePasvPort(Client);
        data.Close();
        data.SetAddr("0.0.0.0");
        const std::string port = NextPasvPort();
        if (port.empty()) throw FtpServerException(reply::msgNoPasvPorts);
        if (port != "0") Client.PasvPort = std::stoi(port);
        data.SetPort(port);
        data.SetProto("tcp");
        data.OnSessionAvailable = [this, &Client](TCustomWSocket&, int error) {
            AcceptPassiveConnection(Client, error);
        };
        data.OnSessionConnected = nullptr;
        data.OnSessionClosed = nullptr;
        data.OnDataAvailable = nullptr;
        data.ComponentOptions = wsoNoReceiveLoop;
        data.Listen();

        const std::string bound = data.GetBoundPort();
        if (bound.empty() || bound.find_first_not_of("0123456789") != std::string::npos)
            throw FtpServerException(WSocketErrorShort(WSAGetLastError()));
        const int p = std::stoi(bound);
        if (Client.PeerAddress == "127.0.0.1") {
            Answer = FormatReplyArgs(reply::msgPasvLocal, {p / 256, p % 256});
        } else {
            if (!PasvIpAddr.empty()) {
                in_addr announced{};
                if (inet_pton(AF_INET, PasvIpAddr.c_str(), &announced) != 1 || announced.s_addr == INADDR_NONE)
                    throw FtpServerException(reply::msgInvalidPasvIp);
                std::memcpy(address, &announced, sizeof address);
            }
            Answer = FormatReplyArgs(reply::msgPasvRemote,
                                     {address[0], address[1], address[2], address[3], p / 256, p % 256});
        }
        Client.Passive = true;
        Client.PassiveStartPending = false;
        Client.PassiveAccepted = false;
    } catch (const std::exception& e) {
        Answer = FormatReply(reply::msgPasvExcept, e.what());
        try {
            data.Close();
        } catch (const std::exception&) {
            // The reply already says what failed.
        }
        // The port this PASV reserved goes back to the range.
        if (Client.PasvPort != 0) {
            ReleasePasvPort(Client.PasvPort);
            Client.PasvPort = 0;
        }
    }
}

void TFtpServer::CommandABOR(TFtpCtrlSocket& Client, std::string&, std::string&, std::string& Answer) {
    TWSocket& data = *Client.DataConnection;
    if (data.State() == TSocketState::wsConnected) {
        Client.TransferStatus = reply::msgAborRequested;
        Client.TransferAborted = true;
        // The transfer's closed handler sends its abort reply inside this Close, ahead of ours.
        data.Close();
    }
    Answer = reply::msgAborSuccess;
}

}  // namespace vftp
