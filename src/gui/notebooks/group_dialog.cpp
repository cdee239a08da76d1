#include "notebooks/group_dialog.h"

#include "base/notebook.h"
#include "bound/db_grid.h"
#include "common/run_command.h"
#include "data/data_error.h"
#include "data/table_view.h"

#include <QAction>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <bitset>

namespace {

constexpr int kGroupNumbers = 256;
const QString kNumber = QStringLiteral("fz");
const QString kName = QStringLiteral("分组");

} // namespace

TForm_fz::TForm_fz(TableView *groups, std::function<QList<TableView *>()> shownLists, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      m_groups(groups), m_shownLists(std::move(shownLists))
{
    setObjectName(QStringLiteral("Form_fz"));
    setWindowTitle(QStringLiteral("分组"));
    setModal(true);
    setSizeGripEnabled(false);
    setFont(parent->font());
    setFixedSize(212, 216);

    DBGrid_fz = new DBGrid(m_groups, {GridColumn{kName, kName, 78}}, this);
    DBGrid_fz->setObjectName(QStringLiteral("DBGrid_fz"));
    DBGrid_fz->setGeometry(8, 8, 112, 200);
    // Ctrl+Delete spares "全部" as 删除 does.
    DBGrid_fz->setDeleteGuard([this] { return !isAllGroupsRow(); });

    const std::pair<QPushButton **, const char *> buttons[] = {
        {&Button_zj, "增加"}, {&Button_shch, "删除"}, {&Button_sy, "上移"},
        {&Button_xy, "下移"}, {&Button_bc, "保存"},   {&Button_fh, "返回"},
    };
    const char *names[] = {"Button_zj", "Button_shch", "Button_sy", "Button_xy", "Button_bc", "Button_fh"};
    for (int i = 0; i < 6; ++i) {
        auto *b = new QPushButton(QString::fromUtf8(buttons[i].second), this);
        b->setObjectName(QString::fromUtf8(names[i]));
        b->setGeometry(128, 8 + i * 34, 75, 25);
        b->setAutoDefault(false);
        *buttons[i].first = b;
    }
    connect(Button_zj, &QPushButton::clicked, this, &TForm_fz::Button_zjClick);
    connect(Button_shch, &QPushButton::clicked, this, &TForm_fz::Button_shchClick);
    connect(Button_sy, &QPushButton::clicked, this, &TForm_fz::Button_syClick);
    connect(Button_xy, &QPushButton::clicked, this, &TForm_fz::Button_xyClick);
    connect(Button_bc, &QPushButton::clicked, this, &TForm_fz::Button_bcClick);
    connect(Button_fh, &QPushButton::clicked, this, &TForm_fz::Button_fhClick);

    connect(m_groups, &TableView::stateChanged, this, &TForm_fz::updateSaveButton);
    updateSaveButton();

    // Centred on the main window, whose place is known even while it is hidden.
    move(parent->frameGeometry().center() - QPoint(width() / 2, height() / 2));
}

void TForm_fz::run(const std::function<void()> &command)
{
    runCommand(this, command);
}

bool TForm_fz::isAllGroupsRow() const
{
    // The name decides, never the number; a name being typed counts already.
    return m_groups->isOpen() && m_groups->currentRow() >= 0 &&
           m_groups->field(kName).toString() == kAllGroups;
}

void TForm_fz::updateSaveButton()
{
    Button_bc->setEnabled(m_groups->isEditing());
}

bool TForm_fz::num()
{
    std::bitset<kGroupNumbers> used;
    for (m_groups->first(); !m_groups->eof(); m_groups->next()) {
        const QVariant v = m_groups->field(kNumber);
        if (v.isNull())
            continue;
        const int n = v.toInt();
        if (n >= 0 && n < kGroupNumbers)
            used.set(size_t(n));
    }
    for (int n = 0; n < kGroupNumbers; ++n) {
        if (!used.test(size_t(n))) {
            m_freeNumber = n;
            return true;
        }
    }
    return false;
}

void TForm_fz::Button_zjClick()
{
    run([this] {
        if (!num()) {
            // Every number is taken; a second group with the same number would take the
            // other group's records with it.
            QMessageBox::information(this, QStringLiteral("信息"),
                                     QStringLiteral("已有 256 个分组，不能再增加。请先删除不用的分组。"));
            return;
        }
        m_groups->insert();
        m_groups->setField(kName, kName);
        m_groups->setField(kNumber, m_freeNumber);
        m_groups->post();
        DBGrid_fz->setFocus();
    });
}

void TForm_fz::Button_shchClick()
{
    run([this] {
        if (m_groups->recordCount() == 0 || isAllGroupsRow())
            return;
        // Only the group row goes; its records keep the number.
        m_groups->remove();
    });
}

void TForm_fz::moveUp()
{
    if (m_groups->recNo() <= 1)
        return;
    const QStringList columns = m_groups->columnNames();
    QVariantList lower;
    for (const QString &c : columns)
        lower << m_groups->field(c);
    m_groups->prior();
    QVariantList upper;
    for (const QString &c : columns)
        upper << m_groups->field(c);
    // The two rows exchange their whole contents: the group moves up with its number and
    // name, and its records stay with it.
    for (int i = 0; i < columns.size(); ++i)
        m_groups->setField(columns.at(i), lower.at(i));
    m_groups->post();
    m_groups->next();
    for (int i = 0; i < columns.size(); ++i)
        m_groups->setField(columns.at(i), upper.at(i));
    m_groups->post();
    m_groups->prior();
}

void TForm_fz::Button_syClick()
{
    run([this] { moveUp(); });
}

void TForm_fz::Button_xyClick()
{
    run([this] {
        if (m_groups->recNo() < 1 || m_groups->recNo() >= m_groups->recordCount())
            return;
        m_groups->next();
        moveUp();
        m_groups->next();
    });
}

void TForm_fz::Button_bcClick()
{
    run([this] {
        if (m_groups->isEditing())
            m_groups->post();
    });
}

void TForm_fz::Button_fhClick()
{
    close();
}

void TForm_fz::done(int result)
{
    // The close box, Escape and 返回 all end here.
    FormClose();
    QDialog::done(result);
}

void TForm_fz::FormClose()
{
    if (m_closed)
        return;
    m_closed = true;
    run([this] {
        // Closing writes nothing: a rename still being typed is dropped.
        m_groups->cancel();
        for (TableView *v : m_shownLists()) {
            v->close();
            v->open();
        }
    });
}

void editGroups(const GroupCommandScope &scope)
{
    // The dialog edits the group table of the page shown.
    const bool ready = runCommand(scope.window, [&scope] {
        const int page = scope.pages->currentIndex();
        TableView *groups = scope.groups;
        groups->close();
        groups->setTableName(notebooks().at(qBound(0, page, int(notebooks().size()) - 1)).groupTable);
        groups->open();
    });
    if (!ready)
        return;
    // Closing the dialog reloads the group lists of the page shown then.
    TForm_fz dialog(
        scope.groups,
        [scope]() -> QList<TableView *> {
            const int shown = scope.pages->currentIndex();
            if (shown < 0 || shown >= notebooks().size())
                return {};
            const NotebookDescriptor &nb = notebooks().at(shown);
            return {scope.view(nb.selectorList), scope.view(nb.pickerList)};
        },
        scope.window);
    // Ctrl+Z brings a deleted group back in the dialog too.
    if (scope.undo)
        dialog.addAction(scope.undo);
    dialog.exec();
}
