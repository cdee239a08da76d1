/*
 * Lays out a small fixed-size contact box from settings values and turns mouse input into opening
 * a link or closing the box. The constructor makes each text line through addLabel and connects
 * the labels' signals to the slots: hover slots switch a link's look, and click slots either hand
 * a URL to the desktop or call close(). Clicks on the dialog itself arrive as plain mouse events,
 * so the two mouse handlers pair press with release through m_pressed and end in FormClick.
 */
#include "ui/about_dialog.h"

#include "app/app_settings.h"
#include "common/click_label.h"
#include "common/program_icon.h"
#include "common/ui_font.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QUrl>
#include <QUrlQuery>

// The home page and e-mail are copied into members because the click slots need them later; the
// telephone is used once, for its label, and is not kept.
TForm_gy::TForm_gy(const AppSettings &settings, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_homePage(settings.aboutHomePage()), m_email(settings.aboutEmail())
{
    setObjectName(QStringLiteral("Form_gy"));
    setWindowTitle(QStringLiteral("关于"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(248, 109);

    ClickLabel *tools =
        addLabel(QStringLiteral("Label_tools"), QRect(12, 16, 108, 12), QStringLiteral("DunmoQelvar 2.0"));
    connect(tools, &ClickLabel::clicked, this, &TForm_gy::Label_toolsClick);

    m_homePageLabel =
        addLabel(QStringLiteral("Label_zhy"), QRect(12, 39, 132, 12), QStringLiteral("主页：") + m_homePage);
    m_homePageLabel->setToolTip(QStringLiteral("访问主页"));
    connect(m_homePageLabel, &ClickLabel::clicked, this, &TForm_gy::Label_zhyClick);
    connect(m_homePageLabel, &ClickLabel::mouseMoved, this, &TForm_gy::Label_zhyMouseMove);
    connect(m_homePageLabel, &ClickLabel::mouseLeft, this, &TForm_gy::Label_zhyMouseLeave);

    m_emailLabel =
        addLabel(QStringLiteral("Label_email"), QRect(12, 62, 131, 12), QStringLiteral("电邮：") + m_email);
    m_emailLabel->setToolTip(QStringLiteral("给作者发邮件"));
    connect(m_emailLabel, &ClickLabel::clicked, this, &TForm_gy::Label_emailClick);
    connect(m_emailLabel, &ClickLabel::mouseMoved, this, &TForm_gy::Label_emailMouseMove);
    connect(m_emailLabel, &ClickLabel::mouseLeft, this, &TForm_gy::Label_emailMouseLeave);

    // Both links start in the same look that their mouse-leave slots restore.
    for (ClickLabel *link : {m_homePageLabel, m_emailLabel}) {
        link->setCursor(Qt::PointingHandCursor);
        setLinkLook(link, QColor(0, 0, 255), false);
    }

    ClickLabel *tel =
        addLabel(QStringLiteral("Label_tel"), QRect(12, 85, 251, 12),
                 QStringLiteral("手机：") + settings.aboutTelephone() + QStringLiteral(" 微信同 支持定制"));
    connect(tel, &ClickLabel::clicked, this, &TForm_gy::Label_telClick);

    auto *image = new ClickLabel(this);
    image->setObjectName(QStringLiteral("Image"));
    image->setGeometry(188, 15, 32, 32);
    image->setPixmap(programIcon().pixmap(QSize(32, 32)));
    connect(image, &ClickLabel::clicked, this, &TForm_gy::ImageClick);
}

ClickLabel *TForm_gy::addLabel(const QString &name, const QRect &geometry, const QString &text)
{
    auto *label = new ClickLabel(this);
    label->setObjectName(name);
    label->setFont(songFont(12));
    // The lines are laid out for SimSun, whose 12 px line is 12 px high. A stand-in font
    // with a taller line would lose its descenders and the hover underline, so the label
    // grows to the line's height, centred on its place.
    QRect place = geometry;
    // With a 15 px line in a 12 px place, extra is 3: the top moves up 1 and the bottom moves down
    // 2, which gives the full 15.
    const int extra = label->fontMetrics().height() - place.height();
    if (extra > 0)
        place.adjust(0, -extra / 2, 0, extra - extra / 2);
    label->setGeometry(place);
    label->setText(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

void TForm_gy::Label_zhyClick()
{
    // The label shows the address without a scheme, so one is put in front here; without it the
    // URL would be relative and name no host.
    QDesktopServices::openUrl(QUrl(QStringLiteral("http://") + m_homePage, QUrl::TolerantMode));
}

void TForm_gy::Label_emailClick()
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    // Decoded mode: a '?' or '#' in the setting is part of the address, never the start
    // of more header fields.
    url.setPath(m_email, QUrl::DecodedMode);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), QStringLiteral("网友来信"));
    url.setQuery(query);
    QDesktopServices::openUrl(url);
}

void TForm_gy::Label_zhyMouseMove()
{
    setLinkLook(m_homePageLabel, QColor(0, 0, 255), true);
}

void TForm_gy::Label_emailMouseMove()
{
    setLinkLook(m_emailLabel, QColor(0, 0, 255), true);
}

void TForm_gy::Label_zhyMouseLeave()
{
    setLinkLook(m_homePageLabel, QColor(0, 0, 255), false);
}

void TForm_gy::Label_emailMouseLeave()
{
    setLinkLook(m_emailLabel, QColor(0, 0, 255), false);
}

void TForm_gy::Label_toolsClick()
{
    close();
}

void TForm_gy::Label_telClick()
{
    close();
}

void TForm_gy::ImageClick()
{
    close();
}

void TForm_gy::FormClick()
{
    close();
}

void TForm_gy::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        event->accept();
        return;
    }
    QDialog::mousePressEvent(event);
}

void TForm_gy::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // A click counts when the left button went down on the dialog and comes up inside it. A
        // release at x = 300 lies outside the 248 px width, so dragging off the box cancels the
        // click.
        const bool click = m_pressed && rect().contains(event->position().toPoint());
        m_pressed = false;
        event->accept();
        // Closing comes last, after the state is reset and the event accepted, because close()
        // also schedules the deletion of this object.
        if (click)
            FormClick();
        return;
    }
    QDialog::mouseReleaseEvent(event);
}
