#pragma once

#include "ui/font_settings.h"
#include "ui/resize_layout.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <functional>
#include <optional>

class DBMemo;
class Database;
class NotebookController;
class QCheckBox;
class QPushButton;
class QTabWidget;
class QWidget;
class TableView;

// The smallest outer size of the main window.
namespace windowsize {
constexpr int kMinWidth = 498;
constexpr int kMinHeight = 309;
} // namespace windowsize

// What the window's place and state work on, handed over by the main window: the window
// itself (its place, size and flags), the settings row and the connection it is written
// through, the notebooks whose order, group and position it keeps, and the controls the
// state shows on. They reach nothing else of the window.
struct WindowStateScope {
    QWidget *window = nullptr;
    Database *db = nullptr; // a file opened read-only keeps the state for this run only
    TableView *settingsRow = nullptr;
    QList<NotebookController *> notebooks; // in the order of NotebookId
    QTabWidget *pages = nullptr;           // the page shown is kept
    QTabWidget *contactPages = nullptr;    // and the contacts' page shown
    QCheckBox *wordWrap = nullptr;         // CheckBox_zdhh
    QCheckBox *stayOnTop = nullptr;        // CheckBox_qm
    QList<DBMemo *> largeAreas;            // the areas that share the font and word wrap
    // Every control by objectName, for the resize layout, and the 工具 button it fits.
    QHash<QString, QWidget *> controlsByName;
    QPushButton *toolsButton = nullptr;
};

// The window's place and state: its place and size on the screens, the resize layout,
// word wrap, stay on top and the font of the large text areas, and the settings row they
// are restored from and saved to, with each notebook's order, group and position.
class WindowState : public QObject {
    Q_OBJECT
public:
    WindowState(const WindowStateScope &scope, QObject *parent);

    // Restores the window from the settings row (the notebooks apart).
    // Every stored value that is empty or does not fit leaves its property as it was.
    void restore();
    // The notebook page the settings row stores as shown, when it names one.
    std::optional<int> storedPage() const;
    // A notebook's stored order, group view and position.
    void restoreNotebook(NotebookController *nb);
    // Posts the notebooks' pending edits and writes the window's state into the settings row.
    void save();

    // The commands of 自动换行, 最前面 and 字体.
    void wordWrapClicked();
    void stayOnTopClicked();
    void chooseFont();
    const StoredFont &storedFont() const { return m_storedFont; }

    // The resize layout at the window's present size.
    void applyLayout();
    // Once the window system has framed the window, places it again by its outer size.
    void fitRestoredOuterSize();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void writeSettings(const std::function<void(TableView *)> &write);
    void applyWordWrap(bool on);
    void applyStayOnTop(bool on);
    void applyAreaFont();
    void fitToPage(QWidget *page);
    void applyMinimumSize();
    void placeWindow();
    QSize framedSize() const;

    WindowStateScope m_scope;
    QWidget *m_window;
    StoredFont m_storedFont;
    // The place and size read from the settings row, and whether the frame was known then.
    std::optional<QPoint> m_restoredPos;
    QSize m_restoredOuterSize;
    bool m_frameAdjusted = false;
    // The values of the last resize, and the notebook pages whose stretched controls are
    // kept inside them.
    QHash<QString, Box> m_layout;
    QList<QWidget *> m_pages;
};
