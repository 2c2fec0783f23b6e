// TFrontEnd: what the application shows its operator beyond the screen log and the address lists (which
// are models the front end observes). The Qt window and the headless console each implement it.
#pragma once

#include <string>

namespace vftp {

class TFrontEnd {
public:
    virtual ~TFrontEnd() = default;
    // The green (listening) or red (stopped) status image.
    virtual void ShowServerStatus(bool listening) = 0;
    // The client count label and the tray hint.
    virtual void ShowClientCount(const std::string& label, const std::string& trayHint) = 0;
    // Status bar panel 0 ("Startzeit: ..." / "Starttime: ...").
    virtual void ShowStartTime(const std::string& text) = 0;
    // A modal information box with one "OK" button.
    virtual void ShowInformation(const std::string& text) = 0;
    // The modal language question of a first start; true with the chosen letter when confirmed.
    virtual bool AskLanguage(char& letter) = 0;
    // Applies the captions of the letter (setspeak).
    virtual void ApplyLanguage(char letter) = 0;
    // The main window has to close (a second instance); the front end ends its loop.
    virtual void RequestClose() = 0;
};

}  // namespace vftp
