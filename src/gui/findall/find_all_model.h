#pragma once

#include "notebooks/find_all.h"

#include <QAbstractItemModel>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Database;

// The results of a search over all notebooks as a tree: a heading per notebook with its
// count, under it a line per record found (title, group, column, piece), the first 200
// at first and a line "还有 N 条" that shows the rest. Lines beyond the first are
// described when the view first asks for them.
class FindAllModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column { Title, Group, MatchedColumn, Piece, ColumnCount };
    enum Role {
        MarksRole = Qt::UserRole + 1, // QVariantList of QPoint(start, length) in the text shown
        KindRole,                     // a Kind
    };
    enum Kind { Heading, Record, More };

    explicit FindAllModel(QObject *parent = nullptr);
    ~FindAllModel() override;

    // New results; db describes the lines not described yet, while mayRead says it may be used
    // (not while a compaction's thread has the connection).
    void setResults(Database *db, const QStringList &words, QList<findall::NotebookResult> results);
    void setMayRead(std::function<bool()> mayRead) { m_mayRead = std::move(mayRead); }
    void clear();
    // Shows every record of the notebook of the line "还有 N 条" at index. Throws DataError
    // when the engine fails.
    void showAll(const QModelIndex &moreLine);

    Kind kind(const QModelIndex &index) const;
    NotebookId notebook(const QModelIndex &index) const;
    qint64 rowid(const QModelIndex &index) const;
    // The record of a line described afresh (after it was changed, say); false when it is
    // gone, and then the line says so.
    bool refresh(const QModelIndex &index);
    // The line of a record, when it is listed.
    QModelIndex indexOf(NotebookId notebook, qint64 rowid) const;
    int total() const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    struct Section {
        findall::NotebookResult result;
        // Lines per record of result.ids; empty optional: not described yet.
        mutable std::vector<std::optional<findall::Hit>> hits;
        mutable std::vector<bool> gone;
        int shown = 0;
        bool moreLine = false; // the line "还有 N 条" follows the lines shown
    };
    const findall::Hit *hit(int group, int row) const;

    QList<Section> m_groups;
    Database *m_db = nullptr;
    std::unique_ptr<findall::Describer> m_describer;
    std::function<bool()> m_mayRead;
};
