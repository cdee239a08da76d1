#pragma once

#include <QColor>
#include <QLabel>

// A label that acts on a click. With a link colour it shows the link look while the
// mouse is over it: the colour and an underline; leaving it turns it black without
// underline.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit LinkLabel(const QString &text, QWidget *parent = nullptr);

    void setLinkColor(const QColor &color) { m_linkColor = color; }
    QColor linkColor() const { return m_linkColor; }
    QColor textColor() const;

signals:
    void clicked();
    void doubleClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void setLook(const QColor &color, bool underline);

    QColor m_linkColor;
    bool m_pressed = false;
};
