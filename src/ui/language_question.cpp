/*
 * Asks for the language in a modal dialog that blocks the caller until it closes.
 */
#include "ui/language_question.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vftp {

bool AskLanguageDialog(QWidget* parent, char& letter) {
    QDialog dialog(parent);
    dialog.setObjectName("language");
    dialog.setWindowTitle(QString::fromUtf8("Select language / wähle Sprache"));
    auto* group = new QGroupBox("Language / Sprache", &dialog);
    auto* german = new QRadioButton("Deutsch", group);
    german->setObjectName("RadioButton1");
    auto* english = new QRadioButton("English", group);
    english->setObjectName("RadioButton2");
    (letter == 'E' ? english : german)->setChecked(true);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(german);
    groupLayout->addWidget(english);
    auto* ok = new QPushButton("OK", &dialog);
    ok->setObjectName("Button1");
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(group);
    layout->addWidget(ok, 0, Qt::AlignRight);
    // Closing the window or pressing Escape rejects the dialog, and the letter is then left as it
    // came in.
    if (dialog.exec() != QDialog::Accepted) return false;
    // The two radio buttons share one group, so they exclude each other: not English means German.
    letter = english->isChecked() ? 'E' : 'G';
    return true;
}

}  // namespace vftp
