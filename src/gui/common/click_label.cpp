/*
 * Turns raw mouse events into clicked, mouseMoved and mouseLeft. A left press sets m_pressed, and
 * the release that follows counts as a click only if it ends inside the label; other buttons go to
 * QLabel.
 */
#include "common/click_label.h"

#include <QMouseEvent>

ClickLabel::ClickLabel(QWidget *parent) : QLabel(parent)
{
    // Moves without a pressed button arrive only with tracking on.
    setMouseTracking(true);
}

void ClickLabel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QLabel::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    event->accept();
}

void ClickLabel::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QLabel::mouseReleaseEvent(event);
        return;
    }
    const bool click = m_pressed && rect().contains(event->position().toPoint());
    // Cleared before clicked is emitted, so a slot that runs for long finds no press pending.
    m_pressed = false;
    event->accept();
    if (click)
        emit clicked();
}

void ClickLabel::mouseMoveEvent(QMouseEvent *event)
{
    QLabel::mouseMoveEvent(event);
    emit mouseMoved();
}

void ClickLabel::enterEvent(QEnterEvent *event)
{
    QLabel::enterEvent(event);
    // Entering counts as a move, so the hover look need not wait for the next motion.
    emit mouseMoved();
}

void ClickLabel::leaveEvent(QEvent *event)
{
    QLabel::leaveEvent(event);
    emit mouseLeft();
}

void setLinkLook(QLabel *label, const QColor &color, bool hovered)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, hovered ? color : QColor(0, 0, 0));
    label->setPalette(palette);
    QFont font = label->font();
    font.setUnderline(hovered);
    label->setFont(font);
}
