/*
 * Presents a fixed array of user rows as an editable Qt table with kUserSlotCount rows and eight
 * columns, where FieldOf maps each column to one string of a row. Views read and write through
 * data and setData, which touch only rows_. Load replaces every row from a user table under a
 * model reset. Update passes rows_ to CheckAndCopyUserRows and then announces the path columns as
 * changed. Headings come from kHeadings in the language last given to SetLanguage, and Cell and
 * SetCell give index-free access through the same bounds check and edit path.
 */
#include "ui/user_grid_model.h"

#include <QBrush>
#include <QColor>

#include "ui/ui_text.h"

namespace vftp {

namespace {

// Each entry pairs an English and a German heading, and headerData indexes it by section, so the
// array must keep kColumns entries in column order.
constexpr TPhrase kHeadings[TUserGridModel::kColumns] = {
    {"Username", "Username"},
    {"Password", "Passwort"},
    {"Path", "Pfad"},
    {"Path 2(option)", "Pfad 2(optional)"},
    {"Path 3(option)", "Pfad 3(optional)"},
    {"Path 4(option)", "Pfad 4(optional)"},
    {"Rights", "Rechte"},
    {"Ratio(in/out)", "Ratio(in/out)"},
};

// The row's text for a grid column (0 name, 1 password, 2-5 paths, 6 rights, 7 ratio).
template <class Row>
auto& FieldOf(Row& r, int column) {
    // Columns 2 to 5 fall to default and read Paths at 0 to 3; column 3, for example, reads
    // Paths[1]. Callers pass a column already checked by Valid, because Field itself does no
    // checking.
    switch (column) {
        case 0: return r.UserName;
        case 1: return r.Password;
        case 6: return r.Rights;
        case 7: return r.Ratio;
        default: return r.Paths[static_cast<std::size_t>(column - 2)];
    }
}

}  // namespace

TUserGridModel::TUserGridModel(QObject* parent) : QAbstractTableModel(parent) {}

int TUserGridModel::rowCount(const QModelIndex& parent) const {
    // Only the invisible root has children, so a nested index reports no rows, as a flat table
    // model requires.
    return parent.isValid() ? 0 : static_cast<int>(kUserSlotCount);
}

int TUserGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

// Bounds check shared by data, setData and Cell; it is what keeps FieldOf's default branch within
// Paths.
bool TUserGridModel::Valid(int row, int column) const {
    return row >= 0 && row < static_cast<int>(kUserSlotCount) && column >= 0 && column < kColumns;
}

std::string& TUserGridModel::Field(int row, int column) {
    return FieldOf(rows_[static_cast<std::size_t>(row)], column);
}

const std::string& TUserGridModel::Field(int row, int column) const {
    return FieldOf(rows_[static_cast<std::size_t>(row)], column);
}

QVariant TUserGridModel::data(const QModelIndex& index, int role) const {
    // An out-of-range index gives an empty QVariant, which views treat as no data rather than as
    // an error.
    if (!index.isValid() || !Valid(index.row(), index.column())) return {};
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole: return Text(Field(index.row(), index.column()));
        // Example: row index 0 gives (0+1)%2 = 1, so it is white; row index 1 gives 0, so it is
        // silver.
        case Qt::BackgroundRole:
            // Counted from 1 below the heading: even rows silver, odd rows white.
            return QBrush((index.row() + 1) % 2 == 0 ? QColor(192, 192, 192) : QColor(Qt::white));
        case Qt::ForegroundRole: return QBrush(Qt::black);
        case Qt::TextAlignmentRole: return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        default: return {};
    }
}

bool TUserGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Only EditRole writes are accepted, which is the role a view's editor commits with; any other
    // role is refused with false and leaves the row unchanged.
    if (role != Qt::EditRole || !index.isValid() || !Valid(index.row(), index.column())) return false;
    Field(index.row(), index.column()) = value.toString().toStdString();
    // Only the one edited cell is reported, so attached views repaint just that cell.
    Q_EMIT dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

QVariant TUserGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only horizontal display headings are translated; row numbers and all other roles fall back
    // to the base class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < kColumns)
        return Text(letter_, kHeadings[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TUserGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

void TUserGridModel::SetLanguage(char letter) {
    letter_ = letter;
    // Announces every column so that views fetch each heading again in the new language.
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, kColumns - 1);
}

void TUserGridModel::Load(const UserTableArray& table) {
    // The reset makes views drop cached state and fetch every row again. The table is read by the
    // same slot number, so it must hold at least rows_.size() entries.
    beginResetModel();
    for (std::size_t r = 0; r < rows_.size(); ++r) rows_[r] = UserRowOf(table[r]);
    endResetModel();
}

int TUserGridModel::FindUser(const QString& name) const {
    // The scan runs in slot order, so when names are duplicated the lowest row wins.
    for (std::size_t r = 0; r < rows_.size(); ++r)
        if (Text(rows_[r].UserName).compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(r);
    return -1;
}

void TUserGridModel::EmptyAll() {
    for (TUserRow& row : rows_) row = TUserRow{{}, {}, {}, "r", "1/1"};
    // One signal over the whole grid instead of a reset, so the view's current cell and selection
    // stay in place.
    Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, kColumns - 1));
}

std::optional<std::string> TUserGridModel::Update(UserTableArray& table, const TUserRowRules& rules) {
    // The returned message comes back from CheckAndCopyUserRows unchanged; nullopt means no row
    // stopped the copy.
    std::optional<std::string> refusal = CheckAndCopyUserRows(rows_, table, rules);
    // The rows reached before a stop may have gained final backslashes.
    Q_EMIT dataChanged(index(0, 2), index(rowCount() - 1, 5));
    return refusal;
}

QString TUserGridModel::Cell(int row, int column) const {
    // Out-of-range coordinates give an empty QString without touching rows_.
    return Valid(row, column) ? Text(Field(row, column)) : QString();
}

// Goes through setData, so an invalid cell is refused silently, and a valid one emits dataChanged
// just like an edit made in the view.
void TUserGridModel::SetCell(int row, int column, const QString& text) { setData(index(row, column), text); }

}  // namespace vftp
