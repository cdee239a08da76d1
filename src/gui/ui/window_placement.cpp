/*
 * Shifts a window rectangle into one screen area, shrinking it first if it is larger, unless the
 * areas together already cover it.
 */
#include "ui/window_placement.h"

#include <QGuiApplication>
#include <QRegion>
#include <QScreen>
#include <algorithm>

namespace {

// The squared distance between two rectangles; 0 when they touch or overlap.
qint64 distance(const QRect &a, const QRect &b)
{
    const qint64 dx = std::max({0, b.left() - a.right(), a.left() - b.right()});
    const qint64 dy = std::max({0, b.top() - a.bottom(), a.top() - b.bottom()});
    return dx * dx + dy * dy;
}

qint64 overlap(const QRect &a, const QRect &b)
{
    const QRect common = a.intersected(b);
    return common.isEmpty() ? 0 : qint64(common.width()) * common.height();
}

} // namespace

QRect fitOnScreens(const QRect &outer, const QList<QRect> &areas)
{
    // The early return also guarantees that areas.first() below has an element.
    if (areas.isEmpty() || outer.isEmpty())
        return outer;
    QRegion screens;
    for (const QRect &area : areas)
        screens += area;
    // A window across two screens side by side is where the user put it.
    if (QRegion(outer).subtracted(screens).isEmpty())
        return outer;

    const QRect *best = &areas.first();
    for (const QRect &area : areas) {
        const qint64 o = overlap(outer, area), bestO = overlap(outer, *best);
        // Distance decides only while nothing overlaps; equal overlaps keep the earlier area in
        // the list.
        if (o > bestO || (o == bestO && o == 0 && distance(outer, area) < distance(outer, *best)))
            best = &area;
    }
    // Shrinking comes first: std::clamp needs its upper bound not below its lower one, which a
    // size larger than the area would break.
    const QSize size = outer.size().boundedTo(best->size());
    // QRect::right() is left + width - 1, hence the + 1: in an area 1920 wide from 0, a window 800
    // wide gets a left of at most 1120.
    const int left = std::clamp(outer.left(), best->left(), best->right() + 1 - size.width());
    const int top = std::clamp(outer.top(), best->top(), best->bottom() + 1 - size.height());
    return QRect(QPoint(left, top), size);
}

// Queries the screens anew on each call, so a monitor added or removed since counts.
QList<QRect> availableScreenAreas()
{
    QList<QRect> areas;
    for (const QScreen *screen : QGuiApplication::screens())
        areas << screen->availableGeometry();
    return areas;
}
