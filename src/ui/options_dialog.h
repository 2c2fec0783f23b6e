// TOptionen: the options dialog. Its five tabs edit the application's option model live, so the handlers
// read each switch and list in force at the moment they decide; "Ok" applies the idle limit and the maximum
// number of users. Shown, it loads the stored values; closed by any way, it saves them. Owns its widgets;
// uses the application it was made for.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "config/options.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace vftp {

class TFtpServerApp;

class TOptionen : public QDialog {
public:
    TOptionen(TFtpServerApp& app, QWidget* parent);

    // Loads the stored values into the option model and the controls, then shows the dialog modally
    // without holding the caller (the server keeps serving while it is open).
    void ShowModal();
    // The captions of the language letter.
    void setspeak(char letter);

    // Replace the information box (tests read its texts); opens a non-blocking box by default.
    std::function<void(const std::string&)> InformationBox;

    // Handlers of the buttons and fields.
    void Button1Click();  // "Ok"
    void Button2Click();  // re-initialise the brute force protection
    void Button3Click();  // add a forbidden type
    void Button4Click();  // remove the selected type
    void Button5Click();  // add a blocked address
    void Button6Click();  // remove the selected address
    void Button7Click();  // reset every user's transfer counters

    void done(int result) override;

private:
    void BuildFtpTab(QTabWidget* tabs);
    void BuildTextFileTab(QTabWidget* tabs);
    void BuildTypesTab(QTabWidget* tabs);
    void BuildAddressTab(QTabWidget* tabs);
    void BuildRatioTab(QTabWidget* tabs);
    QCheckBox* MakeCheckBox(QWidget* page, const char* name, const char* caption, bool TOptions::*field);
    QLineEdit* MakeEdit(QWidget* page, const char* name, const char* text);
    QPushButton* MakeButton(QWidget* page, const char* name, const char* caption, void (TOptionen::*handler)());
    QLabel* MakeLabel(QWidget* page, const char* name, const char* caption);
    // Controls from the option model, without their change handlers firing.
    void ShowOptions();
    void Edit3Change();
    void LimitField(QLineEdit* edit);

    TFtpServerApp& app_;
    QTabWidget* tabs_ = nullptr;
    std::vector<std::pair<QCheckBox*, bool TOptions::*>> checkBoxes_;
    QLineEdit *Edit1_ = nullptr, *Edit2_ = nullptr, *Edit3_ = nullptr, *Edit4_ = nullptr, *Edit5_ = nullptr;
    QPlainTextEdit* Memo1_ = nullptr;
    QListWidget *ListBox1_ = nullptr, *ListBox2_ = nullptr;
    QLabel* slogan_ = nullptr;
    bool showing_ = false;  // controls are being filled from the model
};

}  // namespace vftp
