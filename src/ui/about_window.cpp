#include "ui/about_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#ifndef VFTP_VERSION
#define VFTP_VERSION "unknown"
#endif

namespace vftp {

namespace {

const char* const kName = "vftp";
// English, German.
const char* const kWhat[] = {"A desktop FTP server for Linux", "Ein FTP-Server für den Linux-Desktop"};
const char* const kClose[] = {"Close", "Schließen"};
const char* const kTitle[] = {"About vftp", "Über vftp"};

}  // namespace

TInfo::TInfo(QWidget* parent) : QDialog(parent) {
    setObjectName("Info");
    setModal(false);
    auto* column = new QVBoxLayout(this);
    auto* name = new QLabel(QString("<h2>%1</h2>").arg(kName), this);
    name->setObjectName("NameLabel");
    what_ = new QLabel(this);
    what_->setObjectName("WhatLabel");
    auto* version = new QLabel(VersionText(), this);
    version->setObjectName("VersionLabel");
    for (QLabel* label : {name, what_, version}) {
        label->setAlignment(Qt::AlignCenter);
        column->addWidget(label);
    }
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    close_ = new QPushButton(this);
    close_->setObjectName("CloseButton");
    QObject::connect(close_, &QPushButton::clicked, this, &QDialog::close);
    row->addWidget(close_);
    row->addStretch(1);
    column->addLayout(row);
    setspeak('G');
}

QString TInfo::VersionText() { return QString("Version %1").arg(VFTP_VERSION); }

void TInfo::setspeak(char letter) {
    const int i = letter == 'E' ? 0 : 1;
    what_->setText(QString::fromUtf8(kWhat[i]));
    close_->setText(QString::fromUtf8(kClose[i]));
    setWindowTitle(QString::fromUtf8(kTitle[i]));
}

void TInfo::ShowInfo() {
    show();
    raise();
    activateWindow();
}

}  // namespace vftp
