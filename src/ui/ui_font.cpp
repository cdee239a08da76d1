/*
 * Builds a font from families in order of preference, sized in pixels and not points.
 */
#include "ui/ui_font.h"

#include <QStringList>

QFont songFont(int pixelSize)
{
    QFont font;
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("Noto Serif CJK SC")});
    font.setPixelSize(pixelSize);
    return font;
}
