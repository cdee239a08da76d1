#include "ui/main_window.h"

#include "app/compaction.h"
#include "data/data_error.h"
#include "data/database.h"

#include <QMessageBox>
#include <QStringList>

// Font choice and compaction.

void TForm_qvr::Button_ztClick()
{
    const std::optional<QFont> chosen = chooseFont(m_storedFont.font, this);
    if (!chosen)
        return;
    // The dialog offers face, size and styles. It has no colour, character set or pitch:
    // those keep the values read at start-up, and the pitch keeps its effect on the font.
    QFont font = *chosen;
    font.setFixedPitch(m_storedFont.font.fixedPitch());
    // The settings row keeps whole points; show what the next start will show.
    if (font.pointSizeF() > 0)
        font.setPointSize(qRound(font.pointSizeF()));
    m_storedFont.font = font;
    applyAreaFont();
    runCommand([this] { writeSettings([this](TableView *row) { writeStoredFont(row, m_storedFont); }); });
}

void TForm_qvr::Button_ysClick()
{
    // A refused post ends the command here, with everything still open.
    if (!runCommand([this] { baocun(); }))
        return;
    QStringList failures;
    try {
        compaction::compactDataFile(*m_db, [this] { closeConnection(); });
    } catch (const DataError &e) {
        failures << e.message();
    }
    // Either way the window goes on as after a start: on the compacted file, or on the
    // data file as the save left it.
    try {
        FormCreate();
    } catch (const DataError &e) {
        failures << e.message();
    }
    runCommand([&failures] {
        if (!failures.isEmpty())
            throw DataError(failures.join(QLatin1Char('\n')));
    });
}
