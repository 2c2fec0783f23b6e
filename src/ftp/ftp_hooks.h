// Hook types through which the engine asks the application before it acts. Every hook receives the engine
// first; var parameters are references and the engine uses whatever the handler leaves in them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace vftp {

class TFtpServer;
class TFtpCtrlSocket;
class TWSocket;

using TFtpSrvNotifyEvent = std::function<void(TFtpServer& Sender)>;
using TFtpSrvClientConnectEvent = std::function<void(TFtpServer& Sender, TFtpCtrlSocket& Client, int AError)>;
using TFtpSrvClientCommandEvent = std::function<void(TFtpServer& Sender, TFtpCtrlSocket& Client, std::string& Keyword,
                                                     std::string& Params, std::string& Answer)>;
using TFtpSrvAnswerToClientEvent = std::function<void(TFtpServer& Sender, TFtpCtrlSocket& Client, std::string& Answer)>;
using TFtpSrvAuthenticateEvent =
    std::function<void(TFtpServer& Sender, TFtpCtrlSocket& Client, const std::string& UserName,
                       const std::string& Password, bool& Authenticated)>;
using TFtpSrvChangeDirectoryEvent =
    std::function<void(TFtpServer& Sender, TFtpCtrlSocket& Client, const std::string& Directory, bool& Allowed)>;
using TFtpSrvBuildDirectoryEvent =
    std::function<void(TFtpServer& Sender, TFtpCtrlSocket& Client, std::string& Directory, bool Detailed)>;
using TModifyDirEvent =
    std::function<void(TFtpServer& Sender, TFtpCtrlSocket& Client, const std::string& Directory, bool Detailed)>;
using TFtpSrvValidateXferEvent =
    std::function<void(TFtpServer& Sender, TFtpCtrlSocket& Client, std::string& FilePath, bool& Allowed)>;
using TFtpSrvCalculateMd5Event = std::function<void(TFtpServer& Sender, TFtpCtrlSocket& Client, std::string& FilePath,
                                                    std::string& Md5Sum, bool& Allowed)>;
using TFtpSrvGetUniqueFileNameEvent =
    std::function<void(TFtpServer& Sender, TFtpCtrlSocket& Client, std::string& FileName)>;
using TFtpSrvGetProcessingEvent = std::function<void(TFtpServer& Sender, TFtpCtrlSocket& Client, bool& DelayedSend)>;
using TFtpSrvBuildFilePathEvent =
    std::function<void(TFtpServer& Sender, TFtpCtrlSocket& Client, const std::string& Directory,
                       const std::string& FileName, std::string& NewFileName)>;
using TFtpSrvDataSessionConnectedEvent =
    std::function<void(TFtpServer& Sender, TFtpCtrlSocket& Client, TWSocket& Data, int AError)>;
using TFtpSrvDataAvailableEvent =
    std::function<void(TFtpServer& Sender, TFtpCtrlSocket& Client, TWSocket& Data, uint8_t* Buf, int Len, int AError)>;
using TFtpSrvRetrDataSentEvent =
    std::function<void(TFtpServer& Sender, TFtpCtrlSocket& Client, TWSocket& Data, int AError)>;
// Not among the original hooks: an accepted connection that had to be dropped (out of descriptors or
// memory, or the client already gone), so the application can log it.
using TFtpSrvAcceptErrorEvent = std::function<void(TFtpServer& Sender, int AError)>;

}  // namespace vftp
