/*
 * Builds a box with one OK button, titled with the parent's window title, and opens it without
 * blocking. parent must not be null.
 */
#include "ui/information_box.h"

#include <QMessageBox>

#include "ui/ui_text.h"

namespace vftp {

void OpenInformationBox(QWidget* parent, const std::string& text) {
    auto* box = new QMessageBox(QMessageBox::Information, parent->windowTitle(), Text(text), QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

}  // namespace vftp
