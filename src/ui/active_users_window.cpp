/*
 * Shows a non-modal tool window listing the addresses of active sessions, with details of the
 * selected one. Attach makes the list follow the app's ActiveUsers through a TLineListView. A
 * click on an entry, and a one-second timer that runs only while the window is shown, both read
 * the selected address and fill the value labels from the app's getters keyed by it. Detach, also
 * run by the destructor, stops the timer and the list and clears app_, after which the list
 * handlers return early. The disconnect button hands the address to the app.
 */
#include "ui/active_users_window.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "app/ftp_server_app.h"
#include "ui/line_list_view.h"
#include "ui/ui_text.h"

namespace vftp {

namespace {

// The detail rows: caption control, its design text, its setspeak texts (none: the caption keeps its design
// text), the value control and its placeholder.
struct Row {
    const char* captionName;
    const char* design;
    TPhrase speak;
    const char* valueName;
    const char* placeholder;
};
// A null english text marks a row whose caption setspeak leaves at its design text.
constexpr TPhrase kKept = {nullptr, nullptr};
constexpr Row kRows[] = {
    {"Label2", "Username:", kKept, "Label1", "??"},
    {"Label4", "Daten insgesammt:", {"Transfered Data:", "Daten insgesammt:"}, "Label3", "??"},
    {"Label6", "Im System seit:", {"Logged in at:", "Im System seit:"}, "Label5", "??.??.??"},
    {"Label8", "Letzte Datei:", {"Last file:", "Letzte Datei:"}, "Label7", "??"},
    {"Label11", "Letzter Zugriff:", {"Last Command:", "Letzter Zugriff:"}, "Label9", "??"},
    {"Label12", "Keine aktivität seit:", {"Idle since:", "Keine Aktivität seit:"}, "Label10", "??:??:??"},
    {"Label13", "BytesOut:", kKept, "Label14", "??"},
    {"Label15", "Filesout:", kKept, "Label16", "??"},
    {"Label17", "BytesIn:", kKept, "Label18", "??"},
    {"Label19", "FilesIn:", kKept, "Label20", "??"},
};
// Indexes kRows, captions_ and values_ alike, so its order must match kRows row for row.
enum RowIndex { User, Bytes, Since, Path, LastCommand, Idle, BytesOut, FilesOut, BytesIn, FilesIn };

constexpr TPhrase kCaption = {"Active Users", "Aktive User"};
constexpr TPhrase kDisconnect = {"Disconnect User", "User trennen"};
constexpr const char* kOk = "OK";
constexpr const char* kKiloBytes = " kB";
constexpr const char* kUnknown = "??";
constexpr const char* kUnknownTime = "??:??:??";
constexpr int kRefreshMs = 1000;

// Calls onClick on a left-button release and still passes the event on, so the widget's own
// handling is unchanged; owned by the widget as its Qt parent.
class ClickFilter : public QObject {
public:
    ClickFilter(QWidget* widget, std::function<void()> onClick) : QObject(widget), onClick_(std::move(onClick)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && onClick_)
            onClick_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onClick_;
};

}  // namespace

Takti::Takti(QWidget* parent) : QDialog(parent) {
    setObjectName("Takti");
    setWindowFlag(Qt::Tool);
    // The window starts with the German texts until setspeak switches them.
    setWindowTitle(Text(kCaption.german));
    setModal(false);

    auto* column = new QVBoxLayout(this);
    heading_ = new QLabel(Text(kCaption.german), this);
    heading_->setObjectName("HeadLabel1");
    QFont bold = heading_->font();
    bold.setBold(true);
    heading_->setFont(bold);
    column->addWidget(heading_);

    listBox1_ = new QListWidget(this);
    listView_ = std::make_unique<TLineListView>(*listBox1_);
    listBox1_->setObjectName("ListBox1");
    listBox1_->setSelectionMode(QAbstractItemView::SingleSelection);
    // itemClicked fires only for a click on an item, so a click on empty list space leaves the
    // details as they are.
    QObject::connect(listBox1_, &QListWidget::itemClicked, this, [this] { ListBox1Click(); });
    column->addWidget(listBox1_, 1);

    auto* grid = new QGridLayout();
    for (int i = 0; i < static_cast<int>(std::size(kRows)); ++i) {
        const Row& row = kRows[i];
        captions_[i] = new QLabel(Text(row.design), this);
        captions_[i]->setObjectName(row.captionName);
        values_[i] = new QLabel(Text(row.placeholder), this);
        values_[i]->setObjectName(row.valueName);
        values_[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(captions_[i], i, 0);
        grid->addWidget(values_[i], i, 1);
    }
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);

    auto* buttons = new QHBoxLayout();
    button2_ = new QPushButton(Text(kDisconnect.german), this);
    button2_->setObjectName("Button2");
    button2_->setAutoDefault(false);
    QObject::connect(button2_, &QPushButton::clicked, this, [this] { Button2Click(); });
    button1_ = new QPushButton(Text(kOk), this);
    button1_->setObjectName("Button1");
    QObject::connect(button1_, &QPushButton::clicked, this, [this] { close(); });
    buttons->addWidget(button2_);
    buttons->addStretch(1);
    buttons->addWidget(button1_);
    column->addLayout(buttons);

    timer1_.setInterval(kRefreshMs);
    QObject::connect(&timer1_, &QTimer::timeout, this, [this] { Timer1Timer(); });
    resize(300, 380);
}

Takti::~Takti() { Detach(); }

void Takti::Attach(TFtpServerApp& app) {
    // Detach runs first, so a second Attach stops following the previous app's list.
    Detach();
    app_ = &app;
    listView_->Follow(app.ActiveUsers);
}

void Takti::Detach() {
    timer1_.stop();
    listView_->Unfollow();
    app_ = nullptr;
}

void Takti::AktiveUser1Click() {
    show();
    raise();
    activateWindow();
}

// Select and then ListBox1Click fill the details for that row before the window comes up; an
// out-of-range index clears the selection, so nothing is refilled.
void Takti::ShowUserInfo(int index) {
    Select(index);
    ListBox1Click();
    AktiveUser1Click();
}

void Takti::DisconnectUser(int index) {
    Select(index);
    Button2Click();
}

void Takti::ListBox1Click() {
    const std::string address = SelectedAddress();
    if (app_ == nullptr || address.empty()) return;
    FillOnClick(address);
}

// Fills only the five rows the click shows; the idle time and the in and out counters are added by
// the timer.
void Takti::FillOnClick(const std::string& address) {
    values_[User]->setText(Text(app_->getUsernamebyip(address)));
    values_[Bytes]->setText(Text(app_->getbytes(address) + kKiloBytes));
    values_[Since]->setText(Text(app_->seitwann(address) + " "));
    values_[Path]->setText(Text(app_->getpathname(address)));
    values_[LastCommand]->setText(Text(app_->getlastcomtime(address)));
}

void Takti::Timer1Timer() {
    // With an empty list every value returns to its placeholder; with entries but none selected,
    // the last values stay shown.
    if (listBox1_->count() == 0) {
        for (RowIndex row : {User, Bytes, Path, BytesOut, FilesOut, BytesIn, FilesIn})
            values_[row]->setText(Text(kUnknown));
        for (RowIndex row : {Since, LastCommand, Idle}) values_[row]->setText(Text(kUnknownTime));
    }
    const std::string address = SelectedAddress();
    if (app_ == nullptr || address.empty()) return;
    FillOnClick(address);
    values_[Idle]->setText(Text(app_->getidletime(address)));
    values_[BytesOut]->setText(Text(app_->getbytesout(address)));
    values_[FilesOut]->setText(Text(app_->getfilesout(address)));
    values_[BytesIn]->setText(Text(app_->getbytesin(address)));
    values_[FilesIn]->setText(Text(app_->getfilesin(address)));
}

void Takti::Button2Click() {
    const std::string address = SelectedAddress();
    if (app_ == nullptr || address.empty()) return;
    // The entry stays until the engine's disconnect removes it.
    app_->KillClient(address);
}

// Rows with kKept captions keep their design text; the heading copies the translated window title.
void Takti::setspeak(char letter) {
    setWindowTitle(Text(letter, kCaption));
    heading_->setText(windowTitle());
    for (int i = 0; i < static_cast<int>(std::size(kRows)); ++i)
        if (kRows[i].speak.english != nullptr) captions_[i]->setText(Text(letter, kRows[i].speak));
    button2_->setText(Text(letter, kDisconnect));
}

void Takti::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The timer runs only while the window is shown, so a hidden window does not poll the app.
    timer1_.start();
}

void Takti::hideEvent(QHideEvent* event) {
    timer1_.stop();
    QDialog::hideEvent(event);
}

// An index outside 0 to count-1 clears both the selection and the current row, so SelectedAddress
// returns empty and the handlers do nothing.
void Takti::Select(int index) {
    if (index >= 0 && index < listBox1_->count()) {
        listBox1_->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    } else {
        listBox1_->clearSelection();
        listBox1_->setCurrentRow(-1);
    }
}

// The filter's parent is the widget, so it is deleted with it; the pointing-hand cursor marks the
// widget as clickable.
void RunOnClick(QWidget* widget, std::function<void()> onClick) {
    widget->installEventFilter(new ClickFilter(widget, std::move(onClick)));
    widget->setCursor(Qt::PointingHandCursor);
}

// The list is single-selection, so the first selected item is the only one; its text is the
// address every app getter is keyed by.
std::string Takti::SelectedAddress() const {
    const QList<QListWidgetItem*> selected = listBox1_->selectedItems();
    if (selected.isEmpty()) return {};
    return selected.front()->text().toStdString();
}

}  // namespace vftp
