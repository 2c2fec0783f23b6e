#include "cli/headless_front_end.h"

namespace vftp {

THeadlessFrontEnd::THeadlessFrontEnd(EventLoop& loop, std::FILE* out) : loop_(loop), out_(out) {}

THeadlessFrontEnd::~THeadlessFrontEnd() { Unfollow(); }

void THeadlessFrontEnd::Unfollow() {
    if (followed_ != nullptr) followed_->Unsubscribe(subscription_);
    followed_ = nullptr;
}

void THeadlessFrontEnd::Follow(TLineList& screenLog) {
    Unfollow();
    followed_ = &screenLog;
    subscription_ = screenLog.Subscribe([this](const TLineListChange& change) {
        if (change.kind == TLineListChange::Added) PrintLine(change.text);
    });
}

void THeadlessFrontEnd::PrintLine(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), out_);
    std::fputc('\n', out_);
    // Each line as it happens, also when the output is a pipe or a file.
    std::fflush(out_);
}

void THeadlessFrontEnd::ShowServerStatus(bool listening) { listening_ = listening; }

// The console has no counter label, tray or status bar: the screen log says what matters.
void THeadlessFrontEnd::ShowClientCount(const std::string&, const std::string&) {}

void THeadlessFrontEnd::ShowStartTime(const std::string&) {}

void THeadlessFrontEnd::ShowInformation(const std::string& text) { PrintLine("[i] " + text); }

// Nobody answers on a console: the current letter stays and no choice is stored.
bool THeadlessFrontEnd::AskLanguage(char&) { return false; }

void THeadlessFrontEnd::ApplyLanguage(char) {}

void THeadlessFrontEnd::RequestClose() {
    closeRequested_ = true;
    loop_.Quit();
}

}  // namespace vftp
