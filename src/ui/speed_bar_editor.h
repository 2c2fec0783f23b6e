// TSpeedBarEditor: the speed bar's customising window. Lists every button of the bar with a check box that
// shows or hides it, and moves the selected one up or down; each change is applied to the bar at once and
// stored as the bar's layout (the visible buttons, in bar order). Also applies a stored layout at start.
// Owns its widgets; uses the bar and the settings store it is given.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "config/settings_store.h"

class QListWidget;
class QPushButton;
class QToolBar;

namespace vftp {

class TSpeedBarEditor : public QDialog {
    Q_OBJECT

public:
    TSpeedBarEditor(QToolBar& bar, TSettingsStore& store, QWidget* parent);

    // Fills the list from the bar as it is now and shows the window, not modal.
    void Open();
    void setspeak(char letter);

    // Run on the list as a click does: show or hide the button of a row, move a row by one.
    void SetShown(int row, bool shown);
    void MoveRow(int row, int by);

    // A write that failed names the file (replaceable, so tests see the text).
    std::function<void(const std::string&)> InformationBox;

    // The bar's layout: the visible buttons in bar order, their places one button width apart.
    static TSpeedBarLayout LayoutOf(const QToolBar& bar);
    // Hides every button, then shows the listed ones in their stored order (by place); names the bar does
    // not have are skipped. A layout with no buttons leaves the bar as it is.
    static void ApplyLayout(QToolBar& bar, const TSpeedBarLayout& layout);

private:
    void Fill();
    void Store();

    QToolBar& bar_;
    TSettingsStore& store_;
    QListWidget* list_ = nullptr;
    QPushButton* up_ = nullptr;
    QPushButton* down_ = nullptr;
    QPushButton* close_ = nullptr;
    bool filling_ = false;
};

}  // namespace vftp
