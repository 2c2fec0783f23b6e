// Tverwaltung: the user dialog. Shows the 250 user slots in a grid over a working copy (TUserGridModel),
// switches anonymous access (the option model's CheckBox1) and copies the checked rows into the user table
// on "Aktualisieren" and "OK" ("OK" also saves the user file and closes). Owns its widgets and the grid
// model; uses the application it was made for. Boxes, the folder picker and the options dialog go through
// replaceable functions, none of which waits inside a loop turn.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;

namespace vftp {

class TFtpServerApp;
class TUserGridModel;

class Tverwaltung : public QDialog {
public:
    explicit Tverwaltung(TFtpServerApp& app, QWidget* parent = nullptr);
    ~Tverwaltung() override;

    // FormShow, then shown window-modal; returns at once.
    void Open();
    // Stored checkbox restored, headings, columns and rows filled from the user table, focus on the search.
    void FormShow();
    // setspeak's part: captions, help text and headings in English for 'E', German otherwise.
    void setspeak(char letter);

    // Handlers of the controls.
    void Edit1KeyPress();        // Enter in the search field
    void SpeedButton1Click();    // empty all rows, after the question
    void StringGrid1DblClick();  // folder picker for the current path cell
    void BitBtn2Click();         // "Erweiterte Optionen"
    bool BitBtn1Click();         // "Aktualisieren"; false when a row stopped it
    bool BitBtn3Click();         // "OK"; false when a row stopped it or the save failed

    TUserGridModel& Grid() { return *grid_; }

    // An information box with one "OK" button.
    std::function<void(const std::string&)> InformationBox;
    // A warning with Yes and No; `answer` receives true for Yes.
    std::function<void(const std::string& text, std::function<void(bool)> answer)> WarningQuestion;
    // The folder picker; `chosen` receives the host folder the operator confirmed.
    std::function<void(std::function<void(const std::string& hostFolder)> chosen)> FolderPicker;
    // Opens the options dialog; while empty, "Erweiterte Optionen" stays disabled.
    std::function<void()> OpenOptions;

protected:
    void done(int result) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool CheckAndCopy(bool okButton);
    void SizeColumns();

    TFtpServerApp& app_;
    TUserGridModel* grid_ = nullptr;
    QLabel* memo1_ = nullptr;
    QLabel* label1_ = nullptr;
    QLineEdit* edit1_ = nullptr;
    QToolButton* speedButton1_ = nullptr;
    QTableView* stringGrid1_ = nullptr;
    QCheckBox* checkBox1_ = nullptr;
    QPushButton* bitBtn2_ = nullptr;
    QPushButton* bitBtn1_ = nullptr;
    QPushButton* bitBtn3_ = nullptr;
};

}  // namespace vftp
