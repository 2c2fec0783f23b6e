// Admission and authentication: who may stay connected (blocked addresses, brute force table, one
// connection per address), USER/PASS against the user table, and the write-back of a session's transfer
// counters when it closes. Every decision goes to the event log.
#include <algorithm>
#include <string>

#include "app/ftp_server_app.h"
#include "app/phrase.h"
#include "ftp/ftp_text.h"

namespace vftp {

namespace {

// Operator-visible texts of this file.
constexpr const char* kRefusal = "421 Connection not allowed.\r\n";
constexpr TPhrase kBlockedIp = {"!!!Not allowed IP!!!: IP ", "!!!Gesperrte IP!!!: IP "};
constexpr TPhrase kBruteForce = {"!!!Brute Force Protection!!!: IP ", "!!!Brute Force Protection!!!: IP "};
constexpr TPhrase kAlreadyLoggedIn = {"User already logged in IP ", "Benutzer ist bereits eingeloggt IP "};
constexpr TPhrase kRejectedEnd = {" rejected!!!", " abgewiesen!!!"};
constexpr TPhrase kConnected = {" connected", " verbunden"};
constexpr const char* kIpPart = " IP: ";
constexpr TPhrase kLoggedIn = {" logged in.", " eingeloggt."};
constexpr TPhrase kRejected = {" rejected.", " abgewiesen."};
constexpr TPhrase kWrongPassword = {" tried to login. Wrong passwort.",
                                    " Versuchte sich einzuloggen. Falsches Passwort."};
constexpr const char* kNoPathSpecified = " tried to log in but no path specified";  // English only
constexpr const char* kDisconnectUserPart = " ! User: ";
constexpr TPhrase kDisconnected = {" disconnected", " getrennt"};
constexpr const char* kAnonymousUpper = "ANONYMOUS";
constexpr const char* kAnonymousName = "anonymous";
// Admitted clients start in the virtual root until a login gives them their own home.
constexpr const char* kVirtualHome = "C:\\virtual";

bool IsAnonymousName(std::string_view name) { return UpperAscii(name) == kAnonymousUpper; }

}  // namespace

void TFtpServerApp::FtpServer1ClientConnect(TFtpServer&, TFtpCtrlSocket& Client, int) {
    const std::string address = Client.PeerAddress;
    auto refuse = [&] {
        // Refused before it was listed: its close must not remove another session's entry.
        unlistedSessions_.push_back(Client.SessionId);
        Client.SendText(kRefusal);
        Client.Close();
    };

    // Whole, exact items: no wildcards, no trimming.
    for (const std::string& blocked : Options.ListBox2) {
        if (blocked == address) {
            refuse();
            WriteLog(Say(kBlockedIp) + address + Say(kRejectedEnd));
            return;
        }
    }

    // The table counts failures whether or not the protection is on, so switching it on acts at once.
    const bool blocked = protect_ && protect_->IsBlocked(address);
    if (blocked && Options.cb1) {
        refuse();
        WriteLog(Say(kBruteForce) + address + Say(kRejectedEnd));
        return;
    }

    if (Options.cb3 && ActiveUsers.IndexOf(address) >= 0) {
        Client.SendText(kRefusal);
        Client.Close();
        // Listed although refused: its close removes one entry from each list, like any other.
        ActiveUsers.Add(address);
        UserList.Add(address);
        WriteLog(Say(kAlreadyLoggedIn) + address + Say(kRejectedEnd));
        return;
    }

    Client.HomeDirectory = kVirtualHome;
    WriteLog(DateTimeStamp() + " ! " + address + Say(kConnected));
    UpdateClientCount();
    ActiveUsers.Add(address);
    UserList.Add(address);
}

void TFtpServerApp::FtpServer1Authenticate(TFtpServer&, TFtpCtrlSocket& Client, const std::string& UserName,
                                           const std::string& Password, bool& Authenticated) {
    Authenticated = false;
    const std::string& address = Client.PeerAddress;
    const std::string head = UserLineHead(UserName, address);
    const bool blankName = TrimBlanksAndControls(UserName).empty();
    const bool anonymousName = IsAnonymousName(UserName);
    auto reportFailure = [&] {
        if (protect_) protect_->AddFailure(address);
    };
    auto loginAs = [&](const TUserRecord& record) {
        Client.HomeDirectory = record.Path1.str();
        Client.BytesOut = record.BytesOut;
        Client.BytesIn = record.BytesIn;
        Client.FilesOut = record.FilesOut;
        Client.FilesIn = record.FilesIn;
    };
    const UserTableArray& table = users_.UserTable();

    if (!AnonymousAllowed) {
        if (!blankName && !anonymousName) {
            for (const TUserRecord& record : table) {
                if (record.UserName == UserName && record.Password == Password) {
                    loginAs(record);
                    Authenticated = true;
                    WriteLog(head + Say(kLoggedIn));
                    return;
                }
            }
        }
        WriteLog(head + Say(kRejected));
        reportFailure();
        return;
    }

    if (!blankName) {
        for (const TUserRecord& record : table) {
            if (!anonymousName && record.UserName == UserName) {
                if (record.Password == Password) {
                    loginAs(record);
                    Authenticated = true;
                    WriteLog(head + Say(kLoggedIn));
                    return;
                }
                // Only a wrong password for an existing name counts against the address.
                reportFailure();
                WriteLog(head + Say(kWrongPassword));
                continue;
            }
            if (anonymousName && IsAnonymousName(record.UserName.view())) {
                // The shared account: any password, and its counters stay unloaded.
                Client.HomeDirectory = record.Path1.str();
                Client.UserName = kAnonymousName;
                Authenticated = true;
                WriteLog(head + Say(kLoggedIn));
                return;
            }
        }
    }
    WriteLog(head + kNoPathSpecified);
}

void TFtpServerApp::FtpServer1ClientDisconnect(TFtpServer&, TFtpCtrlSocket& Client, int) {
    const std::string& address = Client.PeerAddress;
    WriteLog(DateTimeStamp() + kDisconnectUserPart + Client.UserName + kIpPart + address + Say(kDisconnected));

    if (Client.FtpState == TFtpCtrlState::ftpcReady) {
        if (TUserRecord* record = users_.FindUser(Client.UserName)) {
            record->BytesOut = Client.BytesOut;
            record->BytesIn = Client.BytesIn;
            record->FilesOut = Client.FilesOut;
            record->FilesIn = Client.FilesIn;
        }
    }

    UpdateClientCount();

    auto unlisted = std::find(unlistedSessions_.begin(), unlistedSessions_.end(), Client.SessionId);
    if (unlisted != unlistedSessions_.end()) {
        unlistedSessions_.erase(unlisted);
        return;
    }
    ActiveUsers.RemoveFirst(address);
    UserList.RemoveFirst(address);
}

std::string TFtpServerApp::getUsernamebyip(const std::string& address) const {
    for (int i = 0; i < engine_->ClientCount(); ++i) {
        const TFtpCtrlSocket* session = engine_->Clients(i);
        if (session && session->PeerAddress == address) return session->UserName;
    }
    return "?";
}

}  // namespace vftp
