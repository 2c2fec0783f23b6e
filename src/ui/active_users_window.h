// Takti: the active users tool window. Lists the connected addresses of the application's ActiveUsers model
// and shows, for the selected one, the user name and the session statistics, refreshed once a second while
// the window is visible; "User trennen" disconnects the selected user. Owns its widgets and its refresh
// timer; uses the attached application.
#pragma once

#include <QDialog>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

class QLabel;
class QListWidget;
class QPushButton;

namespace vftp {

class TFtpServerApp;
class TLineListView;

class Takti : public QDialog {
public:
    explicit Takti(QWidget* parent);
    ~Takti() override;

    void Attach(TFtpServerApp& app);
    void Detach();

    // The three commands of the main window. An index outside the list selects nothing.
    void AktiveUser1Click();         // show, not modal
    void ShowUserInfo(int index);    // select the same index, fill as on a click, show
    void DisconnectUser(int index);  // select the same index, then Button2Click

    // Handlers of the window, public so the main window and tests run them as the controls do.
    void ListBox1Click();
    void Timer1Timer();
    void Button2Click();
    void setspeak(char letter);

    bool Timer1Enabled() const { return timer1_.isActive(); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Select(int index);
    std::string SelectedAddress() const;  // empty when nothing is selected
    void FillOnClick(const std::string& address);

    TFtpServerApp* app_ = nullptr;
    std::unique_ptr<TLineListView> listView_;
    QTimer timer1_;
    QListWidget* listBox1_ = nullptr;
    QLabel* heading_ = nullptr;
    QLabel* captions_[10] = {};  // Label2, Label4, ... in the order of the rows
    QLabel* values_[10] = {};    // Label1, Label3, ...
    QPushButton* button1_ = nullptr;
    QPushButton* button2_ = nullptr;
};

// Runs onClick when the left button is released over widget (a label that opens this window).
void RunOnClick(QWidget* widget, std::function<void()> onClick);

}  // namespace vftp
