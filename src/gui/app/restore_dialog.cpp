/*
 * Lists the backups of one data file in a table and lets the user pick one that is known to open;
 * the replacing itself is left to the caller, which reads the chosen path after exec(). The
 * constructor fills a row per backup with date, time and size, then starts a chain in which each
 * backup is inspected in the background and its result written to its row before the next one
 * starts. A row becomes selectable, and the restore button usable, only once its inspection
 * succeeded. Row number, m_paths and m_opens share one index, so the rows must keep their order.
 */
#include "app/restore_dialog.h"

#include "app/backups.h"
#include "base/notebook.h"
#include "common/run_command.h"
#include "data/keyed_connection.h"
#include "data/secrets.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The backup's date, time and size, then the number of records of each notebook.
enum Column { Date, Time, Size, FirstCount };

// The item has no owner until setItem() hands it to the table.
QTableWidgetItem *cell(const QString &text, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(align);
    // Nothing can be chosen before its backup is known to open.
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}

// As Chinese desktop programs show sizes: "500 字节", "168.0 KB", "5.5 MB" (units of 1024).
QString sizeText(qint64 bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1 字节").arg(bytes);
    static const char *const units[] = {"KB", "MB", "GB", "TB"};
    // Dividing once up front makes units[0] mean KB. 5767168 bytes give 5632, the loop divides
    // once more to 5.5 with unit 1, and the text is "5.5 MB". The loop stops at unit 3, the last
    // entry, so larger values stay in TB.
    double value = double(bytes) / 1024;
    int unit = 0;
    for (; value >= 1024 && unit < 3; ++unit)
        value /= 1024;
    return QStringLiteral("%1 %2").arg(value, 0, 'f', 1).arg(QLatin1String(units[unit]));
}

// The day with its weekday, "2024-05-06 周一": backups of many days are told apart by it.
QString dayText(const QDate &day)
{
    // The locale is named explicitly, so the weekday is Chinese whatever the system language is.
    return day.toString(QStringLiteral("yyyy-MM-dd ")) +
           QLocale(QLocale::Chinese, QLocale::China).dayName(day.dayOfWeek(), QLocale::ShortFormat);
}

} // namespace

// The passphrase is kept as a member because every link of the reading chain needs it, long after
// the constructor has returned.
TForm_hf::TForm_hf(const QString &folder, const QString &dataFile, const QString &passphrase, QWidget *parent)
    : QDialog(parent), m_passphrase(passphrase)
{
    setObjectName(QStringLiteral("Form_hf"));
    setWindowTitle(QStringLiteral("恢复备份"));
    setModal(true);
    resize(620, 360);

    auto *layout = new QVBoxLayout(this);
    auto *hint = new QLabel(
        QStringLiteral("选择一个备份来替换现在的数据文件。现在的数据文件会先保存为一个备份。"), this);
    hint->setWordWrap(true);
    layout->addWidget(hint);

    const int notebookCount = int(notebooks().size());
    m_table = new QTableWidget(this);
    m_table->setObjectName(QStringLiteral("Grid_backups"));
    // FirstCount is 3, so notebook i has column 3 + i; with four notebooks the table has seven
    // columns.
    m_table->setColumnCount(FirstCount + notebookCount);
    QStringList headers{QStringLiteral("日期"), QStringLiteral("时间"), QStringLiteral("大小")};
    for (const NotebookDescriptor &nb : notebooks())
        headers << nb.recordTable;
    m_table->setHorizontalHeaderLabels(headers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(m_table);

    auto *buttons = new QDialogButtonBox(this);
    m_restore = buttons->addButton(QStringLiteral("恢复"), QDialogButtonBox::AcceptRole);
    m_restore->setObjectName(QStringLiteral("Button_hf"));
    QPushButton *cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("Button_qx"));
    layout->addWidget(buttons);
    // 恢复 (and Enter, which reaches it from the list) asks first; No leaves the dialog as
    // it was.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // Checked here as well as in updateButton(): the current row may be -1, still unread, or
        // one that did not open.
        const int row = m_table->currentRow();
        if (row < 0 || !m_opens.value(row))
            return;
        const QString when =
            m_table->item(row, Date)->text() + QLatin1Char(' ') + m_table->item(row, Time)->text();
        if (QMessageBox::question(
                this, QStringLiteral("信息"),
                QStringLiteral("确定要用 %1 的备份替换当前数据吗？当前数据会先备份。").arg(when),
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
            return;
        // Set only after the confirmation, so a cancelled dialog leaves no path behind.
        m_chosen = m_paths.at(row);
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &TForm_hf::updateButton);

    const QList<backups::Backup> found = backups::list(folder, dataFile);
    m_table->setRowCount(int(found.size()));
    for (int row = 0; row < found.size(); ++row) {
        const backups::Backup &b = found.at(row);
        m_paths << b.path;
        // False until showContents() has the result, which keeps an unread backup from being
        // restored.
        m_opens << false;
        m_table->setItem(row, Date, cell(dayText(b.taken.date())));
        m_table->setItem(row, Time, cell(b.taken.time().toString(QStringLiteral("HH:mm:ss"))));
        m_table->setItem(row, Size, cell(sizeText(b.size), Qt::AlignRight | Qt::AlignVCenter));
        // One placeholder spans all count columns until the row's counts arrive.
        m_table->setItem(row, FirstCount, cell(QStringLiteral("正在读取…")));
        m_table->setSpan(row, FirstCount, 1, notebookCount);
    }
    if (found.isEmpty()) {
        // This row has no entry in m_paths or m_opens: m_opens.value(0) yields false, so the
        // button stays disabled, and readBackup(0) returns at once.
        m_table->setRowCount(1);
        m_table->setItem(0, Date, cell(QStringLiteral("还没有备份")));
        m_table->setSpan(0, Date, 1, FirstCount + notebookCount);
    }
    updateButton();

    // Each backup is opened on its own connection in the background, one after the
    // other; the rows fill in as the counts arrive.
    readBackup(0);
}

TForm_hf::~TForm_hf()
{
    // The reading's copy of the key goes with it (m_reader, destroyed first, waits for it).
    secrets::wipe(m_passphrase);
}

// Starts the reading of one backup and returns; the completion callback calls it again for the
// next row, and running past the last path ends the chain.
void TForm_hf::readBackup(int row)
{
    if (row >= m_paths.size())
        return;
    // The job carries its own path and key and captures no pointer to the dialog, so the
    // background work touches neither widgets nor members.
    m_reader.start([file = keyed_connection::KeyedFile(m_paths.at(row), m_passphrase)](
                       const std::atomic<bool> &) { return backups::inspect(file.path, file.key); },
                   this,
                   [this, row](BackgroundResult<backups::Contents> result) {
                       backups::Contents c;
                       // Whatever the reading threw, the row says why.
                       try {
                           c = result.get();
                       } catch (...) {
                           c.error = unexpectedErrorMessage(std::current_exception());
                       }
                       showContents(row, c.opens, c.counts, c.error);
                       // Reached after a failed reading too, so one damaged backup does not stop
                       // the rows below it from being read.
                       readBackup(row + 1);
                   });
}

void TForm_hf::showContents(int row, bool opens, const QList<qint64> &counts, const QString &error)
{
    const int notebookCount = int(notebooks().size());
    // Recorded before selectRow() below, whose selection signal runs updateButton(), which reads
    // this value.
    m_opens[row] = opens;
    // Takes back the placeholder's span; otherwise the first count would cover the columns of the
    // others.
    m_table->setSpan(row, FirstCount, 1, 1);
    if (!opens) {
        QTableWidgetItem *item = cell(QStringLiteral("无法打开（损坏或密码不同）"));
        item->setToolTip(error);
        item->setForeground(Qt::red);
        // Replaces the placeholder item. The row's cells keep the flags from cell(), so it cannot
        // be selected.
        m_table->setItem(row, FirstCount, item);
        m_table->setSpan(row, FirstCount, 1, notebookCount);
        return;
    }
    for (int i = 0; i < notebookCount; ++i)
        m_table->setItem(row, FirstCount + i,
                         cell(QString::number(counts.value(i)), Qt::AlignRight | Qt::AlignVCenter));
    // Covers the date, time and size cells made in the constructor as well; every column holds an
    // item by now, so item() is not null.
    for (int column = 0; column < m_table->columnCount(); ++column)
        m_table->item(row, column)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    // The newest backup that opens is offered first; the user may choose another.
    if (m_table->selectedItems().isEmpty())
        m_table->selectRow(row);
    updateButton();
}

void TForm_hf::updateButton()
{
    // A cell can be current without being selected, so the current row alone does not prove a
    // choice.
    const int row = m_table->currentRow();
    const bool chosen = !m_table->selectedItems().isEmpty() && row >= 0 && m_opens.value(row);
    m_restore->setEnabled(chosen);
}
