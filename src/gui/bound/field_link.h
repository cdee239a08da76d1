#pragma once

#include "data/table_view.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

class QWidget;

// The tie between one bound control and one column of a table view. It tells the control
// when the shown value may have changed, and writes the user's change into the view,
// which starts an edit. Signals the view raises while the control itself is writing are
// not passed on, so the control never reloads what the user is typing.
class FieldLink : public QObject {
    Q_OBJECT
public:
    explicit FieldLink(QObject *parent = nullptr);

    void bind(TableView *view, const QString &column);
    TableView *view() const { return m_view; }
    QString column() const { return m_column; }
    bool isBound() const { return m_view && !m_column.isEmpty(); }

    // The view is open and has a record to show (the one being inserted included).
    bool hasRecord() const;
    // The current record's value; null when there is no record.
    QVariant value() const;
    // Writes the user's value into the current record. With no record, or when the view
    // refuses it, nothing is written and false comes back; a refusal is shown to the user
    // in a message box over errorParent.
    bool write(const QVariant &value, QWidget *errorParent);
    bool isWriting() const { return m_writing; }

signals:
    // The value shown may have changed: another record, another value, another row set.
    void changed();

private:
    void onFieldChanged(const QString &name);
    void notify();

    QPointer<TableView> m_view;
    QString m_column;
    bool m_writing = false;
    QMetaObject::Connection m_connections[5];
};

namespace bound {

// How a stored value reads in a text box or a grid cell: null as empty text, a date as
// yyyy-MM-dd.
QString displayText(const QVariant &value);

// Line breaks: the data file keeps CR LF; the text widgets work with LF.
QString toStoredText(const QString &editorText);
QString toEditorText(const QString &storedText);

void showError(QWidget *parent, const QString &message);

} // namespace bound
