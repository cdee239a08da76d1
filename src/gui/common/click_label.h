#pragma once

#include <QLabel>

// A label that reports clicks, the mouse moving over it and the mouse leaving it, for the
// clickable labels with a link look.
class ClickLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClickLabel(QWidget *parent = nullptr);

signals:
    // A left-button press and release both inside the label.
    void clicked();
    // The mouse entered or moved over the label.
    void mouseMoved();
    void mouseLeft();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_pressed = false;
};

// The link look of a clickable label: while hovered, its colour and an underline; after,
// black without underline. Other font styles stay.
void setLinkLook(QLabel *label, const QColor &color, bool hovered);
