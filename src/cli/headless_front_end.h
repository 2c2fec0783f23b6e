// THeadlessFrontEnd: the application's front end on a console. Screen log lines go to standard output as
// they are added; information boxes are printed; modal questions take their default answer (the language
// question is not confirmed). A close request ends the event loop. Owns nothing but its subscription.
#pragma once

#include <cstdio>
#include <string>

#include "app/front_end.h"
#include "app/line_list.h"
#include "platform/event_loop.h"

namespace vftp {

class THeadlessFrontEnd : public TFrontEnd {
public:
    THeadlessFrontEnd(EventLoop& loop, std::FILE* out);
    ~THeadlessFrontEnd() override;
    THeadlessFrontEnd(const THeadlessFrontEnd&) = delete;
    THeadlessFrontEnd& operator=(const THeadlessFrontEnd&) = delete;

    // Prints the lines added to the screen log from now on; the list must outlive this object.
    void Follow(TLineList& screenLog);
    // Stops printing; call it before the followed list goes.
    void Unfollow();

    void ShowServerStatus(bool listening) override;
    void ShowClientCount(const std::string& label, const std::string& trayHint) override;
    void ShowStartTime(const std::string& text) override;
    void ShowInformation(const std::string& text) override;
    bool AskLanguage(char& letter) override;
    void ApplyLanguage(char letter) override;
    void RequestClose() override;

    bool CloseRequested() const { return closeRequested_; }
    bool Listening() const { return listening_; }

private:
    void PrintLine(const std::string& line);

    EventLoop& loop_;
    std::FILE* out_;
    TLineList* followed_ = nullptr;
    int subscription_ = 0;
    bool closeRequested_ = false;
    bool listening_ = false;
};

}  // namespace vftp
