// TScreenLogView: the read-only text that shows the screen log (InfoMemo). It follows a TLineList and adds
// the new lines in one batch per Qt loop turn, so a burst of log lines costs one layout, not one per line.
// Owns its subscription; the followed list must outlive it or be unfollowed first.
#pragma once

#include <QPlainTextEdit>
#include <QTimer>
#include <string>
#include <vector>

#include "app/line_list.h"

namespace vftp {

class TScreenLogView : public QPlainTextEdit {
public:
    explicit TScreenLogView(QWidget* parent);
    ~TScreenLogView() override;

    void Follow(TLineList& screenLog);
    void Unfollow();
    // Shows what has been added so far (the batch timer does this on its own).
    void Flush();

private:
    void Changed(const TLineListChange& change);

    TLineList* followed_ = nullptr;
    int subscription_ = 0;
    std::vector<std::string> pending_;
    bool rebuild_ = false;  // a line was removed from the middle: show the list anew
    QTimer batch_;
};

}  // namespace vftp
