#include "ui/notebook_tools.h"

#include "app/clock.h"
#include "bound/db_memo.h"
#include "common/run_command.h"
#include "data/data_error.h"
#include "data/database.h"
#include "data/table_view.h"
#include "notebooks/notebook_ui.h"
#include "tools/birthday_report.h"
#include "tools/contact_texts.h"
#include "tools/favorites.h"
#include "tools/lunar_birthday_report.h"
#include "tools/memo_ahead.h"
#include "tools/open_url_ui.h"
#include "tools/tips_tools.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHash>
#include <QMenu>
#include <QPlainTextDocumentLayout>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextLayout>

// The notebook tools: each handler reads the controls and the current record and hands
// them to the plain functions of tools/.

namespace {

const QString kFlagColumn = QStringLiteral("是否生成收藏夹");

QString columnText(const TableView *v, const QString &column)
{
    return v->field(column).toString();
}

// The area's characters as it holds them, each line break as "\n"; unlike toPlainText,
// no blank is put in place of a no-break space.
QString areaText(const QPlainTextEdit *area)
{
    QString t = area->document()->toRawText();
    t.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    t.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return t;
}

// The first line of the area as it shows it: with word wrap, the first line as the
// document layout broke it at the area's width; without, the text up to the first break.
QString firstShownLine(const QPlainTextEdit *area)
{
    if (area->lineWrapMode() == QPlainTextEdit::NoWrap)
        return firstLine(areaText(area));
    const QTextBlock block = area->document()->firstBlock();
    if (auto *layout = qobject_cast<QPlainTextDocumentLayout *>(area->document()->documentLayout()))
        layout->ensureBlockLayout(block);
    const QTextLayout *lines = block.layout();
    if (!lines || lines->lineCount() == 0)
        return firstLine(block.text());
    const QTextLine line = lines->lineAt(0);
    return block.text().mid(line.textStart(), line.textLength());
}

// Reads the current contact's columns for the text builders.
ContactColumnReader contactReader(const TableView *v)
{
    return [v](const QString &column) { return columnText(v, column); };
}

// An empty text leaves the clipboard as it was.
void copyToClipboard(const QString &text)
{
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

bool flagSet(const QVariant &flag)
{
    return !flag.isNull() && flag.toBool();
}

} // namespace

NotebookTools::NotebookTools(const NotebookToolsScope &scope, QObject *parent)
    : QObject(parent), m_scope(scope)
{
}

NotebookController *NotebookTools::notebook(NotebookId id) const
{
    return m_scope.notebooks.at(qsizetype(id));
}

// A column of the notebook's current record as text.
QString NotebookTools::currentText(NotebookId id, const QString &column) const
{
    return columnText(notebook(id)->records(), column);
}

// The report area of the contacts page takes the text, shows and gets the focus.
void NotebookTools::showReport(const QString &text) const
{
    DBMemo *area = m_scope.report;
    area->setPlainText(text);
    area->show();
    area->setFocus();
}

// Memos.

void NotebookTools::addMemoAhead()
{
    runCommand(m_scope.window, [this] {
        NotebookController *nb = notebook(NotebookId::Memos);
        if (!nb->canAdd())
            return;
        const QString count = m_scope.memoDays->text();
        const std::optional<QDate> date = memoAheadDate(appclock::today(), memoDayCount(count));
        if (!date)
            throw DataError(
                QStringLiteral("天数“%1”得出的日期超出了可以保存的范围（公元1年至9999年），没有添加备忘。")
                    .arg(count.trimmed()));
        nb->add(*date);
    });
}

// Tips.

void NotebookTools::makeTipsTitles()
{
    runCommand(m_scope.window, [this] {
        NotebookController *nb = notebook(NotebookId::Tips);
        const auto *area = m_scope.tipsText;
        const QString title = QStringLiteral("标题");
        TableView *v = nb->records();
        // A pending edit goes in first, so that P is the position of a stored record.
        v->checkBrowseMode();
        const int p = v->recNo();
        // The area follows the current record, so it shows each note's text in turn.
        nb->walkRecords([&] {
            if (!columnText(v, title).isEmpty())
                return;
            v->edit();
            v->setField(title, firstShownLine(area));
            v->post();
        });
        nb->moveToPosition(p);
    });
}

void NotebookTools::writeTipsTextFile()
{
    runCommand(m_scope.window, [this] {
        const TableView *v = notebook(NotebookId::Tips)->records();
        writeTipsFile(QString(), columnText(v, QStringLiteral("标题")), areaText(m_scope.tipsText));
    });
}

void NotebookTools::copyTipsText()
{
    auto *area = m_scope.tipsText;
    QGuiApplication::clipboard()->setText(areaText(area));
    area->moveCursor(QTextCursor::Start);
    area->setFocus();
}

// Sites.

void NotebookTools::openSite()
{
    runCommand(m_scope.window, [this] { wzh_dakai(currentText(NotebookId::Sites, QStringLiteral("网址"))); });
}

void NotebookTools::showSiteFlag()
{
    runCommand(m_scope.window, [this] {
        const bool on = flagSet(notebook(NotebookId::Sites)->records()->field(kFlagColumn));
        m_scope.sitesFlag->setChecked(on);
    });
}

void NotebookTools::flipSiteFlag()
{
    runCommand(m_scope.window, [this] {
        TableView *v = notebook(NotebookId::Sites)->records();
        if (v->state() == TableView::State::Browse && v->isEmpty())
            return; // no site to flip
        // The item is checkable, so Qt has flipped its mark already: the record decides.
        const bool on = !flagSet(v->field(kFlagColumn));
        m_scope.sitesFlag->setChecked(on);
        v->edit();
        v->setField(kFlagColumn, on);
        v->post();
    });
}

void NotebookTools::addSitesToFavorites()
{
    runCommand(m_scope.window, [this] {
        NotebookController *nb = notebook(NotebookId::Sites);
        TableView *v = nb->records();
        v->checkBrowseMode();
        const int p = v->recNo();
        const QString favorites = shcj_lujing(*m_scope.settings);
        const FavoritesFolderNaming naming = favoritesFolderNaming(nb->groupName());
        QHash<int, QString> groupNames;
        if (naming == FavoritesFolderNaming::GroupName) {
            // The export of all groups: every flagged site, in a folder named after its group.
            const QString sql =
                QStringLiteral("SELECT fz, \"分组\" FROM \"%1\"").arg(nb->descriptor().groupTable);
            for (const QVariantList &row : m_scope.db->query(sql))
                groupNames.insert(row.at(0).toInt(), row.at(1).toString());
            v->setFilter(kFlagColumn + QStringLiteral("=true"));
        }
        for (v->first(); !v->eof(); v->next()) {
            SiteEntry site;
            site.name = columnText(v, QStringLiteral("网站"));
            site.url = columnText(v, QStringLiteral("网址"));
            site.flag = v->field(kFlagColumn);
            site.groupNumber = v->field(QStringLiteral("分组")).toInt();
            site.groupName = groupNames.value(site.groupNumber);
            // A site that cannot be written ends the export here, the view left on it.
            if (const auto target = favoritesShortcutFor(site, favorites, naming))
                writeFavoritesShortcut(*target);
        }
        nb->applyGroupView();
        nb->moveToPosition(p);
    });
}

// Contacts.

void NotebookTools::showCommonInformation()
{
    runCommand(m_scope.window, [this] {
        showReport(commonInformationText(contactReader(notebook(NotebookId::Contacts)->records())));
    });
}

void NotebookTools::showBirthdayReport()
{
    runCommand(m_scope.window, [this] {
        const QString birthday = m_scope.birthday->toPlainText();
        const QString name = currentText(NotebookId::Contacts, QStringLiteral("姓名"));
        // A birthday marked 农历 is a lunar date; the report then has one more line.
        const bool lunar = notebook(NotebookId::Contacts)->records()->field(QStringLiteral("农历")).toBool();
        const BirthdayReport report = lunar ? lunarBirthdayReport(birthday, name, appclock::today())
                                            : birthdayReport(birthday, name, appclock::today());
        switch (report.kind) {
        case BirthdayReport::Kind::Nothing:
            return;
        case BirthdayReport::Kind::Error:
            throw DataError(report.text);
        case BirthdayReport::Kind::Report:
            showReport(report.text);
            return;
        }
    });
}

void NotebookTools::copyFamilyInformation()
{
    runCommand(m_scope.window, [this] {
        copyToClipboard(familyInformationText(contactReader(notebook(NotebookId::Contacts)->records())));
    });
}

void NotebookTools::copyCompanyInformation()
{
    runCommand(m_scope.window, [this] {
        copyToClipboard(companyInformationText(contactReader(notebook(NotebookId::Contacts)->records())));
    });
}

void NotebookTools::mailPersonal()
{
    runCommand(m_scope.window,
               [this] { openMail(currentText(NotebookId::Contacts, QStringLiteral("电邮"))); });
}

void NotebookTools::mailCompany()
{
    runCommand(m_scope.window,
               [this] { openMail(currentText(NotebookId::Contacts, QStringLiteral("公司电邮"))); });
}

void NotebookTools::openHomePage()
{
    runCommand(m_scope.window,
               [this] { wzh_dakai(currentText(NotebookId::Contacts, QStringLiteral("主页"))); });
}

void NotebookTools::openCompanyPage()
{
    runCommand(m_scope.window,
               [this] { wzh_dakai(currentText(NotebookId::Contacts, QStringLiteral("公司主页"))); });
}

void NotebookTools::openSpace()
{
    runCommand(m_scope.window,
               [this] { wzh_dakai(currentText(NotebookId::Contacts, QStringLiteral("空间"))); });
}

void NotebookTools::closeReport()
{
    m_scope.report->hide();
    m_scope.otherNotes->setFocus();
}

void NotebookTools::hideReport()
{
    m_scope.report->hide();
}
