// WriteLog: the screen line first, then the day's log file, opened and closed for every line.
#include "app/event_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "app/phrase.h"
#include "ftp/ftp_text.h"

namespace vftp {

namespace {

constexpr const char* kEol = "\r\n";

// Written when the day's file is created.
constexpr const char* kHeaderTitle = "The Vostral FTP Server Logfile";
constexpr const char* kHeaderStars = "******************************";
constexpr const char* kHeaderStart = "Start logging servermessages :";
constexpr const char* kHeaderRule = "________________________________";

// %s: the file and the reason.
constexpr TPhrase kFileFailed = {"Log file %s cannot be written; writing to it is retried with every line",
                                 "Logdatei %s kann nicht geschrieben werden; das Schreiben wird mit jeder Zeile "
                                 "erneut versucht"};

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

TEventLog::TEventLog(std::string homeFolder, const TOptions& options, const TDateFormats& formats,
                     const char& languageLetter, TLineList& screen)
    : homeFolder_(std::move(homeFolder)), options_(options), formats_(formats), languageLetter_(languageLetter),
      screen_(screen) {}

void TEventLog::WriteLog(const std::string& text) {
    // The screen line comes first, so a failing file never costs it.
    screen_.Add(text);
    if (!options_.cb4) return;
    std::string error;
    if (AppendToFile(text, error)) {
        fileErrorShown_ = false;  // a later failure is worth a new report
        return;
    }
    // The server keeps serving; the operator hears of it once per spell of failures.
    if (fileErrorShown_) return;
    fileErrorShown_ = true;
    screen_.Add(FormatReply(PhraseFor(languageLetter_, kFileFailed), error));
}

std::string TEventLog::LogFilePath(TDateTime day) const {
    std::string date = FormatDateTime(formats_.ShortDate, day);
    for (char& c : date) {
        if (std::string_view("./\\: ,;").find(c) != std::string_view::npos) c = '-';
    }
    std::string folder = homeFolder_.empty() ? std::string(".") : homeFolder_;
    if (folder.back() != '/') folder += '/';
    return folder + date + "Log.TXT";
}

bool TEventLog::AppendToFile(const std::string& text, std::string& error) {
    const TDateTime now = Now();
    const std::string path = LogFilePath(now);
    // Creating exclusively tells a new day's file (which gets the header) from one to append to.
    bool created = true;
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) {
        created = false;
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    }
    if (fd < 0) {
        error = path + " (" + std::strerror(errno) + ")";
        return false;
    }
    std::string block;
    if (created) {
        const std::string stamp =
            "Date: " + FormatDateTime(formats_.ShortDate, now) + " Time: " + FormatDateTime(formats_.LongTime, now);
        for (const std::string& line :
             {std::string(kHeaderTitle), std::string(kHeaderStars), stamp, std::string(" "), std::string(kHeaderStart),
              std::string(kHeaderRule), std::string(" "), std::string(" ")}) {
            block += line;
            block += kEol;
        }
    }
    block += text;
    block += kEol;
    bool ok = WriteAll(fd, block);
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) error = path + " (" + std::strerror(err) + ")";
    return ok;
}

}  // namespace vftp
