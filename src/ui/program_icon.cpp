/*
 * Builds one icon from two embedded images of different sizes.
 */
#include "ui/program_icon.h"

QIcon programIcon()
{
    QIcon icon;
    icon.addFile(QStringLiteral(":/qelvar-32.png"), QSize(32, 32));
    icon.addFile(QStringLiteral(":/qelvar.png"), QSize(64, 64));
    return icon;
}
