/*
 * Mirrors a line list in a list widget: Follow copies every current line, then applies each added,
 * removed or cleared change as the list reports it.
 */
#include "ui/line_list_view.h"

#include <QListWidget>

#include "app/line_list.h"
#include "ui/ui_text.h"

namespace vftp {

void TLineListView::Follow(TLineList& list) {
    // Ends any earlier subscription first, so a view follows at most one list at a time.
    Unfollow();
    list_ = &list;
    widget_.clear();
    for (const std::string& line : list.Lines()) widget_.addItem(Text(line));
    subscription_ = list.Subscribe([this](const TLineListChange& change) {
        switch (change.kind) {
            case TLineListChange::Added: widget_.insertItem(change.index, Text(change.text)); break;
            case TLineListChange::Removed:
                // A removal outside the widget's rows is ignored.
                if (change.index >= 0 && change.index < widget_.count()) delete widget_.takeItem(change.index);
                break;
            case TLineListChange::Cleared: widget_.clear(); break;
        }
    });
}

void TLineListView::Unfollow() {
    if (list_ != nullptr) list_->Unsubscribe(subscription_);
    list_ = nullptr;
}

}  // namespace vftp
