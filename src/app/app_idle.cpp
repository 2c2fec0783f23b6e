// Session statistics by peer address, KillClient, and the idle supervision that the one-minute timer runs.
// A query reports the last session of the address in the client list, or "?" when there is none.
#include <cmath>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include "app/ftp_server_app.h"
#include "app/phrase.h"

namespace vftp {

namespace {

// Operator-visible texts of this file.
constexpr const char* kUnknown = "?";
constexpr const char* kUserPrefix = "User ";
constexpr TPhrase kIdleMiddle = {" had no traffic for ", " verursachte seit "};
constexpr TPhrase kIdleEnd = {"  minutes. Disconnected!", " Minuten keinen Traffic. Getrennt!"};

constexpr double kMsPerDay = 86400000.0;
constexpr std::int64_t kMsPerMinute = 60000;

// The last session of the client list whose peer address is `address`.
const TFtpCtrlSocket* LastSessionOf(const TFtpServer& engine, const std::string& address) {
    const TFtpCtrlSocket* found = nullptr;
    for (int i = 0; i < engine.ClientCount(); ++i) {
        const TFtpCtrlSocket* session = engine.Clients(i);
        if (session && session->PeerAddress == address) found = session;
    }
    return found;
}

std::string Query(const TFtpServer& engine, const std::string& address,
                  const std::function<std::string(const TFtpCtrlSocket&)>& value) {
    const TFtpCtrlSocket* session = LastSessionOf(engine, address);
    return session ? value(*session) : kUnknown;
}

// Idle since the last command, or since the session began when it has sent none yet; never negative.
TDateTime IdleSpan(const TFtpCtrlSocket& session, TDateTime now) {
    const TDateTime since = session.LastCommandTime != 0 ? session.LastCommandTime : session.SessionStart;
    return now > since ? now - since : 0;
}

// Whole minutes of a span, counted in milliseconds so that 10:00 is never 9 for want of a rounding bit.
std::int64_t WholeMinutes(TDateTime span) { return std::llround(span * kMsPerDay) / kMsPerMinute; }

// Two digits below 100 ("05"), every digit above.
std::string MinutesText(std::int64_t minutes) {
    std::string text = std::to_string(minutes);
    return text.size() < 2 ? "0" + text : text;
}

}  // namespace

std::string TFtpServerApp::getidletime(const std::string& address) const {
    return Query(*engine_, address,
                 [&](const TFtpCtrlSocket& s) { return FormatDateTime(Formats.LongTime, IdleSpan(s, Now())); });
}

std::string TFtpServerApp::getlastcomtime(const std::string& address) const {
    return Query(*engine_, address,
                 [&](const TFtpCtrlSocket& s) { return FormatDateTime(Formats.LongTime, s.LastCommandTime); });
}

std::string TFtpServerApp::seitwann(const std::string& address) const {
    return Query(*engine_, address,
                 [&](const TFtpCtrlSocket& s) { return FormatDateTime(Formats.LongTime, s.SessionStart); });
}

std::string TFtpServerApp::getbytes(const std::string& address) const {
    return Query(*engine_, address, [](const TFtpCtrlSocket& s) { return std::to_string(s.TransferredBytes / 1024); });
}

// The counters hold the true count plus one.
std::string TFtpServerApp::getbytesout(const std::string& address) const {
    return Query(*engine_, address,
                 [](const TFtpCtrlSocket& s) { return std::to_string(std::int64_t{s.BytesOut} - 1); });
}

std::string TFtpServerApp::getbytesin(const std::string& address) const {
    return Query(*engine_, address,
                 [](const TFtpCtrlSocket& s) { return std::to_string(std::int64_t{s.BytesIn} - 1); });
}

std::string TFtpServerApp::getfilesout(const std::string& address) const {
    return Query(*engine_, address,
                 [](const TFtpCtrlSocket& s) { return std::to_string(std::int64_t{s.FilesOut} - 1); });
}

std::string TFtpServerApp::getfilesin(const std::string& address) const {
    return Query(*engine_, address,
                 [](const TFtpCtrlSocket& s) { return std::to_string(std::int64_t{s.FilesIn} - 1); });
}

std::string TFtpServerApp::getpathname(const std::string& address) const {
    return Query(*engine_, address, [](const TFtpCtrlSocket& s) { return s.LocalFilePath; });
}

std::string TFtpServerApp::getfilename(const std::string& address) const {
    return Query(*engine_, address, [](const TFtpCtrlSocket& s) { return s.ClientFileName; });
}

void TFtpServerApp::KillClient(const std::string& address) {
    // Closing only posts the engine's deferred step, so the client list stays as it is during the walk.
    for (int i = 0; i < engine_->ClientCount(); ++i) {
        TFtpCtrlSocket* session = engine_->Clients(i);
        if (session && session->PeerAddress == address) session->Close();
    }
}

void TFtpServerApp::idletimerTimer() {
    const int n = UserList.Count();
    for (int i = 0; i < n; ++i) {
        // One address that fails is skipped; the others of this tick are still examined.
        try {
            if (i >= UserList.Count()) break;
            const std::string address = UserList[i];
            const TFtpCtrlSocket* session = LastSessionOf(*engine_, address);
            if (!session) continue;
            const std::int64_t minutes = WholeMinutes(IdleSpan(*session, Now()));
            if (minutes >= IdleMinutes && Options.cb5) {
                KillClient(address);
                WriteLog(kUserPrefix + address + Say(kIdleMiddle) + MinutesText(minutes) + Say(kIdleEnd));
            }
        } catch (const std::exception&) {
            // Skip this address.
        }
    }
}

}  // namespace vftp
