#include "ui/font_settings.h"

#include "data/table_view.h"

#include <QGuiApplication>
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
    stored.font.setBold(row->field(QStringLiteral("fsBold")).toString() == QLatin1String("fsBold"));
    stored.font.setItalic(row->field(QStringLiteral("fsItalic")).toString() == QLatin1String("fsItalic"));
    stored.font.setUnderline(row->field(QStringLiteral("fsUnderline")).toString() == QLatin1String("fsUnderline"));
    stored.font.setStrikeOut(row->field(QStringLiteral("fsStrikeout")).toString() == QLatin1String("fsStrikeout"));
}

void writeStoredFont(TableView *row, const StoredFont &stored)
{
    row->setField(QStringLiteral("Charset"), stored.charset);
    row->setField(QStringLiteral("Color"), stored.color);
    row->setField(QStringLiteral("Name"), stored.font.family());
    row->setField(QStringLiteral("Size"), stored.font.pointSize());
    row->setField(QStringLiteral("Pitch"), stored.pitch);
    row->setField(QStringLiteral("fsBold"), stored.font.bold() ? QStringLiteral("fsBold") : QString());
    row->setField(QStringLiteral("fsItalic"), stored.font.italic() ? QStringLiteral("fsItalic") : QString());
    row->setField(QStringLiteral("fsUnderline"), stored.font.underline() ? QStringLiteral("fsUnderline") : QString());
    row->setField(QStringLiteral("fsStrikeout"), stored.font.strikeOut() ? QStringLiteral("fsStrikeout") : QString());
}
