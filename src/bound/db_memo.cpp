#include "bound/db_memo.h"

#include "bound/field_link.h"

#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QTextDocument>

DBMemo::DBMemo(QWidget *parent) : DBMemo(nullptr, QString(), parent) {}

DBMemo::DBMemo(TableView *view, const QString &column, QWidget *parent)
    : QPlainTextEdit(parent), m_link(new FieldLink(this))
{
    connect(m_link, &FieldLink::changed, this, &DBMemo::load);
    connect(document(), &QTextDocument::contentsChanged, this, &DBMemo::onContentsChanged);
    setBinding(view, column);
}

void DBMemo::setBinding(TableView *view, const QString &column)
{
    m_link->bind(view, column);
}

TableView *DBMemo::dataView() const
{
    return m_link->view();
}

QString DBMemo::column() const
{
    return m_link->column();
}

void DBMemo::setOneLine(bool on)
{
    m_oneLine = on;
    const Qt::ScrollBarPolicy policy = on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
    setVerticalScrollBarPolicy(policy);
    setHorizontalScrollBarPolicy(policy);
    setLineWrapMode(on ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    // The default margins leave no room for a line in a box about 21 pixels high; keep a
    // little room at the sides only.
    document()->setDocumentMargin(on ? 0 : 4);
    setViewportMargins(on ? 2 : 0, 0, on ? 2 : 0, 0);
    setBackgroundRole(on ? QPalette::Base : QPalette::Window);
    setAutoFillBackground(on);
}

void DBMemo::load()
{
    if (!m_link->isBound())
        return;
    setReadOnly(!m_link->hasRecord());
    const QString text = bound::toEditorText(bound::displayText(m_link->value()));
    m_shownText = text;
    if (text == toPlainText())
        return;
    QScopedValueRollback loading(m_loading, true);
    setPlainText(text);
}

void DBMemo::onContentsChanged()
{
    if (m_loading || !m_link->isBound())
        return;
    // Layout and format changes (font, wrapping) also report here; only a changed text
    // is the user's.
    const QString text = toPlainText();
    if (text == m_shownText)
        return;
    m_shownText = text;
    m_link->write(bound::toStoredText(text), this);
}

void DBMemo::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    QPlainTextEdit::mousePressEvent(event);
}

void DBMemo::mouseReleaseEvent(QMouseEvent *event)
{
    QPlainTextEdit::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && m_pressed) {
        m_pressed = false;
        if (viewport()->rect().contains(event->position().toPoint()))
            emit clicked();
    }
}

void DBMemo::mouseDoubleClickEvent(QMouseEvent *event)
{
    m_pressed = false;
    if (event->button() == Qt::LeftButton) {
        emit doubleClicked();
        if (m_selectAllOnDoubleClick) {
            selectAll();
            event->accept();
            return;
        }
    }
    QPlainTextEdit::mouseDoubleClickEvent(event);
}
