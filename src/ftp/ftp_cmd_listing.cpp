// Listing commands: LIST, NLST and MLSD build their whole listing in memory and send it as a download;
// MLST answers one entry on the control connection. Each handler checks, acts and leaves its reply in Answer.
#include <exception>
#include <optional>

#include "ftp/ftp_listing.h"
#include "ftp/ftp_replies.h"
#include "ftp/ftp_server.h"
#include "ftp/ftp_text.h"
#include "platform/stream.h"

namespace vftp {

// A 530 leaves a passive connection waiting: the login check comes before the transfer frame, which gives
// up a passive connection no transfer took.
void TFtpServer::CommandLIST(TFtpCtrlSocket& Client, std::string&, std::string& Params, std::string& Answer) {
    if (!CheckLogin(Client, Answer)) return;
    PrepareListing(Client, ftpcLIST, Params, Answer, ListingKind::Long);
}

void TFtpServer::CommandNLST(TFtpCtrlSocket& Client, std::string&, std::string& Params, std::string& Answer) {
    if (!CheckLogin(Client, Answer)) return;
    PrepareListing(Client, ftpcNLST, Params, Answer, ListingKind::Names);
}

void TFtpServer::CommandMLSD(TFtpCtrlSocket& Client, std::string&, std::string& Params, std::string& Answer) {
    if (!CheckLogin(Client, Answer)) return;
    PrepareListing(Client, ftpcMLSD, Params, Answer, ListingKind::Facts);
}

void TFtpServer::PrepareListing(TFtpCtrlSocket& Client, uint8_t command, std::string& Params, std::string& Answer,
                                ListingKind kind) {
    RunTransferCommand(Client, command, false, reply::msgDirFailed, Answer, [&] {
        const bool detailed = kind != ListingKind::Names;
        try {
            std::string directory = SlashesToBackslashes(Params);
            if (OnBuildDirectory) OnBuildDirectory(*this, Client, directory, detailed);
            if (Client.TransferStream == nullptr) {
                auto* listing = new TMemoryStream;
                Client.TransferStream = listing;
                Client.StreamOwned = true;
                const ListingPattern pattern = ChooseListingPattern(
                    Client.CurrentDirectory, directory,
                    [&](const std::string& name) { return ResolveFilePath(Client, Client.CurrentDirectory, name); });
                BuildListing(*listing, pattern, kind, CurrentListingYear());
                // The application's extra entries (its virtual file, the user's other roots) follow the real ones.
                if (kind != ListingKind::Facts && OnModifyDirEvent)
                    OnModifyDirEvent(*this, Client, directory, detailed);
                if (OnAlterDirectory) OnAlterDirectory(*this, Client, directory, detailed);
                // A hook may have replaced the stream; rewind whatever is there now.
                if (Client.TransferStream) Client.TransferStream->Seek(0, SeekOrigin::Begin);
            }
            Client.LocalFilePath.clear();
            Answer = reply::msgDirOpen;
            PrepareDownloadConnection(Client);
        } catch (const std::exception&) {
            // A half-built listing left behind would be sent by the next RETR in place of its file; a stream
            // the application supplied stays where it is.
            if (Client.StreamOwned) Client.ReleaseTransferStream();
            throw;
        }
    });
}

void TFtpServer::CommandMLST(TFtpCtrlSocket& Client, std::string&, std::string& Params, std::string& Answer) {
    if (!CheckLogin(Client, Answer)) return;
    Client.CurrentCommand = ftpcMLST;
    const std::string name = Params.empty() ? std::string("*.*") : Params;
    const std::string path = ResolveFilePath(Client, Client.CurrentDirectory, name);
    const std::optional<SearchEntry> entry = FindFirstEntry(path, kListingAttrMask);
    if (!entry)
        Answer = FormatReply(reply::msgMlstNotExists, name);
    else
        Answer = MlstReply(name, *entry);
}

}  // namespace vftp
