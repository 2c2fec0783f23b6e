/*
 * Keeps the lines in a vector and reports each change to the observers only after it is made, so
 * an observer already sees the changed list. Add reports the new last index, RemoveFirst the index
 * the line had, and Clear an index of -1. Observers are called at once, in the order they
 * subscribed.
 */
#include "app/line_list.h"

#include <algorithm>

namespace vftp {

void TLineList::Add(std::string line) {
    lines_.push_back(std::move(line));
    Notify({TLineListChange::Added, Count() - 1, lines_.back()});
}

void TLineList::Clear() {
    lines_.clear();
    Notify({TLineListChange::Cleared, -1, {}});
}

bool TLineList::RemoveFirst(std::string_view text) {
    int index = IndexOf(text);
    if (index < 0) return false;
    // Moved out before the erase so the notification can still carry the removed text.
    std::string removed = std::move(lines_[static_cast<size_t>(index)]);
    lines_.erase(lines_.begin() + index);
    Notify({TLineListChange::Removed, index, std::move(removed)});
    return true;
}

int TLineList::IndexOf(std::string_view text) const {
    auto it = std::find(lines_.begin(), lines_.end(), text);
    return it == lines_.end() ? -1 : static_cast<int>(it - lines_.begin());
}

int TLineList::Subscribe(Observer observer) {
    // Ids start at 1 and are never reused, so Unsubscribe with a stale id removes nothing.
    int id = nextObserverId_++;
    observers_.emplace_back(id, std::move(observer));
    return id;
}

void TLineList::Unsubscribe(int id) {
    observers_.erase(
        std::remove_if(observers_.begin(), observers_.end(), [id](const auto& o) { return o.first == id; }),
        observers_.end());
}

void TLineList::Notify(const TLineListChange& change) {
    // An observer may unsubscribe while being told; work on a copy.
    auto observers = observers_;
    for (auto& [id, observer] : observers) observer(change);
}

}  // namespace vftp
