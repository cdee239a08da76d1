#include "common/ui_font.h"

#include <QStringList>

QFont songFont(int pixelSize)
{
    QFont font;
    // The Mono face of Noto CJK first: like SimSun its Latin letters and digits are half a
    // character wide, so a date, a telephone number or a postcode fits the boxes and grid
    // columns that were sized for SimSun; the proportional face's digits are wider.
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"),
                      QStringLiteral("Noto Sans Mono CJK SC"), QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("Noto Serif CJK SC")});
    font.setPixelSize(pixelSize);
    return font;
}
