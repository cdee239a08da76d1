/*
 * Text passes both ways between a line edit and its FieldLink: the link's changed signal runs
 * load(), and typing runs onTextEdited(). While unbound, both return early and the box acts as a
 * plain line edit. The mouse handlers share m_pressed to pair a press with its release.
 */
#include "bound/db_edit.h"

#include "bound/field_link.h"

#include <QMouseEvent>

DBEdit::DBEdit(QWidget *parent) : DBEdit(nullptr, QString(), parent) {}

DBEdit::DBEdit(TableView *view, const QString &column, QWidget *parent)
    : QLineEdit(parent), m_link(new FieldLink(this))
{
    connect(m_link, &FieldLink::changed, this, &DBEdit::load);
    // textEdited comes only from the user; a text set by load() never reaches the view.
    connect(this, &QLineEdit::textEdited, this, &DBEdit::onTextEdited);
    setBinding(view, column);
}

void DBEdit::setBinding(TableView *view, const QString &column)
{
    m_link->bind(view, column);
}

TableView *DBEdit::dataView() const
{
    return m_link->view();
}

QString DBEdit::column() const
{
    return m_link->column();
}

void DBEdit::load()
{
    if (!m_link->isBound())
        return;
    // Without a current record the box is read-only, so typing cannot reach write().
    setReadOnly(!m_link->hasRecord());
    const QString text = bound::displayText(m_link->value());
    // Setting the same text again would move the cursor of someone typing.
    if (text != this->text())
        setText(text);
}

void DBEdit::onTextEdited(const QString &text)
{
    if (m_link->isBound())
        m_link->write(text, this);
}

void DBEdit::mousePressEvent(QMouseEvent *event)
{
    // Pressing another button clears the flag: left down, right down, left up emits nothing.
    m_pressed = event->button() == Qt::LeftButton;
    QLineEdit::mousePressEvent(event);
}

void DBEdit::mouseReleaseEvent(QMouseEvent *event)
{
    QLineEdit::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && m_pressed) {
        m_pressed = false;
        if (rect().contains(event->position().toPoint()))
            emit clicked();
    }
}

void DBEdit::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt sends press, release, double-click, release; with the flag cleared here, the last release
    // emits no second clicked().
    m_pressed = false;
    if (m_selectAllOnDoubleClick && event->button() == Qt::LeftButton) {
        selectAll();
        event->accept();
        return;
    }
    QLineEdit::mouseDoubleClickEvent(event);
}
