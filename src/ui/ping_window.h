// TPingTstForm: the ping tool. Looks the host up without holding the event loop, sends one ICMP echo and
// writes German progress lines into its memo. Owns its widgets and its TPing.
#pragma once

#include <QDialog>
#include <memory>
#include <string>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vftp {

class EventLoop;
class TPing;

class TPingTstForm : public QDialog {
public:
    TPingTstForm(EventLoop& loop, QWidget* parent);
    ~TPingTstForm() override;

    // "Ping User": with an address, ping it at once; then show the window (modal to the application, without
    // holding the loop).
    void PingUser(const std::string& address);
    void PingButtonClick();
    void CancelButtonClick();

    TPing& Ping1() { return *ping1_; }

private:
    void StartPing(const std::string& host);
    void Add(const std::string& line);
    void DnsLookupDone(int error);
    void EchoRequest();
    void EchoReply(int replies);

    std::unique_ptr<TPing> ping1_;
    std::string host_;  // the host of the running ping
    QLabel* label1_ = nullptr;
    QLineEdit* hostEdit_ = nullptr;
    QPushButton* pingButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* button1_ = nullptr;
    QPlainTextEdit* displayMemo_ = nullptr;
};

}  // namespace vftp
