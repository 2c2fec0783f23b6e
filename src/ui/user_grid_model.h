// TUserGridModel: the user grid's 250 rows and 8 columns as a table model over a working copy of the user
// table. Edits stay in the copy; only Update (the dialog's "Aktualisieren" and "OK") checks the rows and
// copies them into the table. Owns the copy; uses the table only while Load or Update runs.
#pragma once

#include <QAbstractTableModel>
#include <array>
#include <optional>
#include <string>

#include "app/user_row_check.h"
#include "app/user_store.h"

namespace vftp {

class TUserGridModel : public QAbstractTableModel {
public:
    static constexpr int kColumns = 8;

    explicit TUserGridModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Headings in English for 'E', German otherwise.
    void SetLanguage(char letter);
    // Fills every row from its slot.
    void Load(const UserTableArray& table);
    // The first row (0-based) whose name equals `name` without regard to case; -1 when none does.
    int FindUser(const QString& name) const;
    // Every row emptied: no name, password or paths, rights "r", ratio "1/1".
    void EmptyAll();
    // Checks and copies the rows into `table` in slot order (final backslashes also show in the grid); the
    // message of the row that stopped it, or nullopt when all 250 were copied.
    std::optional<std::string> Update(UserTableArray& table, const TUserRowRules& rules);

    const TUserRow& Row(int row) const { return rows_[static_cast<std::size_t>(row)]; }
    QString Cell(int row, int column) const;
    void SetCell(int row, int column, const QString& text);

private:
    bool Valid(int row, int column) const;
    std::string& Field(int row, int column);
    const std::string& Field(int row, int column) const;

    std::array<TUserRow, kUserSlotCount> rows_;
    char letter_ = 'G';
};

}  // namespace vftp
