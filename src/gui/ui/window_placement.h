#pragma once

#include <QList>
#include <QRect>

// Where a window goes so that the user can see and reach it. outer is its outer rectangle
// (frame included); areas are the screens' available areas. A window that lies wholly on
// them stays as it is. Otherwise it goes to the screen it overlaps most, or when it
// overlaps none (a monitor that is gone) the nearest one, keeping its size where that fits
// and taking the area's width or height where it does not, moved the least it must.
QRect fitOnScreens(const QRect &outer, const QList<QRect> &areas);

// The available areas of the screens there are now.
QList<QRect> availableScreenAreas();
