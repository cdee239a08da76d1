#include "ui/font_settings.h"

#include "data/table_view.h"

#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPalette>

namespace {

constexpr qint64 kSystemColorBit = 0x80000000LL;

// The Windows system colour indexes the program may meet, on the palette roles that
// stand for them here.
QPalette::ColorRole roleFor(int index)
{
    switch (index) {
    case 5: // COLOR_WINDOW
        return QPalette::Base;
    case 7: // COLOR_MENUTEXT
    case 8: // COLOR_WINDOWTEXT
        return QPalette::Text;
    case 13: // COLOR_HIGHLIGHT
        return QPalette::Highlight;
    case 14: // COLOR_HIGHLIGHTTEXT
        return QPalette::HighlightedText;
    case 15: // COLOR_BTNFACE
        return QPalette::Button;
    case 18: // COLOR_BTNTEXT
        return QPalette::ButtonText;
    case 23: // COLOR_INFOTEXT
        return QPalette::ToolTipText;
    default:
        return QPalette::Text;
    }
}

} // namespace

QColor colorFromWindows(qint64 code)
{
    const quint32 bits = quint32(code);
    if (bits & quint32(kSystemColorBit)) {
        if (int(bits & 0xff) == 17) // COLOR_GRAYTEXT
            return QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text);
        return QGuiApplication::palette().color(roleFor(int(bits & 0xff)));
    }
    return QColor(int(bits & 0xff), int((bits >> 8) & 0xff), int((bits >> 16) & 0xff));
}

qint64 colorToWindows(const QColor &color)
{
    return qint64(color.blue()) * 65536 + color.green() * 256 + color.red();
}

void readStoredFont(TableView *row, StoredFont &stored)
{
    const QVariant charset = row->field(QStringLiteral("Charset"));
    if (!charset.isNull() && charset.toInt() >= 0 && charset.toInt() <= 255)
        stored.charset = charset.toInt();
    const QVariant color = row->field(QStringLiteral("Color"));
    if (!color.isNull())
        stored.color = color.toLongLong();
    const QString name = row->field(QStringLiteral("Name")).toString();
    if (!name.isEmpty())
        stored.font.setFamily(name);
    const QString pitch = row->field(QStringLiteral("Pitch")).toString();
    if (pitch == QLatin1String("fpDefault") || pitch == QLatin1String("fpVariable") ||
        pitch == QLatin1String("fpFixed")) {
        stored.pitch = pitch;
        stored.font.setFixedPitch(pitch == QLatin1String("fpFixed"));
    }
    const QVariant size = row->field(QStringLiteral("Size"));
    if (!size.isNull() && size.toInt() > 0)
        stored.font.setPointSize(size.toInt());
    // A style column holds its own name when the style is on and the empty text when it
    // is off; an empty column (NULL) says neither.
    const auto style = [row](const char *column, void (QFont::*set)(bool), QFont &font) {
        const QString name = QString::fromLatin1(column);
        const QVariant value = row->field(name);
        if (!value.isNull())
            (font.*set)(value.toString() == name);
    };
    style("fsBold", &QFont::setBold, stored.font);
    style("fsItalic", &QFont::setItalic, stored.font);
    style("fsUnderline", &QFont::setUnderline, stored.font);
    style("fsStrikeout", &QFont::setStrikeOut, stored.font);
}

static int pointSizeOf(const QFont &font)
{
    if (font.pointSizeF() > 0)
        return qRound(font.pointSizeF());
    // A font given in pixels (the areas' first font): the size the screen makes of it.
    return QFontInfo(font).pointSize();
}

void writeStoredFont(TableView *row, const StoredFont &stored)
{
    row->setField(QStringLiteral("Charset"), stored.charset);
    row->setField(QStringLiteral("Color"), stored.color);
    row->setField(QStringLiteral("Name"), stored.font.family());
    row->setField(QStringLiteral("Size"), pointSizeOf(stored.font));
    row->setField(QStringLiteral("Pitch"), stored.pitch);
    row->setField(QStringLiteral("fsBold"), stored.font.bold() ? QStringLiteral("fsBold") : QString());
    row->setField(QStringLiteral("fsItalic"), stored.font.italic() ? QStringLiteral("fsItalic") : QString());
    row->setField(QStringLiteral("fsUnderline"),
                  stored.font.underline() ? QStringLiteral("fsUnderline") : QString());
    row->setField(QStringLiteral("fsStrikeout"),
                  stored.font.strikeOut() ? QStringLiteral("fsStrikeout") : QString());
}

namespace {

FontChooser &fontChooser()
{
    static FontChooser chooser;
    return chooser;
}

} // namespace

void setFontChooser(FontChooser chooser)
{
    fontChooser() = std::move(chooser);
}

QFont fontAsShown(const QFont &font)
{
    const QFontInfo info(font);
    QFont shown = font;
    shown.setFamily(info.family());
    if (font.pointSizeF() <= 0)
        shown.setPointSizeF(info.pointSizeF());
    return shown;
}

std::optional<QFont> chooseFont(const QFont &initial, QWidget *parent)
{
    // The dialog lists the installed families and sizes in points: a family the system
    // stands in for (Fixedsys) or a size in pixels left it on its own default font.
    const QFont shown = fontAsShown(initial);
    if (fontChooser())
        return fontChooser()(shown, parent);
    QFontDialog dialog(shown, parent);
    // Qt's sample is Latin letters; the text areas hold Chinese. The sample follows a
    // writing system the user picks in the dialog.
    const QString latinSample = QStringLiteral("AaBbYyZz");
    const auto edits = dialog.findChildren<QLineEdit *>();
    for (QLineEdit *edit : edits) {
        if (!edit->isReadOnly() && edit->text() == latinSample)
            edit->setText(QFontDatabase::writingSystemSample(QFontDatabase::SimplifiedChinese) +
                          QLatin1Char(' ') + latinSample);
    }
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.selectedFont();
}
