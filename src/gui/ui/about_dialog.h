#pragma once

#include <QDialog>
#include <QString>

class AppSettings;
class ClickLabel;

// The About box: product line, the maker's home page, e-mail and telephone, and the
// program icon. The home-page and e-mail lines open their addresses; a click anywhere
// else closes the box.
//
// The box deletes itself when it closes (Qt::WA_DeleteOnClose), so make it with new and
// watch it through a QPointer. exec() handles this itself. A caller that keeps the box
// on the stack clears the attribute first.
class TForm_gy : public QDialog {
    Q_OBJECT
public:
    // Reads the contact values from the settings once, when the box is made.
    explicit TForm_gy(const AppSettings &settings, QWidget *parent = nullptr);

public slots:
    void Label_zhyClick();
    void Label_emailClick();
    void Label_zhyMouseMove();
    void Label_emailMouseMove();
    void Label_zhyMouseLeave();
    void Label_emailMouseLeave();
    void Label_toolsClick();
    void Label_telClick();
    void ImageClick();
    void FormClick();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    ClickLabel *addLabel(const QString &name, const QRect &geometry, const QString &text);

    QString m_homePage;
    QString m_email;
    ClickLabel *m_homePageLabel = nullptr;
    ClickLabel *m_emailLabel = nullptr;
    bool m_pressed = false;
};
