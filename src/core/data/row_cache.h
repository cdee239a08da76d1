#pragma once

#include <QHash>
#include <QVariantList>
#include <QVector>

// The values of rows read by id, kept between reads of a view. A row holds the values up
// to the last column read and a bit per column read, so a grid that shows a few short
// columns never reads the long texts. Bounded: before a batch of rows is read, the oldest
// half goes when the batch would pass the limit (what a scrolling grid left behind).
class RowCache {
public:
    struct Row {
        QVariantList values;
        quint64 columns = 0;
    };

    // limit: rows kept at the most; batch: rows read at a time.
    RowCache(int limit, int batch);

    // The row of id when it is kept with every one of columns, else nullptr.
    const Row *find(qint64 id, quint64 columns) const;
    // The row of id, added empty when it is not kept.
    Row &entry(qint64 id);
    // Drops the oldest half when a batch more would pass the limit.
    void makeRoom();
    void remove(qint64 id);
    void clear();
    int size() const { return int(m_rows.size()); }

private:
    int m_limit;
    int m_batch;
    QHash<qint64, Row> m_rows;
    QVector<qint64> m_order; // ids by the time they came in
};
