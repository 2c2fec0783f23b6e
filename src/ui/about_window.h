// TInfo: the about window. Names the program, says in one line what it is and shows the version it was
// built as; shown without blocking the main window. Owns its widgets.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace vftp {

class TInfo : public QDialog {
    Q_OBJECT

public:
    explicit TInfo(QWidget* parent);

    // The line of what the program is and the close button, in the letter's language ('E' English).
    void setspeak(char letter);
    // Brings the window up, not modal; a second call raises the one already shown.
    void ShowInfo();

    static QString VersionText();

private:
    QLabel* what_ = nullptr;
    QPushButton* close_ = nullptr;
};

}  // namespace vftp
