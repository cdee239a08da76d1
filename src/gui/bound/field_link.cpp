/*
 * Carries values between one control and one column of a view. The view's signals funnel through
 * notify into changed, on which the control reads value again; the user's change goes back through
 * write, which holds m_writing so that signals raised by the write itself stop in notify. The
 * helpers in bound convert dates and line breaks on the way.
 */
#include "bound/field_link.h"

#include "data/data_error.h"
#include "data/table_view.h"

#include <QDate>
#include <QDateTime>
#include <QMessageBox>

FieldLink::FieldLink(QObject *parent) : QObject(parent) {}

void FieldLink::bind(TableView *view, const QString &column)
{
    // Drops the old view's connections first, or its signals would go on raising changed after a
    // rebind. On the first bind the handles are empty and disconnecting them does nothing.
    for (auto &connection : m_connections)
        disconnect(connection);
    m_view = view;
    m_column = column;
    if (view) {
        m_connections[0] = connect(view, &TableView::currentChanged, this, &FieldLink::notify);
        m_connections[1] = connect(view, &TableView::stateChanged, this, &FieldLink::notify);
        m_connections[2] = connect(view, &TableView::rowsReset, this, &FieldLink::notify);
        m_connections[3] = connect(view, &TableView::fieldChanged, this, &FieldLink::onFieldChanged);
        // The QPointer is already null when destroyed arrives, so whoever reads on changed finds
        // no binding and a null value.
        m_connections[4] = connect(view, &QObject::destroyed, this, &FieldLink::notify);
    }
    emit changed();
}

bool FieldLink::hasRecord() const
{
    return isBound() && m_view->isOpen() && m_view->currentRow() >= 0;
}

QVariant FieldLink::value() const
{
    if (!hasRecord())
        return {};
    try {
        return m_view->field(m_column);
    } catch (const DataError &) {
        // An unknown column or a row that went away shows as empty rather than failing
        // a repaint.
        return {};
    }
}

bool FieldLink::write(const QVariant &value, QWidget *errorParent)
{
    if (!hasRecord())
        return false;
    m_writing = true;
    bool ok = true;
    QString error;
    try {
        m_view->setField(m_column, value);
    } catch (const DataError &e) {
        ok = false;
        error = e.message();
    }
    m_writing = false;
    if (!ok) {
        bound::showError(errorParent, error);
        // The control still shows the refused text; this comes after m_writing is cleared and
        // makes it read the record again.
        emit changed();
    }
    return ok;
}

void FieldLink::onFieldChanged(const QString &name)
{
    if (name.compare(m_column, Qt::CaseInsensitive) == 0)
        notify();
}

void FieldLink::notify()
{
    if (!m_writing)
        emit changed();
}

namespace bound {

QString displayText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.metaType().id()) {
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        // The time of day is dropped: 2024-03-05 14:30 reads 2024-03-05.
        return value.toDateTime().date().toString(QStringLiteral("yyyy-MM-dd"));
    default:
        return value.toString();
    }
}

QString toStoredText(const QString &editorText)
{
    QString text = editorText;
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

QString toEditorText(const QString &storedText)
{
    QString text = storedText;
    // CR LF pairs go first: replacing lone CRs before them would turn one stored break into two.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

void showError(QWidget *parent, const QString &message)
{
    QMessageBox::information(parent, QStringLiteral("信息"), message);
}

} // namespace bound
