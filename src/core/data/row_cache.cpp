/*
 * Pairs a hash of rows with a list of their ids in arrival order, which is the order of eviction.
 * The reader calls makeRoom() first, then entry() for the rows it reads; a row in the hash has to
 * be in the list too.
 */
#include "data/row_cache.h"

RowCache::RowCache(int limit, int batch) : m_limit(limit), m_batch(batch) {}

const RowCache::Row *RowCache::find(qint64 id, quint64 columns) const
{
    const auto it = m_rows.constFind(id);
    if (it == m_rows.constEnd() || (it->columns & columns) != columns)
        return nullptr;
    return &*it;
}

RowCache::Row &RowCache::entry(qint64 id)
{
    auto it = m_rows.find(id);
    if (it == m_rows.end()) {
        // One allocation for the whole life of the cache instead of a rehash per growth.
        if (m_rows.capacity() < m_limit + m_batch)
            m_rows.reserve(m_limit + m_batch);
        m_order.append(id);
        it = m_rows.insert(id, Row());
    }
    return *it;
}

void RowCache::makeRoom()
{
    // With limit 1000 and batch 100, 901 rows make 1001, so the first 450 go.
    if (m_rows.size() + m_batch <= m_limit)
        return;
    const int drop = int(m_order.size()) / 2;
    for (int i = 0; i < drop; ++i)
        m_rows.remove(m_order.at(i));
    m_order.remove(0, drop);
}

void RowCache::remove(qint64 id)
{
    if (m_rows.remove(id))
        m_order.removeOne(id);
}

void RowCache::clear()
{
    m_rows.clear();
    m_order.clear();
}
