/*
 * Builds the ping tool's window and runs a ping through its TPing. A start from PingUser or the
 * Ping button records the host, locks the Ping button and asks for a lookup. DnsLookupDone unlocks
 * the buttons and, on success, points TPing at the resolved address and sends an echo. EchoRequest
 * and EchoReply then report the sent and received data, each step appending a German line to the
 * read-only memo.
 */
#include "ui/ping_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ping.h"
#include "ui/ui_text.h"

namespace vftp {

namespace {

constexpr const char* kCaption = "Vostral FTP Ping";
constexpr const char* kHostLabel = "Rechner:";
constexpr const char* kDefaultHost = "127.0.0.1";
constexpr const char* kPing = "&Ping";
constexpr const char* kCancel = "Abbrechen";
constexpr const char* kOk = "OK";
constexpr const char* kContacting = "Kontaktiere DNS Server '";
constexpr const char* kUnknownHost = "Unbekannter Rechnername '";
constexpr const char* kHost = "Rechner '";
constexpr const char* kIs = "' ist ";
constexpr const char* kSending = "Sende ";
constexpr const char* kBytesTo = " Bytes an ";
constexpr const char* kReceiving = "Empfange ";
constexpr const char* kBytesFrom = " Bytes von ";
constexpr const char* kIn = " in ";
constexpr const char* kMsec = " msec";
constexpr const char* kUnreachable = "Kann Rechner nicht erreichen (";
constexpr const char* kUnreachableEnd = ") : ";

}  // namespace

TPingTstForm::TPingTstForm(EventLoop& loop, QWidget* parent) : QDialog(parent), ping1_(std::make_unique<TPing>(loop)) {
    setObjectName("PingTstForm");
    setWindowTitle(Text(kCaption));
    setWindowModality(Qt::ApplicationModal);

    auto* column = new QVBoxLayout(this);
    auto* row = new QHBoxLayout();
    label1_ = new QLabel(Text(kHostLabel), this);
    label1_->setObjectName("Label1");
    hostEdit_ = new QLineEdit(Text(kDefaultHost), this);
    hostEdit_->setObjectName("HostEdit");
    pingButton_ = new QPushButton(Text(kPing), this);
    pingButton_->setObjectName("PingButton");
    // Ping is the default button, so Enter in the host field starts a ping; the other buttons have
    // autoDefault off, so taking focus does not make them take Enter over.
    pingButton_->setDefault(true);
    cancelButton_ = new QPushButton(Text(kCancel), this);
    cancelButton_->setObjectName("CancelButton");
    cancelButton_->setEnabled(false);
    cancelButton_->setAutoDefault(false);
    row->addWidget(label1_);
    row->addWidget(hostEdit_, 1);
    row->addWidget(pingButton_);
    row->addWidget(cancelButton_);
    column->addLayout(row);
    displayMemo_ = new QPlainTextEdit(this);
    displayMemo_->setObjectName("DisplayMemo");
    displayMemo_->setReadOnly(true);
    column->addWidget(displayMemo_, 1);
    button1_ = new QPushButton(Text(kOk), this);
    button1_->setObjectName("Button1");
    button1_->setAutoDefault(false);
    auto* bottom = new QHBoxLayout();
    bottom->addStretch(1);
    bottom->addWidget(button1_);
    column->addLayout(bottom);

    QObject::connect(pingButton_, &QPushButton::clicked, this, [this] { PingButtonClick(); });
    QObject::connect(cancelButton_, &QPushButton::clicked, this, [this] { CancelButtonClick(); });
    QObject::connect(button1_, &QPushButton::clicked, this, [this] { close(); });

    TPing& ping = *ping1_;
    ping.Icmp().Size = 56;
    ping.Icmp().Timeout = 4000;
    ping.Icmp().TTL = 64;
    ping.Icmp().Flags = 0;
    // The handlers capture this; TPing is owned by the form and destroyed with it.
    ping.OnDnsLookupDone = [this](uint16_t error) { DnsLookupDone(error); };
    ping.OnEchoRequest = [this] { EchoRequest(); };
    ping.OnEchoReply = [this](int replies) { EchoReply(replies); };
    resize(420, 260);
}

// Defined here, where TPing is a complete type, because std::unique_ptr needs that to delete its
// object.
TPingTstForm::~TPingTstForm() = default;

void TPingTstForm::PingUser(const std::string& address) {
    // An empty address only shows the window, with the memo and the host field as the last ping
    // left them.
    if (!address.empty()) {
        hostEdit_->setText(Text(address));
        displayMemo_->clear();
        StartPing(address);
    }
    // Open, not exec: the server keeps running while the window is up.
    open();
}

void TPingTstForm::PingButtonClick() {
    displayMemo_->clear();
    StartPing(hostEdit_->text().toStdString());
}

// Acts on the lookup only: DnsLookupDone disables Cancel again, so an echo already sent cannot be
// stopped here.
void TPingTstForm::CancelButtonClick() { ping1_->CancelResolve(); }

void TPingTstForm::StartPing(const std::string& host) {
    // Kept for the answer's lines, so they name the host that was looked up even if the field is
    // edited meanwhile.
    host_ = host;
    Add(kContacting + host + "'");
    pingButton_->setEnabled(false);
    cancelButton_->setEnabled(true);
    ping1_->ResolveHost(host);
}

void TPingTstForm::Add(const std::string& line) { displayMemo_->appendPlainText(Text(line)); }

void TPingTstForm::DnsLookupDone(int error) {
    // The buttons are restored first, on success and failure alike, so a new ping can be started
    // while the echo is out.
    cancelButton_->setEnabled(false);
    pingButton_->setEnabled(true);
    if (error != 0) {
        Add(kUnknownHost + host_ + "'");
        return;
    }
    // The resolved text is shown and then used as the echo's address.
    Add(kHost + host_ + kIs + ping1_->DnsResult());
    ping1_->SetAddress(ping1_->DnsResult());
    ping1_->SendEcho();
}

void TPingTstForm::EchoRequest() {
    const TICMP& icmp = ping1_->Icmp();
    Add(kSending + std::to_string(icmp.Size) + kBytesTo + icmp.HostName() + " (" + icmp.HostIP() + ")");
}

void TPingTstForm::EchoReply(int replies) {
    const TICMP& icmp = ping1_->Icmp();
    // A nonzero count means a reply came, and its data size and round-trip time are reported; zero
    // means none came, and TICMP's status text gives the reason.
    if (replies != 0) {
        Add(kReceiving + std::to_string(icmp.Reply().DataSize) + kBytesFrom + icmp.HostIP() + kIn +
            std::to_string(icmp.Reply().RoundTripTime) + kMsec);
        return;
    }
    Add(kUnreachable + icmp.HostIP() + kUnreachableEnd + icmp.StatusText());
    // Without an ICMP socket the status alone would not say why.
    if (!icmp.OpenError().empty()) Add(icmp.OpenError());
}

}  // namespace vftp
