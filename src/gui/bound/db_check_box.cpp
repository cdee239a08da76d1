#include "bound/db_check_box.h"

#include "bound/field_link.h"

DBCheckBox::DBCheckBox(TableView *view, const QString &column, QWidget *parent)
    : QCheckBox(parent), m_link(new FieldLink(this))
{
    connect(m_link, &FieldLink::changed, this, &DBCheckBox::load);
    // clicked comes only from the user; a state set by load() never reaches the view.
    connect(this, &QCheckBox::clicked, this, &DBCheckBox::onClicked);
    m_link->bind(view, column);
}

TableView *DBCheckBox::dataView() const
{
    return m_link->view();
}

QString DBCheckBox::column() const
{
    return m_link->column();
}

void DBCheckBox::load()
{
    setEnabled(m_link->hasRecord());
    setChecked(m_link->value().toBool());
}

void DBCheckBox::onClicked(bool checked)
{
    if (!m_link->write(checked, this))
        load();
}
