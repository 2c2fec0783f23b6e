// TLineList: an ordered list of text lines that tells its observers about every change. The screen log and
// the two lists of connected addresses are such lists, so the core keeps them whether or not a window
// shows them.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vftp {

struct TLineListChange {
    enum Kind { Added, Removed, Cleared } kind;
    int index;         // of the added or removed line; -1 for Cleared
    std::string text;  // the added or removed line
};

class TLineList {
public:
    using Observer = std::function<void(const TLineListChange&)>;

    void Add(std::string line);
    void Clear();
    // Removes the first line equal to text; false when there is none.
    bool RemoveFirst(std::string_view text);
    int IndexOf(std::string_view text) const;
    int Count() const { return static_cast<int>(lines_.size()); }
    const std::string& operator[](int index) const { return lines_[static_cast<size_t>(index)]; }
    const std::vector<std::string>& Lines() const { return lines_; }

    // Returns an id for Unsubscribe.
    int Subscribe(Observer observer);
    void Unsubscribe(int id);

private:
    void Notify(const TLineListChange& change);

    std::vector<std::string> lines_;
    std::vector<std::pair<int, Observer>> observers_;
    int nextObserverId_ = 1;
};

}  // namespace vftp
