/*
 * Shows a TLineList's lines in a read-only, unwrapped, monospace view and keeps it in step through
 * the list's change notifications. Follow subscribes and queues the current lines. Changed queues
 * added lines, marks a rebuild on a removal, or clears everything on a clear. A zero-interval
 * single-shot timer then runs Flush, which appends the queued lines as one block.
 */
#include "ui/screen_log_view.h"

#include <QFontDatabase>

namespace vftp {

TScreenLogView::TScreenLogView(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);  // both scroll bars
    setUndoRedoEnabled(false);
    QFont font("Courier New");
    font.setStyleHint(QFont::Monospace);
    if (!QFontDatabase::hasFamily(font.family())) font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    setFont(font);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, QColor(192, 192, 192));
    setPalette(colours);
    batch_.setSingleShot(true);
    batch_.setInterval(0);
    QObject::connect(&batch_, &QTimer::timeout, [this] { Flush(); });
}

// Unsubscribing here keeps the list from calling a destroyed view.
TScreenLogView::~TScreenLogView() { Unfollow(); }

void TScreenLogView::Follow(TLineList& screenLog) {
    Unfollow();
    followed_ = &screenLog;
    subscription_ = screenLog.Subscribe([this](const TLineListChange& change) { Changed(change); });
    clear();
    pending_ = screenLog.Lines();
    if (!pending_.empty()) batch_.start();
}

void TScreenLogView::Unfollow() {
    if (followed_ != nullptr) followed_->Unsubscribe(subscription_);
    followed_ = nullptr;
    batch_.stop();
    pending_.clear();
    rebuild_ = false;
}

void TScreenLogView::Changed(const TLineListChange& change) {
    switch (change.kind) {
        case TLineListChange::Added: pending_.push_back(change.text); break;
        case TLineListChange::Cleared:
            // Lines still waiting belonged to the text that is gone.
            pending_.clear();
            rebuild_ = false;
            clear();
            return;
        // Flush then reads the whole list again instead of the queued lines.
        case TLineListChange::Removed: rebuild_ = true; break;
    }
    if (!batch_.isActive()) batch_.start();
}

void TScreenLogView::Flush() {
    batch_.stop();
    if (rebuild_ && followed_ != nullptr) {
        rebuild_ = false;
        // The full list already holds the queued lines, so replacing rather than appending keeps
        // them from showing twice.
        pending_ = followed_->Lines();
        clear();
    }
    if (pending_.empty()) return;
    QString text;
    for (size_t i = 0; i < pending_.size(); ++i) {
        // Joined with line breaks, the lines "a" and "b" become "a\nb", which one append shows as
        // two lines.
        if (i > 0) text += QLatin1Char('\n');
        // The program's own texts are UTF-8; stray bytes from clients show as replacement characters.
        text += QString::fromUtf8(pending_[i].data(), static_cast<qsizetype>(pending_[i].size()));
    }
    pending_.clear();
    appendPlainText(text);
}

}  // namespace vftp
