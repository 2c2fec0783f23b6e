/*
 * Edits the FTP user table in a grid and copies it back on confirm. Open runs FormShow, which
 * reloads the dialog's options from the settings and the grid from the user table. The search
 * field, the delete-all button and double clicks on path cells act on the grid only. BitBtn1Click
 * and BitBtn3Click pass the grid through CheckAndCopy into the user table, and the OK button also
 * saves the user file and closes. Messages, questions and the folder picker go through the
 * InformationBox, WarningQuestion and FolderPicker handlers, which here open non-blocking boxes
 * and answer through callbacks.
 */
#include "ui/user_dialog.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/ftp_server_app.h"
#include "app/user_row_check.h"
#include "platform/drive_table.h"
#include "ui/information_box.h"
#include "ui/ui_text.h"
#include "ui/user_grid_model.h"

namespace vftp {

namespace {

constexpr TPhrase kWindowCaption = {"FTP Users", "FTP User"};
constexpr TPhrase kLabel1 = {"Search for Usernames", "Suche nach Username:"};
constexpr TPhrase kCheckBox1 = {"anonymous login enabled", "Anonymous login erlaubt"};
constexpr TPhrase kBitBtn2 = {"Advanced options", "Erweiterte Optionen"};
constexpr TPhrase kBitBtn1 = {"Update settings", "Aktualisieren"};
constexpr const char* kBitBtn3 = "OK";
constexpr const char* kSpeedButton1Hint = "Alle User löschen / Delete all users";
constexpr const char* kPickerCaption = "Ordner wählen";
constexpr TPhrase kHelp = {
    "User names and passwords are case-sensitive.\n"
    "In the column \"Path\" enter the folder you share with this user;\n"
    "a double click on a path cell opens the folder picker.\n"
    "To let everyone in, check \"anonymous login enabled\" and enter a user \"anonymous\"\n"
    "whose path all anonymous users share.\n"
    "Rights: r = read only, w = write only, a = read, write and delete.\n"
    "Ratio: uploaded/downloaded, for example 1/1.\n"
    "Finally click \"Update settings\".",
    "Usernamen und Passwörter unterscheiden Groß- und Kleinschreibung.\n"
    "In der Spalte \"Pfad\" tragen Sie den Ordner ein, den Sie für diesen User freigeben;\n"
    "ein Doppelklick auf eine Pfadzelle öffnet die Ordnerauswahl.\n"
    "Soll jeder Zugang haben, aktivieren Sie \"Anonymous login erlaubt\" und legen einen User \"anonymous\" an,\n"
    "dessen Pfad alle anonymen User gemeinsam nutzen.\n"
    "Rechte: r = nur lesen, w = nur schreiben, a = lesen, schreiben und löschen.\n"
    "Ratio: hochgeladen/heruntergeladen, zum Beispiel 1/1.\n"
    "Klicken Sie zum Schluss auf \"Aktualisieren\".",
};
// German in both languages, as the row checks' messages.
constexpr const char* kUserNotFound = "Username nicht gefunden.";
constexpr const char* kEmptyAllQuestion = "Möchten Sie wirklich alle User löschen?";
constexpr const char* kCannotWrite1 = "In ";
constexpr const char* kCannotWrite2 = " kann nicht geschrieben werden";

// Columns 2 to 5 hold folders, so a double click there opens the folder picker instead of the cell
// editor.
bool IsPathColumn(int column) { return column >= 2 && column <= 5; }

// A host folder in the local form the grid holds, without a final "\" unless it is a drive's root.
std::string LocalFolderOf(const std::string& hostFolder) {
    // Text starting with "/" is a host path and is turned into the local form; when HostToLocal
    // gives nothing, the host text is kept, and any other text passes through unchanged.
    std::string local = hostFolder.empty() || hostFolder[0] != '/'
                            ? hostFolder
                            : HostToLocal(NormalizeHostPath(hostFolder)).value_or(hostFolder);
    // The size test keeps a root such as "C:\" (size 3), while "C:\data\" becomes "C:\data".
    if (local.size() > 3 && local.back() == '\\') local.pop_back();
    return local;
}

}  // namespace

Tverwaltung::Tverwaltung(TFtpServerApp& app, QWidget* parent) : QDialog(parent), app_(app) {
    setObjectName("verwaltung");
    resize(760, 520);
    grid_ = new TUserGridModel(this);

    auto* column = new QVBoxLayout(this);
    memo1_ = new QLabel(this);
    memo1_->setObjectName("Memo1");
    memo1_->setAlignment(Qt::AlignCenter);
    memo1_->setWordWrap(true);
    column->addWidget(memo1_);

    auto* searchRow = new QHBoxLayout;
    label1_ = new QLabel(this);
    label1_->setObjectName("Label1");
    edit1_ = new QLineEdit(this);
    edit1_->setObjectName("Edit1");
    label1_->setBuddy(edit1_);
    speedButton1_ = new QToolButton(this);
    speedButton1_->setObjectName("SpeedButton1");
    speedButton1_->setText("X");
    speedButton1_->setToolTip(Text(kSpeedButton1Hint));
    searchRow->addWidget(label1_);
    searchRow->addWidget(edit1_, 1);
    searchRow->addStretch(1);
    searchRow->addWidget(speedButton1_);
    column->addLayout(searchRow);

    stringGrid1_ = new QTableView(this);
    stringGrid1_->setObjectName("StringGrid1");
    stringGrid1_->setModel(grid_);
    stringGrid1_->verticalHeader()->hide();
    stringGrid1_->verticalHeader()->setMinimumSectionSize(1);
    stringGrid1_->verticalHeader()->setDefaultSectionSize(20);
    stringGrid1_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    stringGrid1_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Double click is left out of the triggers because the doubleClicked handler below decides
    // between the cell editor and the folder picker.
    stringGrid1_->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed |
                                  QAbstractItemView::AnyKeyPressed);
    column->addWidget(stringGrid1_, 1);

    auto* buttonRow = new QHBoxLayout;
    checkBox1_ = new QCheckBox(this);
    checkBox1_->setObjectName("CheckBox1");
    bitBtn2_ = new QPushButton(this);
    bitBtn2_->setObjectName("BitBtn2");
    bitBtn1_ = new QPushButton(this);
    bitBtn1_->setObjectName("BitBtn1");
    bitBtn3_ = new QPushButton(Text(kBitBtn3), this);
    bitBtn3_->setObjectName("BitBtn3");
    buttonRow->addWidget(checkBox1_);
    buttonRow->addStretch(1);
    for (QPushButton* button : {bitBtn2_, bitBtn1_, bitBtn3_}) {
        // Enter belongs to the search field, not to a default button.
        button->setAutoDefault(false);
        button->setDefault(false);
        buttonRow->addWidget(button);
    }
    column->addLayout(buttonRow);

    QObject::connect(edit1_, &QLineEdit::returnPressed, this, [this] { Edit1KeyPress(); });
    QObject::connect(speedButton1_, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    QObject::connect(stringGrid1_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        // The current cell is set first because StringGrid1DblClick reads it.
        stringGrid1_->setCurrentIndex(index);
        if (IsPathColumn(index.column()))
            StringGrid1DblClick();
        else
            stringGrid1_->edit(index);
    });
    // The option model follows the box at once; the server reads it at the next confirm.
    QObject::connect(checkBox1_, &QCheckBox::toggled, this, [this](bool checked) { app_.Options.CheckBox1 = checked; });
    QObject::connect(bitBtn2_, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    QObject::connect(bitBtn1_, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    QObject::connect(bitBtn3_, &QPushButton::clicked, this, [this] { BitBtn3Click(); });

    // Open, not exec: the boxes must not hold the server while they wait.
    InformationBox = [this](const std::string& text) { OpenInformationBox(this, text); };
    // The box deletes itself on close, and answer runs from finished, so the caller has already
    // returned before the answer comes.
    WarningQuestion = [this](const std::string& text, std::function<void(bool)> answer) {
        auto* box =
            new QMessageBox(QMessageBox::Warning, windowTitle(), Text(text), QMessageBox::Yes | QMessageBox::No, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(box, &QMessageBox::finished, this,
                         [answer = std::move(answer)](int result) { answer(result == QMessageBox::Yes); });
        box->open();
    };
    // chosen runs only when a folder is selected; cancelling the picker calls nothing.
    FolderPicker = [this](std::function<void(const std::string&)> chosen) {
        auto* picker = new QFileDialog(this, Text(kPickerCaption), "/");
        picker->setFileMode(QFileDialog::Directory);
        picker->setOption(QFileDialog::ShowDirsOnly, true);
        picker->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(picker, &QFileDialog::fileSelected, this,
                         [chosen = std::move(chosen)](const QString& folder) { chosen(folder.toStdString()); });
        picker->open();
    };

    // The texts are set here as well, so the widgets are labelled before the first FormShow.
    setspeak(app_.LanguageLetter);
}

Tverwaltung::~Tverwaltung() = default;

void Tverwaltung::Open() {
    FormShow();
    open();
    // The columns are sized again once the dialog is shown; resizeEvent keeps the widths in step
    // afterwards.
    SizeColumns();
    edit1_->setFocus();
}

void Tverwaltung::FormShow() {
    // The options are reloaded from the settings on every show.
    app_.Settings().LoadUserDialog(app_.Options);
    // setChecked fires toggled only when the state changes, and that writes the same value back
    // into Options.
    checkBox1_->setChecked(app_.Options.CheckBox1);
    // Advanced options works only when an OpenOptions handler is set.
    bitBtn2_->setEnabled(static_cast<bool>(OpenOptions));
    setspeak(app_.LanguageLetter);
    SizeColumns();
    // The grid is reloaded each time, so edits not copied by Update or OK are dropped at the next
    // show.
    grid_->Load(app_.Users().UserTable());
    edit1_->setFocus();
}

void Tverwaltung::setspeak(char letter) {
    setWindowTitle(Text(letter, kWindowCaption));
    label1_->setText(Text(letter, kLabel1));
    checkBox1_->setText(Text(letter, kCheckBox1));
    bitBtn2_->setText(Text(letter, kBitBtn2));
    bitBtn1_->setText(Text(letter, kBitBtn1));
    memo1_->setText(Text(letter, kHelp));
    grid_->SetLanguage(letter);
}

void Tverwaltung::SizeColumns() {
    // All columns get the same width: a 700-pixel grid with 7 columns would give each 700 / 7 - 4
    // = 96.
    const int width = stringGrid1_->width() / TUserGridModel::kColumns - 4;
    for (int c = 0; c < TUserGridModel::kColumns; ++c) stringGrid1_->setColumnWidth(c, width);
}

void Tverwaltung::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    SizeColumns();
}

void Tverwaltung::Edit1KeyPress() {
    const int row = grid_->FindUser(edit1_->text());
    // A negative row means no user of that name was found.
    if (row < 0) {
        if (InformationBox) InformationBox(kUserNotFound);
        return;
    }
    const QModelIndex cell = grid_->index(row, 0);
    stringGrid1_->setCurrentIndex(cell);
    stringGrid1_->scrollTo(cell);
    stringGrid1_->setFocus();
}

void Tverwaltung::SpeedButton1Click() {
    // Without a question handler, the button does nothing.
    if (!WarningQuestion) return;
    WarningQuestion(kEmptyAllQuestion, [this](bool yes) {
        // Only the grid is emptied; the user table changes at the next Update or OK.
        if (yes) grid_->EmptyAll();
    });
}

void Tverwaltung::StringGrid1DblClick() {
    const QModelIndex cell = stringGrid1_->currentIndex();
    // Row and column are captured by value because the picker answers later, when the current cell
    // may have moved.
    if (!cell.isValid() || !IsPathColumn(cell.column()) || !FolderPicker) return;
    const int row = cell.row();
    const int column = cell.column();
    FolderPicker([this, row, column](const std::string& hostFolder) {
        // An empty choice leaves the cell as it was.
        if (!hostFolder.empty()) grid_->SetCell(row, column, Text(LocalFolderOf(hostFolder)));
    });
}

void Tverwaltung::BitBtn2Click() {
    if (OpenOptions) OpenOptions();
}

bool Tverwaltung::CheckAndCopy(bool okButton) {
    // Copied from the box before the rows are checked, so it holds even when the grid is refused.
    app_.AnonymousAllowed = checkBox1_->isChecked();
    // The rules get the program's home folder in local form and, through RatioMessageEnd, which of
    // the two buttons asked.
    const TUserRowRules rules{ProgramFolderLocal(app_.Startup().HomeFolder),
                              okButton ? RatioMessageEnd::Ok : RatioMessageEnd::Update, false};
    // A returned text is a row's refusal; it is shown and the caller stops.
    if (std::optional<std::string> refusal = grid_->Update(app_.Users().UserTable(), rules)) {
        if (InformationBox) InformationBox(*refusal);
        return false;
    }
    return true;
}

// Update copies the grid into the user table without saving the file or closing.
bool Tverwaltung::BitBtn1Click() { return CheckAndCopy(false); }

bool Tverwaltung::BitBtn3Click() {
    if (!CheckAndCopy(true)) return false;
    // The file is written only after the table took the rows.
    UserFileResult saved = app_.Users().SaveUserFile();
    if (!saved.ok) {
        // The table already holds the rows; the operator may retry once the file is writable.
        if (InformationBox) InformationBox(kCannotWrite1 + saved.file + kCannotWrite2 + " (" + saved.error + ")");
        return false;
    }
    // accept ends in done, which stores the options.
    accept();
    return true;
}

// QDialog's accept, reject and window close all pass through done.
void Tverwaltung::done(int result) {
    // The checkbox is stored on every close, however the dialog was left.
    if (!app_.Settings().SaveUserDialog(app_.Options) && InformationBox) InformationBox(app_.Settings().LastError());
    QDialog::done(result);
}

}  // namespace vftp
