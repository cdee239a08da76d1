/*
 * Keeps the lock flag as a dynamic property on the window itself, so setting it also sends the
 * window an event that filters can watch.
 */
#include "common/lock_state.h"

#include <QEvent>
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

bool justLocked(const QWidget *window, const QEvent *event)
{
    return event->type() == QEvent::DynamicPropertyChange &&
           static_cast<const QDynamicPropertyChangeEvent *>(event)->propertyName() == kLocked &&
           isWindowLocked(window);
}
