/*
 * Builds the descriptors of the four notebooks once and hands them out as a list or by id. The
 * names of tables, views and controls are derived from an abbreviation and a table name; the
 * columns, search fields, new-record values and sorting are then set for each notebook. The page
 * controller, the search conditions and the title sorting read these values, so a change here
 * alters what they do.
 */
#include "notebooks/notebook.h"

namespace {

QStringList words(const char *text)
{
    return QString::fromUtf8(text).split(QLatin1Char('|'));
}

// For bwl and 备忘录 the group table is 备忘录分组, the record view ADOTable_bwl, its selector list
// ADOTable_bwlfz and the grid DBGrid_bwl_bg.
NotebookDescriptor make(NotebookId id, const char *abbr, const char *table)
{
    NotebookDescriptor d;
    d.id = id;
    d.abbr = QString::fromUtf8(abbr);
    d.recordTable = QString::fromUtf8(table);
    d.groupTable = d.recordTable + QStringLiteral("分组");
    d.recordView = QStringLiteral("ADOTable_") + d.abbr;
    d.selectorList = d.recordView + QStringLiteral("fz");
    d.pickerList = d.recordView + QStringLiteral("zhdfz");
    d.grid = QStringLiteral("DBGrid_%1_bg").arg(d.abbr);
    d.groupSelector = QStringLiteral("DBLookupComboBox_%1fz").arg(d.abbr);
    d.groupPicker = QStringLiteral("DBLookupComboBox_%1zhdfz").arg(d.abbr);
    d.searchFieldList = QStringLiteral("DBComboBox_%1sszd").arg(d.abbr);
    d.searchLine = QStringLiteral("DBEdit_%1_ssnr").arg(d.abbr);
    d.addButton = QStringLiteral("Button_%1zj").arg(d.abbr);
    d.deleteButton = QStringLiteral("Button_%1shch").arg(d.abbr);
    d.saveButton = QStringLiteral("Button_%1bc").arg(d.abbr);
    return d;
}

QList<NotebookDescriptor> makeAll()
{
    NotebookDescriptor memos = make(NotebookId::Memos, "bwl", "备忘录");
    memos.gridColumns = words("日期|标题");
    memos.searchItems = words("标题|内容|综合");
    memos.combinedColumns = words("标题|内容");
    memos.placeholderColumn = QStringLiteral("标题");
    memos.addsToday = true;
    memos.openingSort = QStringLiteral("日期");

    NotebookDescriptor contacts = make(NotebookId::Contacts, "txl", "通讯录");
    contacts.gridColumns = words("姓名|备注|手机");
    contacts.searchItems =
        words("姓名|备注|手机|电话|性别|血型|婚否|生日|专业|学历|学校|腾讯|电邮|主页|其它|地址|邮编|"
              "家庭其它|公司|公司电话|传真|公司地址|公司邮编|公司主页|公司电邮|公司其它|综合");
    // 空间 is read here but is no item of the search-field list, so only a combined search finds
    // text in it.
    contacts.combinedColumns =
        words("姓名|备注|性别|婚否|血型|生日|手机|学历|专业|学校|腾讯|电邮|主页|空间|其它|电话|"
              "地址|邮编|家庭其它|公司|公司电邮|公司主页|公司电话|传真|公司地址|公司邮编|公司其它");
    // Equality holds in the combined search only; with 性别 picked as the field, the search is still
    // by contains.
    contacts.equalsColumns = words("性别|婚否|血型");
    contacts.placeholderColumn = QStringLiteral("姓名");
    contacts.openingSort = QStringLiteral("姓名");

    NotebookDescriptor tips = make(NotebookId::Tips, "khbd", "葵花宝典");
    tips.gridColumns = words("标题");
    tips.searchItems = words("标题|内容|综合");
    tips.combinedColumns = words("标题|内容");
    tips.placeholderColumn = QStringLiteral("标题");
    tips.openingSort = QStringLiteral("标题");
    tips.tipsTitleCycle = true;

    NotebookDescriptor sites = make(NotebookId::Sites, "sites", "网站收藏");
    sites.gridColumns = words("网站");
    sites.searchItems = words("网站|网址|备注|综合");
    sites.combinedColumns = words("网站|网址|备注");
    sites.placeholderColumn = QStringLiteral("网站");
    sites.addValues = {{QStringLiteral("是否生成收藏夹"), true}};
    sites.openingSort = QStringLiteral("网站");

    // notebook() uses the numeric value of the id as an index, so this order must follow the
    // values of NotebookId.
    return {memos, contacts, tips, sites};
}

} // namespace

const QList<NotebookDescriptor> &notebooks()
{
    // Built at the first call and kept until the program ends, so references handed out stay
    // valid.
    static const QList<NotebookDescriptor> all = makeAll();
    return all;
}

const NotebookDescriptor &notebook(NotebookId id)
{
    return notebooks().at(int(id));
}
