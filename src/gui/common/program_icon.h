#pragma once

#include <QIcon>

// The program's icon (resources/qelvar.svg), from its PNG renderings at 32 and 64 px so
// that no SVG plug-in is needed at run time.
QIcon programIcon();
