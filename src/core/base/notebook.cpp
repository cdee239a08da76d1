/*
 * Builds the notebook descriptors on first use and hands out references to them. Small helpers
 * make the column definitions, makeAll() states what is particular to each notebook, and finish()
 * derives the table, view and control names from the record table's name and the abbreviation. The
 * finished list lives in one static object that is never changed, and lookups by NotebookId use
 * the enum's value as the index, so the order of the list and the order of the enum must agree.
 */
#include "base/notebook.h"
#include "base/kept_column.h"

namespace {

// Splits at each bar, so "标题|内容|综合" gives three entries in that order. Empty parts are kept: an
// empty text would give a list with one empty name, which is why a notebook without such columns
// writes {} instead.
QStringList words(const char *text)
{
    return QString::fromUtf8(text).split(QLatin1Char('|'));
}

ColumnDef text(const char *name, const char *vcard = "")
{
    return {.name = QString::fromUtf8(name), .type = ColumnType::Text, .vcard = QString::fromUtf8(vcard)};
}
ColumnDef memo(const char *name, const char *vcard = "")
{
    return {.name = QString::fromUtf8(name), .type = ColumnType::LongText, .vcard = QString::fromUtf8(vcard)};
}
ColumnDef flag(const char *name, const char *vcard = "")
{
    return {.name = QString::fromUtf8(name), .type = ColumnType::Boolean, .vcard = QString::fromUtf8(vcard)};
}
// The column that keeps what an imported file held beyond the others.
ColumnDef kept(ColumnDef c)
{
    // The definition is a copy, so this sets one flag and leaves the rest alone; kept() and
    // added() can therefore wrap each other in either order around text(), memo() or flag().
    c.kept = true;
    return c;
}
// A column older data files lack: it is added to them when they open.
ColumnDef added(ColumnDef c)
{
    c.added = true;
    return c;
}

// The two columns every record table has: its group's number and the search mark.
const ColumnDef kGroup{QStringLiteral("分组"), ColumnType::Integer};
// kMarkFilter in the header spells this column's name inside its filter text, so the two must
// change together.
const ColumnDef kMark{QStringLiteral("筛选"), ColumnType::Boolean};

// Takes its own copy and fills in the derived names. For "bwl" the record view becomes
// ADOTable_bwl, and the two group lists append to that, giving ADOTable_bwlfz and
// ADOTable_bwlzhdfz, so recordView has to be set before them. The page name is not derived: the
// sites notebook has the abbreviation "sites" but the page TabSheet_wzhshc.
NotebookDescriptor finish(NotebookDescriptor d)
{
    const QString &a = d.abbr;
    d.groupTable = d.recordTable + QStringLiteral("分组");
    d.recordView = QStringLiteral("ADOTable_") + a;
    d.selectorList = d.recordView + QStringLiteral("fz");
    d.pickerList = d.recordView + QStringLiteral("zhdfz");
    d.grid = QStringLiteral("DBGrid_") + a + QStringLiteral("_bg");
    d.groupSelector = QStringLiteral("DBLookupComboBox_") + a + QStringLiteral("fz");
    d.groupPicker = QStringLiteral("DBLookupComboBox_") + a + QStringLiteral("zhdfz");
    d.searchFieldList = QStringLiteral("DBComboBox_") + a + QStringLiteral("sszd");
    d.searchLine = QStringLiteral("DBEdit_") + a + QStringLiteral("_ssnr");
    d.addButton = QStringLiteral("Button_") + a + QStringLiteral("zj");
    d.deleteButton = QStringLiteral("Button_") + a + QStringLiteral("shch");
    d.saveButton = QStringLiteral("Button_") + a + QStringLiteral("bc");
    return d;
}

QList<NotebookDescriptor> makeAll()
{
    // A new column: its row in `columns` (added() when older files lack it; for contacts
    // with its vCard property), in the search lists if it is searched, and a control row
    // in ui/main_window_controls.cpp (docs/architecture.md, "A new contacts column").
    const NotebookDescriptor memos{
        .id = NotebookId::Memos,
        .abbr = QStringLiteral("bwl"),
        .recordTable = QStringLiteral("备忘录"),
        .page = QStringLiteral("TabSheet_bwl"),
        .columns = {{QStringLiteral("日期"), ColumnType::Date}, text("标题"), memo("内容"), kGroup, kMark},
        .gridColumns = {{.column = QStringLiteral("日期"), .width = 63, .fitWidth = 63},
                        {.column = QStringLiteral("标题"), .width = 197}},
        .searchItems = words("标题|内容|综合"),
        .combinedColumns = words("标题|内容"),
        .equalsColumns = {},
        .placeholderColumn = QStringLiteral("标题"),
        .addsToday = true,
        .openingSort = QStringLiteral("日期"),
    };
    // The added columns stand last, after the group and mark columns, because ALTER TABLE appends:
    // an upgraded file then has the same column order as a new one. A further added column belongs
    // at the end for the same reason. A vCard property does not identify one column, since 地址 and
    // 邮编 share ADR;TYPE=HOME. The birthdays index includes 农历, itself an added column, so it can
    // be built on an older file only once that column exists.
    const NotebookDescriptor contacts{
        .id = NotebookId::Contacts,
        .abbr = QStringLiteral("txl"),
        .recordTable = QStringLiteral("通讯录"),
        .page = QStringLiteral("TabSheet_txl"),
        // One row per column, each with the vCard property it travels in (tools/vcard).
        // clang-format off
        .columns = {text("姓名", "FN"),
                    text("备注", "X-QELVAR-REMARK"),
                    text("手机", "TEL;TYPE=CELL"),
                    text("性别", "GENDER"),
                    text("血型", "X-QELVAR-BLOOD"),
                    text("婚否", "X-QELVAR-MARITAL"),
                    text("生日", "BDAY"),
                    text("学历", "X-QELVAR-EDUCATION"),
                    text("专业", "X-QELVAR-MAJOR"),
                    text("学校", "X-QELVAR-SCHOOL"),
                    text("腾讯", "IMPP"),
                    text("电邮", "EMAIL;TYPE=INTERNET,HOME"),
                    text("主页", "URL;TYPE=HOME"),
                    text("空间", "X-QELVAR-SPACE"),
                    memo("其它", "NOTE"),
                    text("电话", "TEL;TYPE=HOME,VOICE"),
                    text("地址", "ADR;TYPE=HOME"),
                    text("邮编", "ADR;TYPE=HOME"),
                    memo("家庭其它", "X-QELVAR-HOME-NOTE"),
                    text("公司", "ORG"),
                    text("公司电话", "TEL;TYPE=WORK,VOICE"),
                    text("传真", "TEL;TYPE=WORK,FAX"),
                    text("公司地址", "ADR;TYPE=WORK"),
                    text("公司邮编", "ADR;TYPE=WORK"),
                    text("公司主页", "URL;TYPE=WORK"),
                    text("公司电邮", "EMAIL;TYPE=INTERNET,WORK"),
                    memo("公司其它", "X-QELVAR-WORK-NOTE"),
                    kGroup,
                    kMark,
                    // The birthday is a lunar date.
                    added(flag("农历", "X-QELVAR-LUNAR")),
                    // What a vCard holds beyond the columns above, as vCard lines.
                    added(kept(memo("保留属性")))},
        // clang-format on
        .gridColumns = {{.column = QStringLiteral("姓名"), .width = 65, .fitWidth = 49},
                        {.column = QStringLiteral("备注"), .width = 119},
                        {.column = QStringLiteral("手机"), .width = 74, .fitWidth = 72}},
        .searchItems =
            words("姓名|备注|手机|电话|性别|血型|婚否|生日|专业|学历|学校|腾讯|电邮|主页|其它|地址|邮编|"
                  "家庭其它|公司|公司电话|传真|公司地址|公司邮编|公司主页|公司电邮|公司其它|综合"),
        .combinedColumns =
            words("姓名|备注|性别|婚否|血型|生日|手机|学历|专业|学校|腾讯|电邮|主页|空间|其它|电话|"
                  "地址|邮编|家庭其它|公司|公司电邮|公司主页|公司电话|传真|公司地址|公司邮编|公司其它"),
        .equalsColumns = words("性别|婚否|血型"),
        .placeholderColumn = QStringLiteral("姓名"),
        .openingSort = QStringLiteral("姓名"),
        // The reminders look at every birthday; through the table they would fill the page
        // cache with all contacts at each start.
        .coveringIndexes = {{QStringLiteral("birthdays"), words("生日|农历|姓名")}},
        .personNameColumn = QStringLiteral("姓名"),
    };
    // The single grid column has no fitWidth, so it takes the width the resize layout leaves after
    // a spare of 33 instead of the default 35. Its title differs from its column name because it
    // already shows the arrow of the opening sort.
    const NotebookDescriptor tips{
        .id = NotebookId::Tips,
        .abbr = QStringLiteral("khbd"),
        .recordTable = QStringLiteral("葵花宝典"),
        .page = QStringLiteral("TabSheet_khbd"),
        .columns = {text("标题"), memo("内容"), kGroup, kMark},
        .gridColumns = {{.column = QStringLiteral("标题"), .width = 253, .title = QStringLiteral("标题 ▲")}},
        .gridSpare = 33,
        .searchItems = words("标题|内容|综合"),
        .combinedColumns = words("标题|内容"),
        .equalsColumns = {},
        .placeholderColumn = QStringLiteral("标题"),
        .openingSort = QStringLiteral("标题"),
        .tipsTitleCycle = true,
    };
    // 是否生成收藏夹 is not marked as added, so the upgrade never supplies it to an existing table; 添加日期
    // is, and therefore comes last. addValues sets the former to true on a new record.
    const NotebookDescriptor sites{
        .id = NotebookId::Sites,
        .abbr = QStringLiteral("sites"),
        .recordTable = QStringLiteral("网站收藏"),
        .page = QStringLiteral("TabSheet_wzhshc"),
        .columns = {text("网站"),
                    text("网址"),
                    memo("备注"),
                    kGroup,
                    kMark,
                    {QStringLiteral("是否生成收藏夹"), ColumnType::Boolean},
                    // The ADD_DATE of an imported browser bookmark, as the file gave it, written
                    // back on export; no control shows it.
                    added(text("添加日期"))},
        .gridColumns = {{.column = QStringLiteral("网站"), .width = 257, .title = QStringLiteral("网站 ▲")}},
        .gridSpare = 33,
        .searchItems = words("网站|网址|备注|综合"),
        .combinedColumns = words("网站|网址|备注"),
        .equalsColumns = {},
        .placeholderColumn = QStringLiteral("网站"),
        .addValues = {{QStringLiteral("是否生成收藏夹"), true}},
        .openingSort = QStringLiteral("网站"),
    };
    // The position is the NotebookId value: Memos 0, Contacts 1, Tips 2, Sites 3. A descriptor put
    // elsewhere would be returned for the wrong id.
    return {finish(memos), finish(contacts), finish(tips), finish(sites)};
}

} // namespace

// addMissingNotebooks() pairs these by index with schema::settingsValues(), so a column inserted
// or moved here needs the same change there. For the memos the names run from 备忘录索引 at 0 to
// 备忘录搜索内容 at 4.
QList<ColumnDef> NotebookDescriptor::settingsColumns() const
{
    return {{settingsSort(), ColumnType::Text},
            {settingsPosition(), ColumnType::Integer},
            {settingsGroup(), ColumnType::Integer},
            {settingsSearchField(), ColumnType::Text},
            {settingsSearchText(), ColumnType::Text}};
}

// Gives column names, not the displayed titles: the tips grid yields 标题, without the arrow.
QStringList NotebookDescriptor::gridColumnNames() const
{
    QStringList names;
    for (const GridColumnDef &c : gridColumns)
        names << c.column;
    return names;
}

const QList<NotebookDescriptor> &notebooks()
{
    // Built by the first call and kept until the program ends, so callers may hold references and
    // pointers to the descriptors.
    static const QList<NotebookDescriptor> all = makeAll();
    return all;
}

const NotebookDescriptor &notebook(NotebookId id)
{
    return notebooks().at(int(id));
}

// The first marked column wins; of the present notebooks, contacts gives 保留属性 and the others give
// the empty name. The reference points into the descriptor passed in, so it must not outlive that
// descriptor.
const QString &keptColumn(const NotebookDescriptor &nb)
{
    // Static because the result is a reference; a local string would be gone on return.
    static const QString none;
    for (const ColumnDef &c : nb.columns) {
        if (c.kept)
            return c.name;
    }
    return none;
}

const QString &keptColumn(NotebookId id)
{
    return keptColumn(notebook(id));
}
