#include "bound/db_memo.h"

#include "bound/field_link.h"

#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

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
    showText(text);
}

void DBMemo::showText(const QString &text)
{
    // setPlainText lays the new text out up to three times before it returns (to select
    // it, to format it, to show the cursor): for the two dozen boxes of a page that is
    // most of a move to another record. A box at rest (the cursor at the start, nothing
    // selected, not scrolled) takes the text in one edit instead, and its layout waits
    // for the next paint; a hidden box is not laid out at all. It ends as setPlainText
    // leaves it: the same text, the cursor at the start, nothing to undo.
    const QTextCursor cursor = textCursor();
    if (cursor.position() != 0 || cursor.hasSelection() || horizontalScrollBar()->value() != 0 ||
        verticalScrollBar()->value() != 0) {
        setPlainText(text);
        return;
    }
    QTextDocument *doc = document();
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    QTextCursor edit(doc);
    // The document's layout lays a block out again at once when an edit stays within it,
    // and only marks it for the next paint when the edit reaches past its end: an old
    // text of under two characters is first made two, by spaces at its end.
    if (const int oldLength = doc->characterCount() - 1; oldLength < 2) {
        edit.beginEditBlock();
        edit.setPosition(oldLength);
        edit.insertText(QString(2, QLatin1Char(' ')));
        edit.endEditBlock();
        // In an empty box the cursor stood where they went and moved along; back to the
        // start, which lays out two spaces only.
        if (oldLength == 0)
            setTextCursor(QTextCursor(doc));
    }
    // An old text without lines is not laid out again when the new one replaces it.
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        block.layout()->clearLayout();
    // The new text goes after the old, then the old goes: the cursor at the start of the
    // old text stays at the start of the new.
    const int oldEnd = doc->characterCount() - 1;
    edit.beginEditBlock();
    edit.setPosition(oldEnd);
    edit.insertText(text);
    edit.setPosition(0);
    edit.setPosition(oldEnd, QTextCursor::KeepAnchor);
    edit.removeSelectedText();
    edit.endEditBlock();
    doc->setUndoRedoEnabled(undo);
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
