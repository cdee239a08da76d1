#include "common/program_icon.h"

// The resources live in a static library: without this call the linker may leave them out.
static void initResources()
{
    Q_INIT_RESOURCE(qelvar);
}

QIcon programIcon()
{
    static const bool loaded = (initResources(), true);
    Q_UNUSED(loaded);
    QIcon icon;
    icon.addFile(QStringLiteral(":/qelvar-32.png"), QSize(32, 32));
    icon.addFile(QStringLiteral(":/qelvar.png"), QSize(64, 64));
    return icon;
}
