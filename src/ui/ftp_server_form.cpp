/*
 * Builds the main window (menu bar, speed bar, header band, a splitter holding the screen log and
 * the address list, status bar and tray icon) and routes every command through Command to the
 * attached application. Actions and menus are registered by control name in actions_ and menus_,
 * and later steps fetch them by that name. The constructor, BuildTray and the list's context menu
 * read actions_ with operator[], which would insert a null pointer for a name not yet made, so
 * BuildMenus must run before the others. Attach must come before Start, and Detach before the
 * application goes. Each front-end call returns at once after DisplayLost.
 */
#include "ui/ftp_server_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/ftp_server_app.h"
#include "ui/about_window.h"
#include "ui/active_users_window.h"
#include "ui/event_loop_bridge.h"
#include "ui/information_box.h"
#include "ui/language_question.h"
#include "ui/line_list_view.h"
#include "ui/logo_splash.h"
#include "ui/options_dialog.h"
#include "ui/ping_window.h"
#include "ui/screen_log_view.h"
#include "ui/speed_bar_editor.h"
#include "ui/status_image.h"
#include "ui/ui_text.h"
#include "ui/user_dialog.h"

namespace vftp {

namespace {

// Used untranslated as the window title, the heading and the first tray hint; only the slogan
// passes through Text.
const char* const kTitle = "The Vostral FTP-Server";
const char* const kSlogan = "Ihre Dateien, Ihr Server";

// What setspeak sets, by control: English, German. Speed-bar items get caption and hint alike.
struct Caption {
    // Looked up first in menus_, then in actions_; a name found in neither is skipped.
    const char* control;
    TPhrase text;
};
// Example: "Sprache1" is in menus_, so ApplyLanguage sets that menu's title; "SpeedItem1" is only
// in actions_, so it sets the action's text and tooltip to the same phrase. These phrases carry no
// '&', so the mnemonics of the design captions disappear after the first switch.
constexpr Caption kCaptions[] = {
    {"File1", {"File", "Datei"}},
    {"MnuStartServer", {"Start Server", "Starte Server"}},
    {"MnuStopServer", {"Stop Server", "Stoppe Server"}},
    {"MnuQuit", {"Close", "Beenden"}},
    {"Tools1", {"Options", "Optionen"}},
    {"Cleardisplay1", {"Clear Display", "Lösche Display"}},
    {"Verwaltung1", {"Users", "Benutzerverwaltung"}},
    {"LschealleUser1", {"Disconnect all Users", "Alle Verbindungen trennen"}},
    {"AktiveUser1", {"Active Users", "Aktive User"}},
    {"Sprache1", {"Language", "Sprache"}},
    {"Deutsch1", {"German", "Deutsch"}},
    {"Englisch1", {"English", "Englisch"}},
    {"ErwiterteOptionen1", {"Advanced options", "Erweiterte Optionen"}},
    {"About1", {"About", "Über"}},
    {"MehrInformationen1", {"Want to know more?", "Sie wollen mehr wissen?"}},
    {"UeberQt1", {"About Qt", "Über Qt"}},
    {"SpeedItem1", {"Start Server", "Starte Server"}},
    {"SpeedItem2", {"Stop Server", "Stoppe Server"}},
    {"SpeedItem3", {"Close", "Beenden"}},
    {"SpeedItem4", {"Clear display", "Lösche Display"}},
    {"SpeedItem5", {"Users", "Benutzerverwaltung"}},
    {"SpeedItem6", {"Disconnect all users", "Alle Verbindungen trennen"}},
    {"SpeedItem7", {"Active Users", "Aktive User"}},
    {"SpeedItem8", {"German language", "Sprache: Deutsch"}},
    {"SpeedItem9", {"English language", "Sprache: Englisch"}},
    {"SpeedItem10", {"Advanced options", "Erweiterte Optionen"}},
    {"SpeedItem11", {"Want to know more", "Sie wollen mehr wissen"}},
    {"EditiereSpeedbar1", {"Edit Menubar", "Editiere Menüleiste"}},
    {"UserInfos1", {"Show user info", "Zeige User Info"}},
    {"PingUser1", {"Ping user", "Ping User"}},
    {"Usertrennen1", {"Disconnect user", "User trennen"}},
    {"ZeigeServer1", {"Show Server", "Zeige Server"}},
    {"Schliessen1", {"Close Server", "Server beenden"}},
};
// These three controls are in neither map; ApplyLanguage sets them directly.
constexpr Caption kStartMinimized = {"StartMinimizedCheckBox", {"Start minimized", "Starte minimiert"}};
constexpr Caption kInfoMemoHint = {"InfoMemo", {"Servermessages", "Servermeldungen"}};
constexpr Caption kListBox1Hint = {"ListBox1", {"Active Users", "Aktive User"}};

}  // namespace

// The bridge is made first, so the program's loop is driven by Qt's loop from the moment the form
// exists.
TFtpServerForm::TFtpServerForm(EventLoop& loop) : bridge_(std::make_unique<TEventLoopBridge>(loop)) {
    setObjectName("FtpServerForm");
    setWindowTitle(kTitle);
    resize(650, 361);
    BuildMenus();
    BuildSpeedBar();

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The band is added through parent->layout(), so column must already exist; it ends up above
    // the splitter.
    BuildHeader(central);
    auto* split = new QSplitter(Qt::Horizontal, central);
    infoMemo_ = new TScreenLogView(split);
    infoMemo_->setObjectName("InfoMemo");
    listBox1_ = new QListWidget(split);
    // Destroyed with the form's own members, which happens before the base window deletes
    // listBox1_ with its other children.
    userListView_ = std::make_unique<TLineListView>(*listBox1_);
    listBox1_->setObjectName("ListBox1");
    QFont bold = listBox1_->font();
    bold.setBold(true);
    listBox1_->setFont(bold);
    QPalette colours = listBox1_->palette();
    colours.setColor(QPalette::Base, QColor(192, 192, 192));
    listBox1_->setPalette(colours);
    // Right-clicking the list shows the widget's own actions. They are the same QAction objects
    // registered in actions_, so ApplyLanguage renames them here too.
    listBox1_->setContextMenuPolicy(Qt::ActionsContextMenu);
    listBox1_->addAction(actions_["UserInfos1"]);
    listBox1_->addAction(actions_["PingUser1"]);
    auto* separator = new QAction(listBox1_);
    separator->setSeparator(true);
    listBox1_->addAction(separator);
    listBox1_->addAction(actions_["Usertrennen1"]);
    // A double click takes the same path as the "UserInfos1" entry.
    QObject::connect(listBox1_, &QListWidget::itemDoubleClicked, this, [this] { ListBox1DblClick(); });
    split->addWidget(infoMemo_);
    split->addWidget(listBox1_);
    // Only the log grows with the window; the start sizes 529 + 121 add up to the 650-pixel width
    // set above.
    split->setStretchFactor(0, 1);
    split->setSizes({529, 121});
    column->addWidget(split, 1);
    setCentralWidget(central);

    statusPanel0_ = new QLabel(this);
    statusPanel0_->setObjectName("StatusBarPanel0");
    statusPanel0_->setMinimumWidth(100);
    auto* panel1 = new QLabel(this);
    panel1->setMinimumWidth(50);
    statusBar()->addWidget(statusPanel0_);
    statusBar()->addWidget(panel1);

    BuildTray();
    // All four are parented to the form and deleted by Qt with it; they are made once and reused.
    aktiv_ = new Takti(this);
    pingTst_ = new TPingTstForm(loop, this);
    info_ = new TInfo(this);
    logo_ = new Tform5(this);
    // Clicking the client count opens the active users window, as the menu entry does.
    RunOnClick(clientCountLabel_, [this] { AktiveUser1Click(); });
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) AppEvents1Activate();
    });
    // Defaults that open real boxes; tests put their own functions here after construction.
    InformationBox = [this](const std::string& text) { OpenInformationBox(this, text); };
    LanguageQuestion = [this](char& letter) { return AskLanguageDialog(this, letter); };
}

TFtpServerForm::~TFtpServerForm() {
    // Detach runs while the application still exists, so the dialogs that hold it are deleted and
    // the views stop following it before any member goes.
    Detach();
    if (tray_ != nullptr) tray_->hide();
}

// Stores the action under name, so later lookups by control name find it. The lambda calls the
// pointer-to-member on this form. Every name used in this file is unique, so no entry is
// overwritten.
QAction* TFtpServerForm::MakeAction(const char* name, const char* designCaption, void (TFtpServerForm::*handler)()) {
    auto* action = new QAction(Text(designCaption), this);
    action->setObjectName(name);
    QObject::connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    actions_[name] = action;
    return action;
}

void TFtpServerForm::BuildMenus() {
    // A null parent puts the menu on the menu bar; otherwise it becomes a submenu. The menu's own
    // action is named name + "Action", for example "Tools1Action".
    auto addMenu = [this](QMenu* parent, const char* name, const char* caption) {
        QMenu* menu = parent == nullptr ? menuBar()->addMenu(Text(caption)) : parent->addMenu(Text(caption));
        menu->setObjectName(name);
        menu->menuAction()->setObjectName(std::string(name).append("Action").c_str());
        menus_[name] = menu;
        return menu;
    };
    QMenu* file = addMenu(nullptr, "File1", "Datei");
    file->addAction(MakeAction("MnuStartServer", "&Start Server", &TFtpServerForm::MnuStartServerClick));
    actions_["MnuStartServer"]->setShortcut(QKeySequence("Ctrl+G"));
    file->addAction(MakeAction("MnuStopServer", "S&top Server", &TFtpServerForm::MnuStopServerClick));
    actions_["MnuStopServer"]->setShortcut(QKeySequence("Ctrl+T"));
    file->addSeparator();
    file->addAction(MakeAction("MnuQuit", "Beenden", &TFtpServerForm::MnuQuitClick));
    actions_["MnuQuit"]->setShortcut(QKeySequence("Ctrl+Q"));

    QMenu* tools = addMenu(nullptr, "Tools1", "&Tools");
    tools->addAction(MakeAction("Cleardisplay1", "Lösche Display", &TFtpServerForm::Cleardisplay1Click));
    actions_["Cleardisplay1"]->setShortcut(QKeySequence("Ctrl+L"));
    tools->addAction(MakeAction("Verwaltung1", "Benutzerverwaltung", &TFtpServerForm::Verwaltung1Click));
    actions_["Verwaltung1"]->setShortcut(QKeySequence("Ctrl+B"));
    tools->addAction(MakeAction("LschealleUser1", "Alle Verbindungen trennen", &TFtpServerForm::LschealleUser1Click));
    actions_["LschealleUser1"]->setShortcut(QKeySequence("Ctrl+A"));
    tools->addAction(MakeAction("AktiveUser1", "Aktive User anzeigen", &TFtpServerForm::AktiveUser1Click));
    actions_["AktiveUser1"]->setShortcut(QKeySequence("Ctrl+Z"));
    // Nested under Tools because tools is passed as the parent.
    QMenu* language = addMenu(tools, "Sprache1", "Sprache");
    language->addAction(MakeAction("Deutsch1", "Deutsch", &TFtpServerForm::Deutsch1Click));
    language->addAction(MakeAction("Englisch1", "Englisch", &TFtpServerForm::Englisch1Click));
    tools->addAction(MakeAction("ErwiterteOptionen1", "Erweiterte Optionen", &TFtpServerForm::ErwiterteOptionen1Click));
    actions_["ErwiterteOptionen1"]->setShortcut(QKeySequence("Ctrl+O"));

    QMenu* about = addMenu(nullptr, "About1", "Über");
    about->addAction(
        MakeAction("MehrInformationen1", "Sie wollen mehr wissen?", &TFtpServerForm::MehrInformationen1Click));
    actions_["MehrInformationen1"]->setShortcut(QKeySequence("Ctrl+H"));
    // The menu's further entry: the toolkit's own about box.
    about->addAction(MakeAction("UeberQt1", "Über Qt", &TFtpServerForm::UeberQt1Click));

    // The context menus' items.
    MakeAction("UserInfos1", "Zeige User Infos", &TFtpServerForm::ListBox1DblClick);
    // Made only to be registered: the constructor, BuildSpeedBar and BuildTray place them by name.
    // "Schliessen1" runs the same handler as "MnuQuit".
    MakeAction("PingUser1", "Ping User", &TFtpServerForm::PingUser1Click);
    MakeAction("Usertrennen1", "User trennen", &TFtpServerForm::Usertrennen1Click);
    MakeAction("ZeigeServer1", "Zeige Server", &TFtpServerForm::ZeigeServer1Click);
    MakeAction("Schliessen1", "Server beenden", &TFtpServerForm::MnuQuitClick);
    MakeAction("EditiereSpeedbar1", "Editiere Menüleiste", &TFtpServerForm::EditiereSpeedbar1Click);
}

// The bar cannot be moved or floated and shows only text, so the captions set by ApplyLanguage are
// what the user sees.
void TFtpServerForm::BuildSpeedBar() {
    auto* bar = addToolBar("SpeedBar1");
    bar->setObjectName("SpeedBar1");
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The bar's own context menu (barpopup); actions added to a tool bar would become buttons.
    auto* barPopup = new QMenu(this);
    barPopup->setObjectName("barpopup");
    barPopup->addAction(actions_["EditiereSpeedbar1"]);
    bar->setContextMenuPolicy(Qt::CustomContextMenu);
    // The click point is local to the bar and is mapped to screen coordinates for the popup.
    QObject::connect(bar, &QToolBar::customContextMenuRequested, this,
                     [bar, barPopup](const QPoint& at) { barPopup->popup(bar->mapToGlobal(at)); });
    struct Item {
        const char* name;
        const char* caption;
        void (TFtpServerForm::*handler)();
        bool shown;
    };
    // In the order of the design layout; the hidden ones wait for the bar's customising window.
    const Item items[] = {
        {"SpeedItem3", "Beenden", &TFtpServerForm::MnuQuitClick, true},
        {"SpeedItem1", "Starte Server", &TFtpServerForm::MnuStartServerClick, true},
        {"SpeedItem2", "Stoppe Server", &TFtpServerForm::MnuStopServerClick, true},
        {"SpeedItem5", "Benutzerverwaltung", &TFtpServerForm::Verwaltung1Click, true},
        {"SpeedItem10", "Erweiterte Optionen", &TFtpServerForm::ErwiterteOptionen1Click, true},
        {"SpeedItem7", "Aktive User anzeigen", &TFtpServerForm::AktiveUser1Click, true},
        {"SpeedItem11", "Sie wollen mehr wissen", &TFtpServerForm::MehrInformationen1Click, true},
        {"SpeedItem4", "Lösche Display", &TFtpServerForm::Cleardisplay1Click, false},
        {"SpeedItem6", "Alle Verbindungen trennen", &TFtpServerForm::LschealleUser1Click, false},
        {"SpeedItem8", "Sprache Deutsch", &TFtpServerForm::Deutsch1Click, false},
        {"SpeedItem9", "Sprache Englisch", &TFtpServerForm::Englisch1Click, false},
    };
    // Hidden items are still added to the bar, only invisible, so a stored layout can show them
    // later. Each action's tooltip is its caption. Separators after SpeedItem2 and SpeedItem7 give
    // three groups: Quit/Start/Stop, Users/Options/Active and the rest. The comparison is against
    // std::string, so it compares contents, not pointers.
    for (const Item& item : items) {
        QAction* action = MakeAction(item.name, item.caption, item.handler);
        action->setToolTip(Text(item.caption));
        action->setVisible(item.shown);
        bar->addAction(action);
        if (item.name == std::string("SpeedItem2") || item.name == std::string("SpeedItem7")) bar->addSeparator();
    }
}

void TFtpServerForm::BuildHeader(QWidget* parent) {
    auto* band = new QWidget(parent);
    band->setObjectName("Panel1");
    band->setFixedHeight(45);
    band->setAutoFillBackground(true);
    QPalette colours = band->palette();
    // The gradient spans a fixed 650 pixels. With Qt's default pad spread, a wider band continues
    // in the end colour.
    QLinearGradient gradient(0, 0, 650, 0);
    gradient.setColorAt(0, QColor(0, 0, 128));
    gradient.setColorAt(1, QColor(90, 140, 220));
    colours.setBrush(QPalette::Window, QBrush(gradient));
    colours.setColor(QPalette::WindowText, Qt::white);
    band->setPalette(colours);
    auto* row = new QHBoxLayout(band);
    row->setContentsMargins(8, 2, 8, 2);

    auto* heading = new QLabel(band);
    heading->setObjectName("HeadLabel1");
    // The title is bold and the slogan small; only the slogan is translated.
    heading->setText(QString("<b>%1</b><br><small>%2</small>").arg(kTitle, Text(kSlogan)));
    row->addWidget(heading, 1);

    // Both lamps sit in the same place and only one is visible at a time. Red shows until the
    // first ShowServerStatus.
    greenImage_ = new TStatusImage(QColor(0, 190, 0), band);
    greenImage_->setObjectName("GreenImage");
    redImage_ = new TStatusImage(QColor(220, 0, 0), band);
    redImage_->setObjectName("RedImage");
    for (TStatusImage* image : {greenImage_, redImage_}) {
        // Goes through Command, so a double click does nothing while no application is attached.
        image->OnDoubleClick = [this] { Command([](TFtpServerApp& app) { app.ImagesDblClick(); }); };
        row->addWidget(image);
    }
    greenImage_->hide();

    clientCountLabel_ = new QLabel(band);
    clientCountLabel_->setObjectName("ClientCountLabel");
    row->addWidget(clientCountLabel_);

    // Starts with the German caption, as the other design captions do.
    startMinimizedCheckBox_ = new QCheckBox(Text(kStartMinimized.text.german), band);
    startMinimizedCheckBox_->setObjectName("StartMinimizedCheckBox");
    // Writes straight into the options. Start's setChecked also fires this, writing back the same
    // value.
    QObject::connect(startMinimizedCheckBox_, &QCheckBox::toggled, this, [this](bool checked) {
        if (app_ != nullptr) app_->Options.StartMinimizedCheckBox = checked;
    });
    row->addWidget(startMinimizedCheckBox_);
    parent->layout()->addWidget(band);
}

void TFtpServerForm::BuildTray() {
    // A desktop without a notification area simply has no tray icon; the window stays in the task bar.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
    // A 16×16 green lamp drawn in code serves as the tray icon.
    tray_ = new QSystemTrayIcon(QIcon(DrawLamp(QColor(0, 190, 0), 16, 16)), this);
    tray_->setObjectName("ASTrayIcon1");
    tray_->setToolTip(kTitle);
    auto* trayMenu = new QMenu(this);
    trayMenu->setObjectName("PopupMenu1");
    trayMenu->addAction(actions_["ZeigeServer1"]);
    trayMenu->addSeparator();
    trayMenu->addAction(actions_["Schliessen1"]);
    tray_->setContextMenu(trayMenu);
    // Only a double click restores the window; the right-click menu comes from setContextMenu.
    QObject::connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick) ZeigeServer1Click();
    });
    tray_->show();
}

void TFtpServerForm::Attach(TFtpServerApp& app) {
    // A second Attach first drops the previous application's dialogs and views.
    Detach();
    app_ = &app;
    infoMemo_->Follow(app.InfoMemo);
    userListView_->Follow(app.UserList);
    // The active users window gets the same application, so both address lists follow one model.
    aktiv_->Attach(app);
}

// The lazily made dialogs hold a reference to the application, so they go with it. Deleting a null
// pointer does nothing, so Detach can run twice.
void TFtpServerForm::Detach() {
    // The options dialog works on the application; it is made again for the next one.
    delete optionen_;
    optionen_ = nullptr;
    delete verwaltung_;
    verwaltung_ = nullptr;
    delete speedBarEditor_;
    speedBarEditor_ = nullptr;
    StopFollowing();
    app_ = nullptr;
}

void TFtpServerForm::StopFollowing() {
    infoMemo_->Unfollow();
    userListView_->Unfollow();
    aktiv_->Detach();
}

void TFtpServerForm::DisplayLost() {
    // app_ is kept, so closeEvent can still run the application's close path. Only the widgets are
    // left alone from now on.
    displayLost_ = true;
    StopFollowing();
}

void TFtpServerForm::Start() {
    // Nothing happens without an attached application.
    if (app_ == nullptr) return;
    // The stored geometry is clamped against the screen the window will really appear on.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // Written before FormCreate runs, so the application sees the real screen size when it
        // handles the stored geometry.
        app_->ScreenWidth = screen->geometry().width();
        app_->ScreenHeight = screen->geometry().height();
    }
    Command([](TFtpServerApp& app) {
        app.FormCreate();
        app.FormShow();
    });
    // Applied only when a layout was stored and the bar is found by its name.
    if (auto layout = app_->Settings().LoadSpeedBarLayout())
        if (auto* bar = findChild<QToolBar*>("SpeedBar1")) TSpeedBarEditor::ApplyLayout(*bar, *layout);
    // Set here and cleared by the first ShowClientCount, so the logo appears once and only when
    // the window is shown at start.
    logoPending_ = !app_->Options.StartMinimizedCheckBox;
    const TWindowSettings& saved = app_->Saved;
    move(saved.Left, saved.Top);
    resize(saved.Width, saved.Height);
    startMinimizedCheckBox_->setChecked(app_->Options.StartMinimizedCheckBox);
    // Three cases: unchecked shows the window; checked without a tray minimises it; checked with a
    // tray leaves it hidden.
    if (!app_->Options.StartMinimizedCheckBox)
        show();
    else if (tray_ == nullptr)
        showMinimized();
    // With a tray the window starts hidden; "Zeige Server" brings it up.
}

// Every menu, speed-bar and lamp command passes through here, so all of them do nothing while
// detached.
void TFtpServerForm::Command(const std::function<void(TFtpServerApp&)>& command) {
    if (app_ != nullptr) command(*app_);
}

void TFtpServerForm::StoreGeometry() {
    // Nothing is written before the application reports Initialized.
    if (app_ == nullptr || !app_->Initialized) return;
    // When minimised or maximised the restored size is stored. Example: closed while maximised
    // from a 650×361 window, Width and Height become 650 and 361. The position still comes from
    // pos().
    QRect normal = isMinimized() || isMaximized() ? normalGeometry() : geometry();
    app_->Saved.Left = pos().x();
    app_->Saved.Top = pos().y();
    app_->Saved.Width = normal.width();
    app_->Saved.Height = normal.height();
}

// --- TFrontEnd -------------------------------------------------------------------------------------------

void TFtpServerForm::ShowServerStatus(bool listening) {
    if (displayLost_) return;
    // Exactly one lamp is shown: green while listening, red otherwise.
    greenImage_->setVisible(listening);
    redImage_->setVisible(!listening);
}

void TFtpServerForm::ShowClientCount(const std::string& label, const std::string& trayHint) {
    if (displayLost_) return;
    clientCountLabel_->setText(Text(label));
    // Start-up ends by counting the clients; the logo follows it once.
    if (logoPending_) {
        logoPending_ = false;
        logo_->ShowLogo();
    }
    // Replaces the title set in BuildTray with the application's hint.
    if (tray_ != nullptr) tray_->setToolTip(Text(trayHint));
}

void TFtpServerForm::ShowStartTime(const std::string& text) {
    if (!displayLost_) statusPanel0_->setText(Text(text));
}

void TFtpServerForm::ShowInformation(const std::string& text) {
    // An empty function shows nothing.
    if (InformationBox && !displayLost_) InformationBox(text);
}

bool TFtpServerForm::AskLanguage(char& letter) {
    // Returns false and leaves letter untouched when no question is set or the display is gone.
    return LanguageQuestion && !displayLost_ ? LanguageQuestion(letter) : false;
}

void TFtpServerForm::ApplyLanguage(char letter) {
    if (displayLost_) return;
    // Text picks the English or the German half of the phrase by letter.
    auto pick = [letter](const Caption& c) { return Text(letter, c.text); };
    for (const Caption& caption : kCaptions) {
        const QString text = pick(caption);
        // A name found in menus_ gets only a title; a menu has no tooltip here.
        if (auto menu = menus_.find(caption.control); menu != menus_.end()) {
            menu->second->setTitle(text);
            continue;
        }
        auto found = actions_.find(caption.control);
        if (found == actions_.end()) continue;
        QAction* action = found->second;
        action->setText(text);
        action->setToolTip(text);
    }
    startMinimizedCheckBox_->setText(pick(kStartMinimized));
    infoMemo_->setToolTip(pick(kInfoMemoHint));
    listBox1_->setToolTip(pick(kListBox1Hint));
    aktiv_->setspeak(letter);
    // The lazily made windows are reached only if they already exist. A window made later takes
    // the language when it is created (see ErwiterteOptionen1Click and EditiereSpeedbar1Click).
    if (optionen_ != nullptr) optionen_->setspeak(letter);
    if (verwaltung_ != nullptr) verwaltung_->setspeak(letter);
    info_->setspeak(letter);
    if (speedBarEditor_ != nullptr) speedBarEditor_->setspeak(letter);
}

void TFtpServerForm::RequestClose() {
    if (displayLost_) return;
    // Set at once, so the caller can read it before the deferred close runs.
    closeRequested_ = true;
    // Not inside the loop turn that asked: the close runs the application's close path.
    QTimer::singleShot(0, this, [this] { close(); });
}

// --- Window events ---------------------------------------------------------------------------------------

void TFtpServerForm::closeEvent(QCloseEvent* event) {
    // The close path runs only while an application is attached and not yet closed, so a second
    // close event does not run it again. The event is then always accepted and Qt's loop told to
    // quit, so a close cannot be vetoed here.
    if (app_ != nullptr && !app_->Closed()) {
        StoreGeometry();
        Command([](TFtpServerApp& app) { app.FormClose(); });
    }
    if (tray_ != nullptr) tray_->hide();
    event->accept();
    QCoreApplication::quit();
}

// The hide is deferred until after this event is handled. HideTaskbarButton checks isMinimized
// again, so a window restored in between stays shown.
void TFtpServerForm::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized())
        QTimer::singleShot(0, this, [this] { HideTaskbarButton(); });
}

void TFtpServerForm::AppEvents1Activate() {
    // With the box unchecked, activation leaves the window alone.
    if (startMinimizedCheckBox_->isChecked()) HideTaskbarButton();
}

// Minimised, the program lives in the tray only. Without a tray the task-bar button is the only way back, and
// a window that is shown is not touched.
void TFtpServerForm::HideTaskbarButton() {
    // Requires both a tray and a minimised window; anything else is a no-op.
    if (tray_ != nullptr && isMinimized()) hide();
}

// --- Commands --------------------------------------------------------------------------------------------

void TFtpServerForm::MnuStartServerClick() {
    Command([](TFtpServerApp& app) { app.StartServer(); });
}

void TFtpServerForm::MnuStopServerClick() {
    Command([](TFtpServerApp& app) { app.StopServer(); });
}

// Goes through closeEvent like any other close.
void TFtpServerForm::MnuQuitClick() { close(); }

void TFtpServerForm::Cleardisplay1Click() {
    Command([](TFtpServerApp& app) { app.Cleardisplay1Click(); });
}

void TFtpServerForm::LschealleUser1Click() {
    Command([](TFtpServerApp& app) { app.LschealleUser1Click(); });
}

void TFtpServerForm::Deutsch1Click() {
    // 'G' selects German and 'E' English.
    Command([](TFtpServerApp& app) { app.SetLanguage('G'); });
}

void TFtpServerForm::Englisch1Click() {
    Command([](TFtpServerApp& app) { app.SetLanguage('E'); });
}

void TFtpServerForm::ZeigeServer1Click() {
    // showNormal brings the window back from hidden or minimised; activate and raise put it in
    // front.
    showNormal();
    activateWindow();
    raise();
}

// --- Active users window -------------------------------------------------------------------------------

void TFtpServerForm::AktiveUser1Click() { aktiv_->AktiveUser1Click(); }

// -1 when nothing is selected; the active users window then selects nothing.
void TFtpServerForm::ListBox1DblClick() { aktiv_->ShowUserInfo(SelectedUserIndex()); }

void TFtpServerForm::Usertrennen1Click() { aktiv_->DisconnectUser(SelectedUserIndex()); }

void TFtpServerForm::PingUser1Click() {
    const int row = SelectedUserIndex();
    // An empty address is passed when no row is selected; otherwise the row's text, the address.
    pingTst_->PingUser(row < 0 ? std::string() : listBox1_->item(row)->text().toStdString());
}

// Both lists hold the same addresses in the same order, so a row here names the same session there.
int TFtpServerForm::SelectedUserIndex() const {
    // The list keeps QListWidget's default single selection, so front() is the only selected item.
    const QList<QListWidgetItem*> selected = listBox1_->selectedItems();
    return selected.isEmpty() ? -1 : listBox1_->row(selected.front());
}

// --- Options dialog ------------------------------------------------------------------------------------

void TFtpServerForm::ErwiterteOptionen1Click() {
    if (app_ == nullptr) return;
    // Made on first use with the current letter, because ApplyLanguage reaches only dialogs that
    // exist. It is reused afterwards until Detach deletes it.
    if (optionen_ == nullptr) {
        optionen_ = new TOptionen(*app_, this);
        optionen_->setspeak(app_->LanguageLetter);
    }
    optionen_->ShowModal();
}

// --- User dialog ---------------------------------------------------------------------------------------

void TFtpServerForm::Verwaltung1Click() {
    if (app_ == nullptr) return;
    if (verwaltung_ == nullptr) {
        verwaltung_ = new Tverwaltung(*app_, this);
        // The user dialog reaches the options through the form, so both share one options dialog.
        verwaltung_->OpenOptions = [this] { ErwiterteOptionen1Click(); };
    }
    verwaltung_->Open();
}

// --- About window and speed bar editor -----------------------------------------------------------------

void TFtpServerForm::MehrInformationen1Click() { info_->ShowInfo(); }

void TFtpServerForm::UeberQt1Click() { QMessageBox::aboutQt(this); }

void TFtpServerForm::EditiereSpeedbar1Click() {
    if (app_ == nullptr) return;
    // Made only if the speed bar is found; otherwise the command does nothing and is tried again
    // next time.
    if (speedBarEditor_ == nullptr) {
        auto* bar = findChild<QToolBar*>("SpeedBar1");
        if (bar == nullptr) return;
        speedBarEditor_ = new TSpeedBarEditor(*bar, app_->Settings(), this);
        // Routed through ShowInformation, so its messages respect DisplayLost and a test's
        // replacement box.
        speedBarEditor_->InformationBox = [this](const std::string& text) { ShowInformation(text); };
        speedBarEditor_->setspeak(app_->LanguageLetter);
    }
    speedBarEditor_->Open();
}

}  // namespace vftp
