#include "bound/db_combo_box.h"

#include "bound/field_link.h"

DBComboBox::DBComboBox(QWidget *parent) : DBComboBox(nullptr, QString(), {}, parent) {}

DBComboBox::DBComboBox(TableView *view, const QString &column, const QStringList &items, QWidget *parent)
    : QComboBox(parent), m_link(new FieldLink(this))
{
    setEditable(false);
    setMaxVisibleItems(49);
    // Styles that pop the list up over the box (Fusion, macOS) ignore the row limit;
    // this asks for the plain drop-down list instead.
    setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    addItems(items);
    connect(m_link, &FieldLink::changed, this, &DBComboBox::load);
    // activated comes only from the user (mouse, arrow keys, typing, wheel).
    connect(this, &QComboBox::activated, this, &DBComboBox::onActivated);
    setBinding(view, column);
}

void DBComboBox::setBinding(TableView *view, const QString &column)
{
    m_link->bind(view, column);
}

TableView *DBComboBox::dataView() const
{
    return m_link->view();
}

QString DBComboBox::column() const
{
    return m_link->column();
}

void DBComboBox::setItems(const QStringList &items)
{
    clear();
    addItems(items);
    load();
}

void DBComboBox::load()
{
    if (!m_link->isBound())
        return;
    const QVariant value = m_link->value();
    // An exact match only: "A" must not pick "AB", and the full-width blank entry is an
    // entry like any other.
    const int index = value.isNull() ? -1 : findText(bound::displayText(value));
    setCurrentIndex(index);
}

void DBComboBox::onActivated(int index)
{
    if (!m_link->isBound() || index < 0)
        return;
    if (!m_link->hasRecord()) {
        load();
        return;
    }
    const QString text = itemText(index);
    if (m_link->write(text, this))
        emit picked(text);
}
