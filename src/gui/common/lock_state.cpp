#include "common/lock_state.h"

#include <QVariant>
#include <QWidget>

namespace {
constexpr char kLocked[] = "qelvarLocked";
}

bool isWindowLocked(const QWidget *window)
{
    return window && window->property(kLocked).toBool();
}

void setWindowLocked(QWidget *window, bool locked)
{
    window->setProperty(kLocked, locked);
}
