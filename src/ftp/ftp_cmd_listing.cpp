// Listing commands: LIST, NLST and MLSD build their whole listing in memory and send it as a download;
// MLST answers one entry on the control connection. Each handler checks, acts and leaves its reply in Answer.
#include <exception>
#include <memory>
#include <optional>

#include "ftp/ftp_listing.h"
#include "ftp/ftp_replies.h"
#include "ftp/ftp_server.h"
#include "ftp/ftp_text.h"
#include "platform/stream.h"

namespace vftp {

void TFtpServer::CommandLIST(TFtpCtrlSocket& Client, std::string&, std::string& Params, std::string& Answer) {
    if (!CheckLogin(Client, Answer)) return;
    Client.CurrentCommand = ftpcLIST;
    PrepareListing(Client, Params, Answer, static_cast<int>(ListingKind::Long));
}

void TFtpServer::CommandNLST(TFtpCtrlSocket& Client, std::string&, std::string& Params, std::string& Answer) {
    if (!CheckLogin(Client, Answer)) return;
    Client.CurrentCommand = ftpcNLST;
    PrepareListing(Client, Params, Answer, static_cast<int>(ListingKind::Names));
}

void TFtpServer::CommandMLSD(TFtpCtrlSocket& Client, std::string&, std::string& Params, std::string& Answer) {
    if (!CheckLogin(Client, Answer)) return;
    Client.CurrentCommand = ftpcMLSD;
    PrepareListing(Client, Params, Answer, static_cast<int>(ListingKind::Facts));
}

void TFtpServer::PrepareListing(TFtpCtrlSocket& Client, std::string& Params, std::string& Answer, int kind) {
    const auto listingKind = static_cast<ListingKind>(kind);
    const bool detailed = listingKind != ListingKind::Names;
    // The running transfer reads TransferStream and owns the passive connection: leave both alone.
    if (DataConnectionBusy(Client)) {
        Answer = FormatReply(reply::msgDirFailed, reply::msgDataBusy);
        return;
    }
    try {
        Client.ReleaseTransferStream();

        std::string directory = SlashesToBackslashes(Params);
        if (OnBuildDirectory) OnBuildDirectory(*this, Client, directory, detailed);
        if (Client.TransferStream == nullptr) {
            auto* listing = new TMemoryStream;
            Client.TransferStream = listing;
            Client.StreamOwned = true;
            const ListingPattern pattern = ChooseListingPattern(
                Client.CurrentDirectory, directory,
                [&](const std::string& name) { return ResolveFilePath(Client, Client.CurrentDirectory, name); });
            BuildListing(*listing, pattern, listingKind, CurrentListingYear());
            // The application's extra entries (its virtual file, the user's other roots) follow the real ones.
            if (listingKind != ListingKind::Facts && OnModifyDirEvent)
                OnModifyDirEvent(*this, Client, directory, detailed);
            if (OnAlterDirectory) OnAlterDirectory(*this, Client, directory, detailed);
            // A hook may have replaced the stream; rewind whatever is there now.
            if (Client.TransferStream) Client.TransferStream->Seek(0, SeekOrigin::Begin);
        }
        Client.LocalFilePath.clear();
        Answer = reply::msgDirOpen;
        PrepareDownloadConnection(Client);
    } catch (const std::exception& e) {
        // A half-built listing left behind would be sent by the next RETR in place of its file.
        if (Client.StreamOwned) {
            delete Client.TransferStream;
            Client.TransferStream = nullptr;
            Client.StreamOwned = false;
        }
        Answer = FormatReply(reply::msgDirFailed, e.what());
    }
    if (Client.Passive && Answer.compare(0, 2, "15") != 0) GiveUpPassiveTransfer(Client, Answer, false);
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
