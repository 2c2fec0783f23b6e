// TFtpServerForm: the operator's main window. Renders the application's models (screen log, connected
// addresses, status, client count, start time) and calls its commands from the menu, the speed bar, the
// status images and the tray icon; it decides nothing itself. Owns its widgets, the tray icon and the bridge
// that runs the program's event loop inside Qt's; uses the application attached to it.
#pragma once

#include <QMainWindow>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/front_end.h"
#include "platform/event_loop.h"

class QAction;
class QCheckBox;
class QLabel;
class QListWidget;
class QMenu;
class QSystemTrayIcon;

namespace vftp {

class TEventLoopBridge;
class TFtpServerApp;
class TLineListView;
class TScreenLogView;
class TStatusImage;
class Takti;
class TPingTstForm;
class TOptionen;
class Tverwaltung;
class TInfo;
class Tform5;
class TSpeedBarEditor;

class TFtpServerForm : public QMainWindow, public TFrontEnd {
public:
    explicit TFtpServerForm(EventLoop& loop);
    ~TFtpServerForm() override;

    // The application is made with this window as its front end, then attached; Detach before it goes.
    void Attach(TFtpServerApp& app);
    void Detach();
    // FormCreate and FormShow of the application, the stored geometry applied, and the window shown (or
    // kept in the tray / minimised when "start minimised" is checked). WMStartup follows from the loop.
    void Start();

    // Replace the modal boxes (tests answer them without a window).
    std::function<void(const std::string&)> InformationBox;
    std::function<bool(char&)> LanguageQuestion;

    bool CloseRequested() const { return closeRequested_; }
    // The display has gone away: no widget may be touched again, so the views stop following the
    // application's models and the front end's calls do nothing (the close path still runs after it).
    void DisplayLost();
    // The application became active: with "start minimised" checked, a minimised window goes back to the tray.
    void AppEvents1Activate();
    // "Erweiterte Optionen": the options dialog, modal (also the user dialog's way to it).
    void ErwiterteOptionen1Click();
    TEventLoopBridge& Bridge() { return *bridge_; }

    // TFrontEnd
    void ShowServerStatus(bool listening) override;
    void ShowClientCount(const std::string& label, const std::string& trayHint) override;
    void ShowStartTime(const std::string& text) override;
    void ShowInformation(const std::string& text) override;
    bool AskLanguage(char& letter) override;
    void ApplyLanguage(char letter) override;  // setspeak
    void RequestClose() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void BuildMenus();
    void BuildSpeedBar();
    void BuildHeader(QWidget* parent);
    void BuildTray();
    QAction* MakeAction(const char* name, const char* designCaption, void (TFtpServerForm::*handler)());
    // Runs a command of the attached application.
    void Command(const std::function<void(TFtpServerApp&)>& command);
    void StoreGeometry();
    // The views stop following the application's models.
    void StopFollowing();
    void HideTaskbarButton();

    // Handlers of the menu, speed bar and tray.
    void MnuStartServerClick();
    void MnuStopServerClick();
    void MnuQuitClick();
    void Cleardisplay1Click();
    void LschealleUser1Click();
    void Deutsch1Click();
    void Englisch1Click();
    void ZeigeServer1Click();
    // The active users window's commands.
    void AktiveUser1Click();
    void ListBox1DblClick();
    void Usertrennen1Click();
    int SelectedUserIndex() const;
    void PingUser1Click();
    void Verwaltung1Click();         // the user dialog, window-modal
    void MehrInformationen1Click();  // the about window, not modal
    void UeberQt1Click();
    void EditiereSpeedbar1Click();  // the speed bar's customising window, not modal

    TFtpServerApp* app_ = nullptr;
    std::unique_ptr<TEventLoopBridge> bridge_;
    std::map<std::string, QAction*> actions_;  // by control name
    std::map<std::string, QMenu*> menus_;
    TStatusImage* greenImage_ = nullptr;
    TStatusImage* redImage_ = nullptr;
    QLabel* clientCountLabel_ = nullptr;
    QCheckBox* startMinimizedCheckBox_ = nullptr;
    TScreenLogView* infoMemo_ = nullptr;
    QListWidget* listBox1_ = nullptr;
    QLabel* statusPanel0_ = nullptr;
    QSystemTrayIcon* tray_ = nullptr;
    std::unique_ptr<TLineListView> userListView_;
    bool closeRequested_ = false;
    bool displayLost_ = false;
    Takti* aktiv_ = nullptr;                     // child window
    TPingTstForm* pingTst_ = nullptr;            // child window
    TOptionen* optionen_ = nullptr;              // child dialog, made when first shown
    Tverwaltung* verwaltung_ = nullptr;          // child dialog, made when first shown
    TInfo* info_ = nullptr;                      // child window
    Tform5* logo_ = nullptr;                     // child window
    TSpeedBarEditor* speedBarEditor_ = nullptr;  // child window, made when first shown
    bool logoPending_ = false;                   // shown once start-up has counted the clients
};

}  // namespace vftp
