#pragma once

#include <QFont>

// 宋体 at a pixel height, as the labels, buttons and menus use it. Where SimSun is not
// installed the CJK font of the system stands in, so Chinese text still renders.
QFont songFont(int pixelSize);
