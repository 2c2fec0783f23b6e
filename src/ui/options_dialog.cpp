/*
 * Builds the five-tab options dialog in code and ties each control to a field of the application's
 * option model, so every check, edit and list change is written to the model as it happens.
 * ShowOptions copies the model back into the controls with showing_ set, which keeps the change
 * handlers from writing while the controls are filled. ShowModal reloads the stored values before
 * opening, and done saves them however the dialog closes. The button handlers change the model's
 * lists through the option rules and mirror each result in the list widgets, keeping rows and
 * model indexes aligned. setspeak relabels controls by object name from a table of English and
 * German captions.
 */
#include "ui/options_dialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/ftp_server_app.h"
#include "ui/information_box.h"
#include "ui/options_rules.h"
#include "ui/ui_text.h"

namespace vftp {

namespace {

// The boxes of this dialog speak German in both languages.
const char* const kNoExtension = "Bitte keine Dateierweiterung mit angeben";
// Shown when the typed address does not fit the four-part pattern that AddBlockedAddress checks.
const char* const kBadAddress = "Falsches IP Format. Geben Sie die zu sperrende Ip wie folgt ein: xxx.xxx.xxx.xxx";
const char* const kAlreadyBlocked = "Diese IP Nummer ist bereits gesperrt.";

// Tooltip of Button2, whose click resets the brute force protection table.
const char* const kButton2Hint = "Gibt den Zugriff auf gesperrte IP's wieder frei";
// The design texts of the two notes carry hard line breaks. setspeak replaces Memo2 with a
// one-line caption, and Memo3 has no table entry, so it keeps this text in both languages.
const char* const kMemo2Design = "HINWEIS:\nDiese Funktion verhindert \nden Upload von \ngesperrten Dateien.";
const char* const kMemo3Design = "HINWEIS:\nDiese Funktion verhindert \ndas Einloggen \nvon gesperrten \nIP-Nummern.";

// What setspeak sets, by control: English, German. "Optionen" is the window caption.
struct Caption {
    // The object name that setspeak looks up: the dialog itself, a tab page, a button or a label.
    const char* control;
    // Both wordings of the caption, English first and German second, as the comment above says.
    TPhrase text;
};
// setspeak walks every entry, and an entry whose control it cannot find is skipped.
constexpr Caption kCaptions[] = {
    {"Optionen", {"Options", "Optionen"}},
    {"cb1", {"BFP Brute Force Protection", "BFP Brute Force Protection aktivieren"}},
    {"cb2", {"Enable auto-counterattack", "Automatische Gegenmaßnamen aktivieren"}},
    {"Button2", {"REINIT BFP", "BFP neu initialisieren"}},
    {"Label1", {"max. Users (0=unlimited)", "maximal gleichzeitige User (0=unbegrenzt)"}},
    {"cb3", {"No double login", "kein doppeltes Einloggen zulassen"}},
    {"cb4", {"Save messages in logfile", "Ereignisse in Logdatei speichern"}},
    {"cb5", {"Disconnect after", "Clients nach"}},
    {"Label2", {"min. Idletime", "min. ohne Anfrage trennen"}},
    {"cb6", {"Show drives in filesystem", "Freigegebene Laufwerke im Dateisystem anzeigen"}},
    {"logev", {"log all events", "Alle Events loggen"}},
    {"TabSheet2", {"Virtual Textfile", "Virtuelle Textdatei"}},
    {"cb20", {"Show virtual messagefile in filesystem", "Messagedatei in Filesystem einhängen"}},
    {"Label3", {"Filename without extension: ", "Name der Datei ohne Dateierweiterung: "}},
    {"Label4", {"Text in file (Message):", "Inhalt der Datei (Nachricht):"}},
    {"TabSheet3", {"Files not allowed", "Nicht zugelassene Dateien"}},
    {"Label5", {"Filetype not allowed:", "Gesperrter Dateityp:"}},
    {"Button3", {"Add", "Hinzufügen"}},
    {"Memo2",
     {"Information: This feature does not allow the upload of not allowed filetypes.",
      "HINWEIS: Diese Funktion verhindert den Upload von gesperrten Dateien."}},
    {"Label6", {"This filetypes are not allowed:", "Derzeit gesperrte Dateitypen:"}},
    {"Button4", {"Delete selected filetype", "Markierte Dateisperre löschen"}},
    {"TabSheet4", {"Block IP", "IP-Sperre"}},
    {"Label7", {"IP to block:", "gesperrte IP:"}},
    {"Button5", {"Add", "Hinzufügen"}},
    {"Label8", {"This IPs are not allowed:", "Derzeit gesperrte IPs:"}},
    {"Button6", {"Delete selected IP", "Markierte IP löschen"}},
    {"cb200", {"activate Ratio (bytebased ratio)", "Ratio aktivieren (orientiert sich an übertragenen Bytes)"}},
    {"cb201", {"activate Ratio (filebased ratio)", "Ratio aktivieren (orientiert sich an übertragenen Dateien)"}},
    {"Button7", {"Restore ratio default", "Lösche alle bisher gespeicherten Ratiowerte"}},
};
// Kept out of the table because the constructor uses it by name to make the slogan label with its
// German text.
constexpr Caption kSlogan = {"HeadLabel", {"Your server, your rules", "Ihr Server, Ihre Regeln"}};

// Converts each stored line for display. ShowOptions fills both list widgets and the memo with it.
QStringList TextLines(const std::vector<std::string>& lines) {
    QStringList list;
    for (const std::string& line : lines) list << Text(line);
    return list;
}

// The first selected line of a list, -1 when none is selected.
int FirstSelected(const QListWidget* list) {
    // With several rows selected, the lowest one wins. The -1 for no selection makes RemoveLine
    // refuse.
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->isSelected()) return row;
    return -1;
}

// Each page gets a vertical layout that it owns. AddRow and the Build methods rely on this when
// they cast page->layout().
QWidget* AddPage(QTabWidget* tabs, const char* name, const char* caption) {
    auto* page = new QWidget(tabs);
    page->setObjectName(name);
    new QVBoxLayout(page);
    tabs->addTab(page, Text(caption));
    return page;
}

// The trailing stretch keeps the row's widgets packed to the left. The cast is valid only for
// pages made by AddPage.
void AddRow(QWidget* page, std::initializer_list<QWidget*> widgets) {
    auto* row = new QHBoxLayout;
    for (QWidget* widget : widgets) row->addWidget(widget);
    row->addStretch(1);
    static_cast<QVBoxLayout*>(page->layout())->addLayout(row);
}

}  // namespace

// The controls must all exist before ShowOptions fills them, so the tabs are built first and the
// model is shown last.
TOptionen::TOptionen(TFtpServerApp& app, QWidget* parent) : QDialog(parent), app_(app) {
    setObjectName("Optionen");
    setWindowTitle(Text("Optionen"));
    resize(319, 342);
    // Together with open() in ShowModal, this blocks input to other windows without blocking the
    // caller.
    setModal(true);

    auto* column = new QVBoxLayout(this);
    // The slogan starts in German, like the other design captions, until setspeak relabels it.
    slogan_ = new QLabel(Text(kSlogan.text.german), this);
    slogan_->setObjectName(kSlogan.control);
    column->addWidget(slogan_);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName("PageControl1");
    column->addWidget(tabs_, 1);
    // The tabs appear in the order they are built here.
    BuildFtpTab(tabs_);
    BuildTextFileTab(tabs_);
    BuildTypesTab(tabs_);
    BuildAddressTab(tabs_);
    BuildRatioTab(tabs_);
    // The OK button goes on the dialog itself, below the tabs, so it is there on every page.
    auto* ok = MakeButton(this, "Button1", "Ok", &TOptionen::Button1Click);
    column->addWidget(ok, 0, Qt::AlignRight);

    // Set before ShowOptions, so any handler that runs from then on can already raise a box. Tests
    // may replace it afterwards.
    InformationBox = [this](const std::string& text) { OpenInformationBox(this, text); };
    // The controls first show the model as it is at construction. ShowModal reloads from the
    // settings each time the dialog opens.
    ShowOptions();
}

// Stores the box with its member pointer, so ShowOptions can set every box from the model in one
// loop.
QCheckBox* TOptionen::MakeCheckBox(QWidget* page, const char* name, const char* caption, bool TOptions::*field) {
    auto* box = new QCheckBox(Text(caption), page);
    box->setObjectName(name);
    checkBoxes_.emplace_back(box, field);
    QObject::connect(box, &QCheckBox::toggled, this, [this, field](bool checked) {
        // A user's toggle writes the model at once. Toggles caused by ShowOptions are ignored.
        if (!showing_) app_.Options.*field = checked;
    });
    return box;
}

QLineEdit* TOptionen::MakeEdit(QWidget* page, const char* name, const char* text) {
    auto* edit = new QLineEdit(Text(text), page);
    edit->setObjectName(name);
    return edit;
}

// The handler is a pointer to a member function, called on this dialog when the button is clicked.
QPushButton* TOptionen::MakeButton(QWidget* page, const char* name, const char* caption, void (TOptionen::*handler)()) {
    auto* button = new QPushButton(Text(caption), page);
    button->setObjectName(name);
    // Enter in a field must not press a button (and close the dialog).
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
    return button;
}

QLabel* TOptionen::MakeLabel(QWidget* page, const char* name, const char* caption) {
    auto* label = new QLabel(Text(caption), page);
    label->setObjectName(name);
    return label;
}

// Builds the general FTP page: protection switches, login and log switches, the idle limit and the
// user limit.
void TOptionen::BuildFtpTab(QTabWidget* tabs) {
    QWidget* page = AddPage(tabs, "TabSheet1", "FTP-Optionen");
    auto* layout = static_cast<QVBoxLayout*>(page->layout());
    layout->addWidget(MakeCheckBox(page, "cb1", "BFP Brute Force Protection aktivieren", &TOptions::cb1));
    QCheckBox* cb2 = MakeCheckBox(page, "cb2", "Automatische Gegenmaßnahmen aktivieren", &TOptions::cb2);
    // Disabled, so the operator cannot toggle it. ShowOptions still sets its check from the model.
    cb2->setEnabled(false);
    layout->addWidget(cb2);
    QPushButton* button2 = MakeButton(page, "Button2", "BFP neu initialisieren", &TOptionen::Button2Click);
    button2->setToolTip(Text(kButton2Hint));
    AddRow(page, {button2});
    layout->addWidget(MakeCheckBox(page, "cb3", "kein doppeltes einloggen zulassen ", &TOptions::cb3));
    layout->addWidget(MakeCheckBox(page, "cb4", "Ereignisse in Logdatei speichern", &TOptions::cb4));
    // The "10" shown here is replaced from the model by ShowOptions in the constructor.
    Edit2_ = MakeEdit(page, "Edit2", "10");
    Edit2_->setMaximumWidth(40);
    // Stored as raw text and not parsed here. Button1Click has the application apply it.
    QObject::connect(Edit2_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!showing_) app_.Options.Edit2 = Utf8(text);
    });
    AddRow(page, {MakeCheckBox(page, "cb5", "Clients nach", &TOptions::cb5), Edit2_,
                  MakeLabel(page, "Label2", "min. ohne Anfrage trennen")});
    layout->addWidget(MakeCheckBox(page, "cb6", "Freigegebene Laufwerke im Dateisystem anzeigen", &TOptions::cb6));
    layout->addWidget(MakeCheckBox(page, "logev", "alle Events loggen", &TOptions::logev));
    // The maximum number of users, also stored as text and applied by Button1Click.
    Edit1_ = MakeEdit(page, "Edit1", "0");
    Edit1_->setMaximumWidth(40);
    QObject::connect(Edit1_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!showing_) app_.Options.Edit1 = Utf8(text);
    });
    AddRow(page, {MakeLabel(page, "Label1", "Maximal gleichzeitige User (0 = unbegrenzt) :"), Edit1_});
    layout->addStretch(1);
}

void TOptionen::BuildTextFileTab(QTabWidget* tabs) {
    QWidget* page = AddPage(tabs, "TabSheet2", "Virtuelle Textdatei");
    auto* layout = static_cast<QVBoxLayout*>(page->layout());
    layout->addWidget(MakeCheckBox(page, "cb20", "Messagedatei in Filesystem einhängen", &TOptions::cb20));
    layout->addWidget(MakeLabel(page, "Label3", "Name der Datei ohne Dateierweiterung: "));
    Edit3_ = MakeEdit(page, "Edit3", "Readme");
    // Every edit passes through Edit3Change, which refuses a name with a dot.
    QObject::connect(Edit3_, &QLineEdit::textChanged, this, [this] { Edit3Change(); });
    layout->addWidget(Edit3_);
    layout->addWidget(MakeLabel(page, "Label4", "Inhalt der Datei (Nachricht):"));
    Memo1_ = new QPlainTextEdit(page);
    Memo1_->setObjectName("Memo1");
    QObject::connect(Memo1_, &QPlainTextEdit::textChanged, this, [this] {
        // The whole memo is split into lines again on each change. A final newline adds no empty
        // line.
        if (!showing_) app_.Options.Memo1 = LinesOf(Utf8(Memo1_->toPlainText()));
    });
    layout->addWidget(Memo1_, 1);
}

void TOptionen::BuildTypesTab(QTabWidget* tabs) {
    QWidget* page = AddPage(tabs, "TabSheet3", "Nicht zugelassene Dateien ");
    auto* layout = static_cast<QVBoxLayout*>(page->layout());
    Edit4_ = MakeEdit(page, "Edit4", "*.mp3");
    // A text over the field limit is cleared, not cut short.
    QObject::connect(Edit4_, &QLineEdit::textChanged, this, [this] { LimitField(Edit4_); });
    AddRow(page, {MakeLabel(page, "Label5", "Gesperrter Dateityp:"), Edit4_,
                  MakeButton(page, "Button3", "Hinzufügen", &TOptionen::Button3Click)});
    layout->addWidget(MakeLabel(page, "Label6", "Derzeit gesperrte Dateitypen:"));
    ListBox1_ = new QListWidget(page);
    ListBox1_->setObjectName("ListBox1");
    layout->addWidget(ListBox1_, 1);
    AddRow(page, {MakeButton(page, "Button4", "Markierte Dateisperre löschen", &TOptionen::Button4Click)});
    // Memo2 is a label despite its name, so setspeak finds it as a QLabel and replaces its text.
    QLabel* memo2 = MakeLabel(page, "Memo2", kMemo2Design);
    memo2->setWordWrap(true);
    layout->addWidget(memo2);
}

void TOptionen::BuildAddressTab(QTabWidget* tabs) {
    QWidget* page = AddPage(tabs, "TabSheet4", "IP-Sperre");
    auto* layout = static_cast<QVBoxLayout*>(page->layout());
    Edit5_ = MakeEdit(page, "Edit5", "127.0.0.1");
    // Like Edit4: an address text over the field limit is cleared.
    QObject::connect(Edit5_, &QLineEdit::textChanged, this, [this] { LimitField(Edit5_); });
    AddRow(page, {MakeLabel(page, "Label7", "gesperrte IP:"), Edit5_,
                  MakeButton(page, "Button5", "Hinzufügen", &TOptionen::Button5Click)});
    layout->addWidget(MakeLabel(page, "Label8", "Derzeit gesperrte IPs:"));
    ListBox2_ = new QListWidget(page);
    ListBox2_->setObjectName("ListBox2");
    layout->addWidget(ListBox2_, 1);
    AddRow(page, {MakeButton(page, "Button6", "Markierte IP löschen", &TOptionen::Button6Click)});
    QLabel* memo3 = MakeLabel(page, "Memo3", kMemo3Design);
    memo3->setWordWrap(true);
    layout->addWidget(memo3);
}

// Builds the ratio page: the byte-based and file-based switches, and a button that resets every
// user's transfer counters.
void TOptionen::BuildRatioTab(QTabWidget* tabs) {
    QWidget* page = AddPage(tabs, "TabSheet5", "Ratio");
    auto* layout = static_cast<QVBoxLayout*>(page->layout());
    layout->addWidget(
        MakeCheckBox(page, "cb200", "Ratio aktivieren (orientiert sich an übertragenen Bytes)", &TOptions::cb200));
    layout->addWidget(
        MakeCheckBox(page, "cb201", "Ratio aktivieren (orientiert sich an übertragenen Dateien)", &TOptions::cb201));
    AddRow(page,
           {MakeButton(page, "Button7", "Lösche alle bisher gespeicherten Ratiowerte", &TOptionen::Button7Click)});
    layout->addStretch(1);
}

// Setters emit their change signals here too: setChecked when the state changes, setText and
// setPlainText on new text. showing_ turns all those handlers into no-ops, and Edit3Change returns
// early.
void TOptionen::ShowOptions() {
    showing_ = true;
    const TOptions& options = app_.Options;
    for (auto& [box, field] : checkBoxes_) box->setChecked(options.*field);
    Edit1_->setText(Text(options.Edit1));
    Edit2_->setText(Text(options.Edit2));
    Edit3_->setText(Text(options.Edit3));
    // Joined with '\n', the reverse of the LinesOf split that the memo handler uses.
    Memo1_->setPlainText(TextLines(options.Memo1).join('\n'));
    ListBox1_->clear();
    // The list widgets are rebuilt from the model, so row n is model entry n. The remove buttons
    // rely on this.
    ListBox1_->addItems(TextLines(options.ListBox1));
    ListBox2_->clear();
    ListBox2_->addItems(TextLines(options.ListBox2));
    showing_ = false;
}

// A second call while the dialog is open only brings it forward and keeps any changes that are not
// yet saved.
void TOptionen::ShowModal() {
    if (isVisible()) {
        raise();
        activateWindow();
        return;
    }
    // Replaces the option model with the stored values, and ShowOptions then shows them.
    app_.Settings().LoadOptionsDialog(app_.Options);
    ShowOptions();
    // Returns at once, so the server's event loop keeps running while the dialog is open.
    open();
}

// Runs for OK, Escape and closing the window alike, since all of them end in done.
void TOptionen::done(int result) {
    // Read before QDialog::done hides the dialog, so a done on a hidden dialog saves nothing.
    const bool wasOpen = isVisible();
    QDialog::done(result);
    // A failed save shows the settings' last error, if an information box is set.
    if (wasOpen && !app_.Settings().SaveOptionsDialog(app_.Options) && InformationBox)
        InformationBox(app_.Settings().LastError());
}

// Applies the idle limit and user limit first, then saves them through accept and done.
void TOptionen::Button1Click() {
    app_.ApplyOptions();
    // The idle field shows the limit that an unreadable text fell back to.
    showing_ = true;
    Edit2_->setText(Text(app_.Options.Edit2));
    showing_ = false;
    accept();
}

void TOptionen::Button2Click() {
    // Without a protection object there is nothing to reset, and the click does nothing.
    if (TProtectServer* protect = app_.ProtectServer()) protect->ResetTable();
}

void TOptionen::Edit3Change() {
    if (showing_) return;
    // Any dot counts as an extension, so "Readme.txt" is refused with the German box.
    if (NameHasExtension(Utf8(Edit3_->text()))) {
        if (InformationBox) InformationBox(kNoExtension);
        Edit3_->setText(Text(kNameWithoutDot));  // passes the check; this handler runs again and stores it
        return;
    }
    // Only a name without a dot reaches the model.
    app_.Options.Edit3 = Utf8(Edit3_->text());
}

void TOptionen::LimitField(QLineEdit* edit) {
    // Clearing emits textChanged again. The empty text is within the limit, so the handler ends
    // there.
    if (ExceedsFieldLimit(Utf8(edit->text()))) edit->clear();
}

void TOptionen::Button3Click() {
    // AddForbiddenType appends only on success, so back() is the new extension and the widget
    // gains the same row.
    if (AddForbiddenType(app_.Options.ListBox1, Utf8(Edit4_->text())))
        ListBox1_->addItem(Text(app_.Options.ListBox1.back()));
}

void TOptionen::Button4Click() {
    const int row = FirstSelected(ListBox1_);
    // The same row is taken from the model and the widget, which stay aligned as ShowOptions built
    // them.
    if (RemoveLine(app_.Options.ListBox1, row)) delete ListBox1_->takeItem(row);
}

void TOptionen::Button5Click() {
    switch (AddBlockedAddress(app_.Options.ListBox2, Utf8(Edit5_->text()))) {
        // An empty field adds nothing and shows no box.
        case TAddressVerdict::Empty: break;
        case TAddressVerdict::BadFormat:
            if (InformationBox) InformationBox(kBadAddress);
            break;
        case TAddressVerdict::AlreadyBlocked:
            if (InformationBox) InformationBox(kAlreadyBlocked);
            break;
        // The list shows the trimmed text that was stored, not the typed one.
        case TAddressVerdict::Added: ListBox2_->addItem(Text(app_.Options.ListBox2.back())); break;
    }
}

void TOptionen::Button6Click() {
    const int row = FirstSelected(ListBox2_);
    if (RemoveLine(app_.Options.ListBox2, row)) delete ListBox2_->takeItem(row);
}

// Resets the counters at once. Closing the dialog with Cancel does not undo it.
void TOptionen::Button7Click() { app_.Users().ResetTransferCounters(); }

// For each caption, tries the dialog's own name, then a tab page, then any button including check
// boxes, and then a label. The first match takes the text.
void TOptionen::setspeak(char letter) {
    // Picks the phrase's text for the letter, as Text does elsewhere with a letter and a phrase.
    auto pick = [letter](const Caption& c) { return Text(letter, c.text); };
    for (const Caption& caption : kCaptions) {
        const QString text = pick(caption);
        if (objectName() == caption.control) {
            setWindowTitle(text);
        } else if (auto* page = tabs_->findChild<QWidget*>(caption.control); page && tabs_->indexOf(page) >= 0) {
            tabs_->setTabText(tabs_->indexOf(page), text);
        } else if (auto* button = findChild<QAbstractButton*>(caption.control)) {
            button->setText(text);
        } else if (auto* label = findChild<QLabel*>(caption.control)) {
            label->setText(text);
        }
    }
    // The slogan is not in the table, so it is set separately.
    slogan_->setText(pick(kSlogan));
}

}  // namespace vftp
