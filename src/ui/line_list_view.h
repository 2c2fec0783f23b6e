// TLineListView: keeps a list widget in step with one of the application's line lists (the main window's
// user list, the active users list): filled when it starts following, then line by line. Owns its
// subscription, not the widget or the list.
#pragma once

class QListWidget;

namespace vftp {

class TLineList;

class TLineListView {
public:
    explicit TLineListView(QListWidget& widget) : widget_(widget) {}
    ~TLineListView() { Unfollow(); }
    TLineListView(const TLineListView&) = delete;
    TLineListView& operator=(const TLineListView&) = delete;

    void Follow(TLineList& list);
    void Unfollow();

private:
    QListWidget& widget_;
    TLineList* list_ = nullptr;
    int subscription_ = 0;
};

}  // namespace vftp
