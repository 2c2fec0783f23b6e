/*
 * Builds a small non-modal dialog of three centred labels and a centred close button. The texts
 * that depend on the language come from setspeak, which the constructor calls once with 'G'.
 */
#include "ui/about_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/ui_text.h"

#ifndef VFTP_VERSION
// Used when the build defines no version, so the label reads "Version unknown".
#define VFTP_VERSION "unknown"
#endif

namespace vftp {

namespace {

const char* const kName = "vftp";
constexpr TPhrase kWhat = {"A desktop FTP server for Linux", "Ein FTP-Server für den Linux-Desktop"};
constexpr TPhrase kClose = {"Close", "Schließen"};
constexpr TPhrase kTitle = {"About vftp", "Über vftp"};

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
    // The name and version texts are fixed; only what_ and close_ are kept as members because
    // setspeak rewrites their text.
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
    what_->setText(Text(letter, kWhat));
    close_->setText(Text(letter, kClose));
    setWindowTitle(Text(letter, kTitle));
}

// raise and activateWindow bring an already open window to the front, so repeated calls never open
// a second one.
void TInfo::ShowInfo() {
    show();
    raise();
    activateWindow();
}

}  // namespace vftp
