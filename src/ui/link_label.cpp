/*
 * Hovering repaints the label through its palette and font when a link colour is set, while a left
 * press and release inside it become a click.
 */
#include "ui/link_label.h"

#include <QMouseEvent>

LinkLabel::LinkLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    // Without tracking, move events arrive only while a button is held.
    setMouseTracking(true);
}

QColor LinkLabel::textColor() const
{
    return palette().color(QPalette::WindowText);
}

void LinkLabel::setLook(const QColor &color, bool underline)
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
    QFont f = font();
    f.setUnderline(underline);
    setFont(f);
}

void LinkLabel::mouseMoveEvent(QMouseEvent *event)
{
    if (m_linkColor.isValid())
        setLook(m_linkColor, true);
    QLabel::mouseMoveEvent(event);
}

void LinkLabel::enterEvent(QEnterEvent *event)
{
    if (m_linkColor.isValid())
        setLook(m_linkColor, true);
    QLabel::enterEvent(event);
}

void LinkLabel::leaveEvent(QEvent *event)
{
    if (m_linkColor.isValid())
        setLook(Qt::black, false);
    QLabel::leaveEvent(event);
}

void LinkLabel::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // Decided before the flag is cleared; a release outside the label cancels the click.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    QLabel::mouseReleaseEvent(event);
    if (click)
        emit clicked();
}

void LinkLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The base handler calls mousePressEvent, which sets m_pressed again, so a double-click emits
    // clicked, doubleClicked, then clicked on the second release.
    QLabel::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}
