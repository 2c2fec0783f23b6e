/*
 * Lets the operator show, hide and reorder the toolbar's buttons and keeps the stored layout in
 * step. A button is an action whose name has the "SpeedItem" prefix; Items lists them in bar
 * order, and Fill lists rows in that same order, so a row index picks a button. Each change
 * rebuilds the bar through Rebuild, which places separators between sections, then stores LayoutOf
 * and refills the list. ApplyLayout goes the other way, from a stored layout to the bar.
 */
#include "ui/speed_bar_editor.h"

#include <QAction>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/ui_text.h"

namespace vftp {

namespace {

constexpr TPhrase kTitle = {"Edit Menubar", "Editiere Menüleiste"};
constexpr TPhrase kUp = {"Up", "Nach oben"};
constexpr TPhrase kDown = {"Down", "Nach unten"};
constexpr TPhrase kClose = {"Close", "Schließen"};

const char* const kItemPrefix = "SpeedItem";

bool IsItem(const QAction* action) {
    return !action->isSeparator() && action->objectName().startsWith(QLatin1String(kItemPrefix));
}

// The bar's sections, so a separator can stand between them.
int SectionOf(const QString& name) {
    // Buttons 1 to 3 form the first section and button 11 the last; for visible buttons 1, 4 and
    // 11, Rebuild puts a separator before 4 and another before 11.
    if (name == "SpeedItem1" || name == "SpeedItem2" || name == "SpeedItem3") return 0;
    if (name == "SpeedItem11") return 2;
    return 1;
}

std::vector<QAction*> Items(const QToolBar& bar) {
    std::vector<QAction*> items;
    for (QAction* action : bar.actions())
        if (IsItem(action)) items.push_back(action);
    return items;
}

// Puts the buttons on the bar in this order, with a separator where the section changes between two
// visible ones.
void Rebuild(QToolBar& bar, const std::vector<QAction*>& order) {
    for (QAction* action : bar.actions()) {
        bar.removeAction(action);
        // Only separators the bar made itself are deleted; the buttons are only removed and are
        // added back below.
        if (action->isSeparator() && action->parent() == &bar) delete action;
    }
    int lastSection = -1;
    for (QAction* action : order) {
        // Hidden buttons stay in the bar's action list, so Items still finds them, but they do not
        // decide where separators go; no separator comes before the first visible button.
        if (action->isVisible()) {
            const int section = SectionOf(action->objectName());
            if (lastSection >= 0 && section != lastSection) bar.addSeparator();
            lastSection = section;
        }
        bar.addAction(action);
    }
}

QString Plain(const QAction* action) { return action->text().remove(QLatin1Char('&')); }

}  // namespace

TSpeedBarEditor::TSpeedBarEditor(QToolBar& bar, TSettingsStore& store, QWidget* parent)
    : QDialog(parent), bar_(bar), store_(store) {
    setObjectName("SpeedBarEditor");
    setModal(false);
    auto* column = new QVBoxLayout(this);
    list_ = new QListWidget(this);
    list_->setObjectName("SpeedBarList");
    column->addWidget(list_, 1);
    auto* row = new QHBoxLayout;
    up_ = new QPushButton(this);
    up_->setObjectName("UpButton");
    down_ = new QPushButton(this);
    down_->setObjectName("DownButton");
    close_ = new QPushButton(this);
    close_->setObjectName("CloseButton");
    row->addWidget(up_);
    row->addWidget(down_);
    row->addStretch(1);
    row->addWidget(close_);
    column->addLayout(row);
    // Fill's setCheckState raises itemChanged; filling_ keeps that from calling SetShown, which
    // would rebuild and refill the list again.
    QObject::connect(list_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (!filling_) SetShown(list_->row(item), item->checkState() == Qt::Checked);
    });
    QObject::connect(up_, &QPushButton::clicked, this, [this] { MoveRow(list_->currentRow(), -1); });
    QObject::connect(down_, &QPushButton::clicked, this, [this] { MoveRow(list_->currentRow(), 1); });
    QObject::connect(close_, &QPushButton::clicked, this, &QDialog::close);
    setspeak('G');
}

void TSpeedBarEditor::setspeak(char letter) {
    setWindowTitle(Text(letter, kTitle));
    up_->setText(Text(letter, kUp));
    down_->setText(Text(letter, kDown));
    close_->setText(Text(letter, kClose));
    if (isVisible()) Fill();
}

void TSpeedBarEditor::Open() {
    Fill();
    show();
    raise();
    activateWindow();
}

void TSpeedBarEditor::Fill() {
    filling_ = true;
    const int current = list_->currentRow();
    list_->clear();
    for (QAction* action : Items(bar_)) {
        auto* item = new QListWidgetItem(Plain(action), list_);
        item->setData(Qt::UserRole, action->objectName());
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(action->isVisible() ? Qt::Checked : Qt::Unchecked);
    }
    if (current >= 0 && current < list_->count()) list_->setCurrentRow(current);
    filling_ = false;
}

void TSpeedBarEditor::SetShown(int row, bool shown) {
    const std::vector<QAction*> items = Items(bar_);
    if (row < 0 || static_cast<std::size_t>(row) >= items.size()) return;
    items[static_cast<std::size_t>(row)]->setVisible(shown);
    // The order is unchanged; rebuilding redoes the separators, which depend on which buttons are
    // visible.
    Rebuild(bar_, items);
    Store();
    Fill();
}

void TSpeedBarEditor::MoveRow(int row, int by) {
    std::vector<QAction*> items = Items(bar_);
    const int to = row + by;
    const int count = static_cast<int>(items.size());
    // Moving the first row up or the last row down leaves everything as it is.
    if (row < 0 || row >= count || to < 0 || to >= count) return;
    std::swap(items[static_cast<std::size_t>(row)], items[static_cast<std::size_t>(to)]);
    Rebuild(bar_, items);
    Store();
    Fill();
    list_->setCurrentRow(to);
}

void TSpeedBarEditor::Store() {
    // A failed write is reported only when InformationBox is set; the bar keeps the change either
    // way.
    if (!store_.SaveMainWindowStore(LayoutOf(bar_)) && InformationBox) InformationBox(store_.LastError());
}

TSpeedBarLayout TSpeedBarEditor::LayoutOf(const QToolBar& bar) {
    TSpeedBarLayout layout;
    int left = 0;
    for (const QAction* action : Items(bar)) {
        if (!action->isVisible()) continue;
        // Places run left to right on one row: with visible A and C, A gets left 0 and C gets left
        // BtnWidth, while hidden buttons get no entry.
        layout.Buttons.push_back({action->objectName().toStdString(), left, 0});
        left += layout.BtnWidth;
    }
    return layout;
}

void TSpeedBarEditor::ApplyLayout(QToolBar& bar, const TSpeedBarLayout& layout) {
    if (layout.Buttons.empty()) return;
    std::vector<TSpeedBarButton> stored = layout.Buttons;
    // Sorted by Top, then Left, so the stored places give the order; equal places keep their
    // stored order.
    std::stable_sort(stored.begin(), stored.end(), [](const TSpeedBarButton& a, const TSpeedBarButton& b) {
        return a.Top != b.Top ? a.Top < b.Top : a.Left < b.Left;
    });
    std::vector<QAction*> items = Items(bar);
    std::vector<QAction*> order;
    for (const TSpeedBarButton& button : stored) {
        auto found = std::find_if(items.begin(), items.end(), [&](const QAction* action) {
            return action->objectName().toStdString() == button.Name;
        });
        if (found == items.end()) continue;  // unknown, or listed twice
        (*found)->setVisible(true);
        order.push_back(*found);
        // Erasing the match makes a name that is listed twice place its button only once.
        items.erase(found);
    }
    // Buttons missing from the layout end up hidden, after the listed ones, in their former bar
    // order.
    for (QAction* rest : items) {
        rest->setVisible(false);
        order.push_back(rest);
    }
    Rebuild(bar, order);
}

}  // namespace vftp
