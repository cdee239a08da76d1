#pragma once

#include <QString>
#include <functional>

class QWidget;
class TableView;

// Builds the main window's controls from their rows (controls.h): creates each widget
// under its parent with its objectName, place, size, font, caption, hint and binding.
void buildControls(QWidget *window, const std::function<TableView *(const QString &)> &view);
