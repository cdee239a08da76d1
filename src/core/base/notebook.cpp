#include "base/notebook.h"
#include "base/kept_column.h"

namespace {

QStringList words(const char *text)
{
    return QString::fromUtf8(text).split(QLatin1Char('|'));
}

ColumnDef text(const char *name)
{
    return {QString::fromUtf8(name), ColumnType::Text};
}
ColumnDef memo(const char *name)
{
    return {QString::fromUtf8(name), ColumnType::LongText};
}

// The two columns every record table has: its group's number and the search mark.
const ColumnDef kGroup{QStringLiteral("分组"), ColumnType::Integer};
const ColumnDef kMark{QStringLiteral("筛选"), ColumnType::Boolean};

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
    // To add a column to a notebook: add it to `columns` (and to the search lists if it is
    // searched), then give it a control row in ui/main_window_controls.cpp.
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
    const NotebookDescriptor contacts{
        .id = NotebookId::Contacts,
        .abbr = QStringLiteral("txl"),
        .recordTable = QStringLiteral("通讯录"),
        .page = QStringLiteral("TabSheet_txl"),
        .columns = {text("姓名"),
                    text("备注"),
                    text("手机"),
                    text("性别"),
                    text("血型"),
                    text("婚否"),
                    text("生日"),
                    text("学历"),
                    text("专业"),
                    text("学校"),
                    text("腾讯"),
                    text("电邮"),
                    text("主页"),
                    text("空间"),
                    memo("其它"),
                    text("电话"),
                    text("地址"),
                    text("邮编"),
                    memo("家庭其它"),
                    text("公司"),
                    text("公司电话"),
                    text("传真"),
                    text("公司地址"),
                    text("公司邮编"),
                    text("公司主页"),
                    text("公司电邮"),
                    memo("公司其它"),
                    kGroup,
                    kMark,
                    // The birthday is a lunar date; added to older files when they open.
                    {QStringLiteral("农历"), ColumnType::Boolean},
                    // What a vCard holds beyond the columns above, as vCard lines; added
                    // to older files when they open.
                    memo("保留属性")},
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
                    // back on export; no control shows it. Added to older files when they open.
                    text("添加日期")},
        .gridColumns = {{.column = QStringLiteral("网站"), .width = 257, .title = QStringLiteral("网站 ▲")}},
        .gridSpare = 33,
        .searchItems = words("网站|网址|备注|综合"),
        .combinedColumns = words("网站|网址|备注"),
        .equalsColumns = {},
        .placeholderColumn = QStringLiteral("网站"),
        .addValues = {{QStringLiteral("是否生成收藏夹"), true}},
        .openingSort = QStringLiteral("网站"),
    };
    return {finish(memos), finish(contacts), finish(tips), finish(sites)};
}

} // namespace

QList<ColumnDef> NotebookDescriptor::settingsColumns() const
{
    return {{settingsSort(), ColumnType::Text},
            {settingsPosition(), ColumnType::Integer},
            {settingsGroup(), ColumnType::Integer},
            {settingsSearchField(), ColumnType::Text},
            {settingsSearchText(), ColumnType::Text}};
}

QStringList NotebookDescriptor::gridColumnNames() const
{
    QStringList names;
    for (const GridColumnDef &c : gridColumns)
        names << c.column;
    return names;
}

const QList<NotebookDescriptor> &notebooks()
{
    static const QList<NotebookDescriptor> all = makeAll();
    return all;
}

const NotebookDescriptor &notebook(NotebookId id)
{
    return notebooks().at(int(id));
}

const QString &keptColumn(NotebookId id)
{
    static const QString contacts = QStringLiteral("保留属性"), none;
    return id == NotebookId::Contacts ? contacts : none;
}
