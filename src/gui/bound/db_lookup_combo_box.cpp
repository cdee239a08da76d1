#include "bound/db_lookup_combo_box.h"

#include "bound/field_link.h"
#include "data/data_error.h"
#include "data/table_view.h"

#include <QScopedValueRollback>

DBLookupComboBox::DBLookupComboBox(QWidget *parent) : DBLookupComboBox(nullptr, QString(), nullptr, parent) {}

DBLookupComboBox::DBLookupComboBox(TableView *view, const QString &column, TableView *listView,
                                   QWidget *parent)
    : QComboBox(parent), m_link(new FieldLink(this))
{
    setEditable(false);
    setMaxVisibleItems(49);
    // Styles that pop the list up over the box (Fusion, macOS) ignore the row limit;
    // this asks for the plain drop-down list instead.
    setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    connect(m_link, &FieldLink::changed, this, &DBLookupComboBox::showKey);
    // activated comes only from the user (mouse, arrow keys, typing, wheel).
    connect(this, &QComboBox::activated, this, &DBLookupComboBox::onActivated);
    setListView(listView);
    setBinding(view, column);
}

void DBLookupComboBox::setBinding(TableView *view, const QString &column)
{
    m_link->bind(view, column);
}

TableView *DBLookupComboBox::dataView() const
{
    return m_link->view();
}

QString DBLookupComboBox::column() const
{
    return m_link->column();
}

void DBLookupComboBox::setListView(TableView *listView)
{
    for (auto &connection : m_listConnections)
        disconnect(connection);
    m_listView = listView;
    if (listView) {
        m_listConnections[0] =
            connect(listView, &TableView::rowsReset, this, &DBLookupComboBox::reloadEntries);
        // A renamed group shows its new name at once.
        m_listConnections[1] =
            connect(listView, &TableView::rowChanged, this, &DBLookupComboBox::reloadEntries);
        m_listConnections[2] = connect(listView, &QObject::destroyed, this, &DBLookupComboBox::reloadEntries);
    }
    reloadEntries();
}

void DBLookupComboBox::setKeyField(const QString &name)
{
    m_keyField = name;
    reloadEntries();
}

void DBLookupComboBox::setListField(const QString &name)
{
    m_listField = name;
    reloadEntries();
}

void DBLookupComboBox::reloadEntries()
{
    // Moving the list view in showKey() may report back through the list view's signals;
    // the entries are current then.
    if (m_busy)
        return;
    {
        QScopedValueRollback busy(m_busy, true);
        clear();
        if (m_listView && m_listView->isOpen()) {
            const int keyColumn = m_listView->columnIndex(m_keyField);
            const int nameColumn = m_listView->columnIndex(m_listField);
            if (keyColumn >= 0 && nameColumn >= 0) {
                try {
                    // recordCount leaves out a row being inserted, which is no group yet.
                    const int rows = m_listView->recordCount();
                    for (int row = 0; row < rows; ++row)
                        addItem(bound::displayText(m_listView->displayValue(row, nameColumn)),
                                m_listView->displayValue(row, keyColumn));
                } catch (const DataError &) {
                    // A list that cannot be read offers what it got so far.
                }
            }
        }
    }
    showKey();
}

void DBLookupComboBox::showKey()
{
    if (m_busy)
        return;
    QScopedValueRollback busy(m_busy, true);
    const QVariant key = m_link->value();
    int index = -1;
    if (!key.isNull()) {
        const QString keyText = bound::displayText(key);
        for (int i = 0; i < count() && index < 0; ++i) {
            if (!itemData(i).isNull() && bound::displayText(itemData(i)) == keyText)
                index = i;
        }
    }
    setCurrentIndex(index);
    // The list view's current row follows the row shown, as it does on a choice.
    if (index >= 0 && m_listView && m_listView->isOpen() && m_listView->currentRow() != index) {
        try {
            m_listView->moveTo(index);
        } catch (const DataError &) {
            // The row stays where it was; the name shown is right all the same.
        }
    }
}

void DBLookupComboBox::onActivated(int index)
{
    if (index < 0)
        return;
    if (!m_link->hasRecord() || !m_listView || !m_listView->isOpen()) {
        showKey();
        return;
    }
    const QVariant key = itemData(index);
    {
        QScopedValueRollback busy(m_busy, true);
        try {
            m_listView->moveTo(index);
        } catch (const DataError &e) {
            bound::showError(this, e.message());
        }
    }
    if (!m_link->write(key, this))
        return;
    setCurrentIndex(index);
    emit clicked();
}
