/*
 * Fills a new keyed data file with invented records for the benchmarks. Small generators for
 * names, numbers, addresses, dates and texts draw from fixed word lists, and one filler per
 * notebook combines them and inserts row by row through Database. The record fillers share a
 * single Random, so adding, dropping or moving one draw changes the values that follow it.
 * generateDataFile sets the order: groups first, then memos, contacts, tips and sites, in one
 * transaction that is rolled back on an exception.
 */
#include "datagen.h"

#include "data/data_error.h"
#include "data/database.h"

#include <QDate>
#include <QFile>
#include <QStringList>
#include <QVariantList>

namespace {

// splitmix64: the same numbers from the same seed on every platform and library, which
// the standard distributions do not promise.
class Random {
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}

    std::uint64_t next()
    {
        // The state only moves on by a fixed odd step and the mixing works on a copy. Seed 0 is
        // therefore as good as another, and the state repeats only after 2^64 calls.
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 .. n-1
    int below(int n) { return int(next() % std::uint64_t(n)); }
    // Both ends are included: between(1, 6) is 1 + below(6). hi must not be smaller than lo; hi =
    // lo - 1 would make below divide by zero.
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    // below(100) gives 0 to 99, so 0 percent is never true and 100 percent always is. One draw is
    // used either way.
    bool chance(int percent) { return below(100) < percent; }
    // The list must not be empty. The result refers into the list, which has to outlive it, as the
    // static lists here do.
    const QString &pick(const QStringList &list) { return list.at(below(int(list.size()))); }
    // Leading zeros can occur, so the result must stay text.
    QString digits(int n)
    {
        QString s;
        s.reserve(n);
        for (int i = 0; i < n; ++i)
            s += QChar(u'0' + below(10));
        return s;
    }

private:
    std::uint64_t m_state;
};

QStringList split(const char *text)
{
    // Adjacent literals are joined with nothing between them, so each piece but the last must end
    // in a space, or two words fuse. An entry cannot contain a space itself.
    return QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QStringList chars(const char *text)
{
    QStringList out;
    // Goes by UTF-16 units, which is one per character for the common characters used here; a
    // character outside the basic plane would be cut in two.
    for (const QChar c : QString::fromUtf8(text))
        out << QString(c);
    return out;
}

// Common surnames, the frequent ones listed more than once so that they come up as often
// as they do in life.
const QStringList &surnames()
{
    // 王 and 李 stand three times each, so both are drawn three times as often as 黄. The benchmarks
    // alternate their searches between these two and expect similar numbers of hits, so their
    // weights should stay equal.
    static const QStringList s = split("王 王 王 李 李 李 张 张 张 刘 刘 陈 陈 杨 杨 黄 赵 吴 周 徐 孙 马 朱 "
                                       "胡 郭 何 高 林 罗 郑 梁 谢 宋 唐 许 "
                                       "韩 冯 邓 曹 彭 曾 肖 田 董 袁 潘 于 蒋 蔡 余 杜 叶 程 苏 魏 吕 丁 任 "
                                       "沈 姚 卢 姜 崔 钟 谭 陆 汪 范 金 "
                                       "石 廖 贾 夏 韦 付 方 白 邹 孟 熊 秦 邱 江 尹 薛 闫 段 雷 侯 龙 史 陶 "
                                       "黎 贺 顾 毛 郝 龚 邵 万 钱 严 覃 "
                                       "武 戴 莫 孔 向 汤 欧阳 司马 诸葛 上官 东方 慕容");
    return s;
}

const QStringList &givenChars()
{
    // Characters are drawn singly: a pair such as 建国 is broken up, and a character written several
    // times comes up more often.
    static const QStringList s =
        chars("伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超秀兰霞平刚桂英文华建国建华建军志强志明晓东晓明海燕"
              "红梅玉兰凤英春梅丹丹宇浩然子涵欣怡梓萱一诺思远俊杰佳琪雨桐子轩浩宇家豪嘉怡婷婷雪梅立新"
              "振华永红国庆德华淑珍桂芳秀珍翠花金凤宏伟鹏飞雅琴慧敏晨曦瑞雪博文晓燕红霞丽娟");
    return s;
}

const QStringList &cities()
{
    // Province and city form one entry. fillContacts puts the first two characters in front of a
    // company name, so 浙江省杭州市 gives 浙江.
    static const QStringList s =
        split("北京市 上海市 天津市 重庆市 广东省广州市 广东省深圳市 浙江省杭州市 浙江省宁波市 江苏省南京市 "
              "江苏省苏州市 四川省成都市 湖北省武汉市 湖南省长沙市 陕西省西安市 山东省济南市 山东省青岛市 "
              "河南省郑州市 福建省厦门市 辽宁省沈阳市 黑龙江省哈尔滨市 云南省昆明市 安徽省合肥市");
    return s;
}

const QStringList &districts()
{
    static const QStringList s = split("东城区 西城区 朝阳区 海淀区 浦东新区 徐汇区 西湖区 鼓楼区 天河区 "
                                       "南山区 武侯区 江汉区 雁塔区 历下区 市南区 金水区 思明区 和平区");
    return s;
}

const QStringList &streets()
{
    static const QStringList s = split("人民路 解放路 中山路 建设路 和平路 文化路 胜利路 新华路 长江路 "
                                       "黄河路 东风路 光明街 幸福里 学院路 科技园路 滨江大道 青年路");
    return s;
}

const QStringList &companyWords()
{
    static const QStringList s = split("华夏 东方 长城 天成 鼎盛 宏达 恒信 金桥 银河 新世纪 万通 瑞丰 "
                                       "中科 远大 海纳 博雅 星辰 汇智 盛世 永安");
    return s;
}

const QStringList &trades()
{
    static const QStringList s = split("科技 贸易 建筑 物流 电子 食品 医药 文化传媒 教育咨询 投资 软件 机械");
    return s;
}

const QStringList &majors()
{
    static const QStringList s = split("计算机科学 会计 法学 临床医学 机械工程 汉语言文学 英语 市场营销 "
                                       "土木工程 电子信息 金融 历史 数学 化学 建筑学");
    return s;
}

const QStringList &schools()
{
    static const QStringList s = split("北京大学 清华大学 复旦大学 浙江大学 南京大学 武汉大学 中山大学 "
                                       "四川大学 山东大学 厦门大学 第一中学 实验中学 师范学院 职业技术学院");
    return s;
}

// Sentences that memo texts are made of.
const QStringList &sentences()
{
    // Each entry ends with its own full stop, so memoText can join them without a separator. The
    // shortest has 17 characters, and the titles cut from the start of a text take at most 16, so
    // a title never reaches a line break.
    static const QStringList s =
        split("今天和老同学一起吃饭，聊了很多过去的事情。 下周一上午九点在三楼会议室开项目进度会。 "
              "记得给家里打电话，问问父母身体怎么样。 这家餐厅的菜味道不错，价格也公道，下次还来。 "
              "孩子的家长会安排在周五下午，需要提前请假。 年底之前要把房贷的材料准备齐全，交给银行。 "
              "他喜欢打篮球和爬山，周末经常去郊外徒步。 上次见面的时候答应帮他找一本关于历史的书。 "
              "办公室的打印机又坏了，已经联系了维修人员。 春节回老家的火车票要提前一个月预订。 "
              "体检报告显示一切正常，只是需要注意少吃油腻的食物。 新买的电脑运行很快，软件都已经装好了。 "
              "朋友推荐了一部电影，据说剧情非常感人。 合同的第三条需要和对方再确认一下细节。 "
              "搬家以后的新地址要告诉快递公司和银行。 女儿的钢琴课改到了每周六上午十点。 "
              "出差期间的发票要妥善保管，回来后统一报销。 这个方法可以解决数据库连接超时的问题。 "
              "把旧衣服整理出来，捐给社区的爱心驿站。 网站的首页改版了，导航栏比以前清楚多了。 "
              "早上七点起床跑步，坚持了一个月，感觉精神好多了。 客户对方案比较满意，提出了几点修改意见。 "
              "读书笔记：做事情要有计划，更要有执行力。 家里的空调需要清洗了，夏天快到了。");
    return s;
}

// Adds whole sentences until the target is reached, so the text can run past maxChars: a target of
// 8 met by a sentence of 21 characters gives 21. The extra 64 in the reserve covers that overrun.
QString memoText(Random &r, int minChars, int maxChars)
{
    const int target = r.between(minChars, maxChars);
    QString t;
    t.reserve(target + 64);
    while (t.size() < target) {
        t += r.pick(sentences());
        // The line break counts towards the target as two characters and can end the text.
        if (r.chance(15))
            t += QStringLiteral("\r\n");
    }
    return t;
}

// Gives two to four characters: a surname of one or two, then two given characters in 70 percent
// of the names and one in the rest.
QString personName(Random &r)
{
    QString name = r.pick(surnames());
    const int n = r.chance(70) ? 2 : 1;
    for (int i = 0; i < n; ++i)
        name += r.pick(givenChars());
    return name;
}

QString mobile(Random &r)
{
    static const QStringList prefixes =
        split("130 131 132 133 135 136 137 138 139 150 151 152 158 159 177 186 188 189");
    return r.pick(prefixes) + r.digits(8);
}

QString landline(Random &r)
{
    static const QStringList areas =
        split("010 021 022 023 020 0755 0571 0574 025 0512 028 027 0731 029 0531");
    return r.pick(areas) + QLatin1Char('-') + r.digits(8);
}

QString address(Random &r)
{
    return r.pick(cities()) + r.pick(districts()) + r.pick(streets()) + QString::number(r.between(1, 999)) +
           QStringLiteral("号") +
           (r.chance(50) ? QStringLiteral("%1单元%2室").arg(r.between(1, 6)).arg(r.between(101, 2808))
                         : QString());
}

QString isoDate(Random &r, int fromYear, int toYear)
{
    // Days stop at 28 so that the date exists in every month; an invalid QDate would be written as
    // an empty text. With four-digit years the ISO form sorts as text in date order, which the
    // range queries on 日期 need.
    const QDate d(r.between(fromYear, toYear), r.between(1, 12), r.between(1, 28));
    return d.toString(Qt::ISODate);
}

QString latinWord(Random &r)
{
    // 22 words with 1,000 endings make 22,000 different results, so logins and hosts repeat in a
    // large file and cannot serve as unique keys.
    static const QStringList words = split(
        "wang li zhang liu chen yang huang zhao wu zhou xu sun ma zhu hu guo he gao lin luo zheng liang");
    return r.pick(words) + r.digits(3);
}

// INSERT INTO table (columns) VALUES (?, ...), the columns given as one text.
QString insertSql(const char *table, const char *columns)
{
    // For table t and columns "a b" the result is INSERT INTO "t" ("a", "b") VALUES (?, ?). The
    // caller must pass its values in the order of the column text.
    QStringList names = split(columns);
    QStringList marks;
    for (QString &name : names) {
        name = QLatin1Char('"') + name + QLatin1Char('"');
        marks << QStringLiteral("?");
    }
    return QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
        .arg(QString::fromUtf8(table), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
}

// The first index is the notebook, in the order of kTables; the second is the group number minus
// one, because groups count from 1.
const char *const kGroupNames[4][kGroupCount] = {
    {"工作", "生活", "学习", "旅行", "健康", "家庭", "财务", "读书", "待办", "杂记"},
    {"家人", "同学", "同事", "朋友", "客户", "老师", "邻居", "战友", "网友", "其他"},
    {"编程", "数据库", "网络", "系统", "办公", "烹饪", "养生", "理财", "摄影", "杂项"},
    {"新闻", "搜索", "技术", "购物", "视频", "音乐", "学习", "工具", "论坛", "政府"},
};
const char *const kTables[4] = {"备忘录", "通讯录", "葵花宝典", "网站收藏"};

void fillGroups(Database &db, int notebook)
{
    const QString table = QString::fromUtf8(kTables[notebook]) + QStringLiteral("分组");
    // Keeps the 全部 row and removes the others, so the ten inserts below do not come on top of
    // groups already there.
    db.exec(QStringLiteral("DELETE FROM \"%1\" WHERE \"分组\" <> '全部'").arg(table));
    for (int g = 1; g <= kGroupCount; ++g)
        db.exec(QStringLiteral("INSERT INTO \"%1\" (fz, \"分组\") VALUES (?, ?)").arg(table),
                {g, QString::fromUtf8(kGroupNames[notebook][g - 1])});
}

void fillMemos(Database &db, Random &r, int n)
{
    const QString sql =
        QStringLiteral("INSERT INTO \"备忘录\" (\"日期\", \"标题\", \"内容\", \"分组\", \"筛选\") "
                       "VALUES (?, ?, ?, ?, 0)");
    for (int i = 0; i < n; ++i) {
        const QString text = memoText(r, 150, 450);
        // Groups are drawn evenly from 1 to 10, so 100,000 memos put about 10,000 in each and none
        // directly in 全部, which is 0. The title is the beginning of the content.
        db.exec(sql, {isoDate(r, 2005, 2024), text.left(r.between(6, 16)), text, r.between(1, kGroupCount)});
    }
}

void fillContacts(Database &db, Random &r, int n)
{
    static const QStringList sexes = split("男 女");
    static const QStringList blood = split("A B O AB");
    // Repeated entries act as weights: 已婚 fills three of five places, so 60 percent of the
    // contacts get it.
    static const QStringList married = split("未婚 已婚 已婚 已婚 离异");
    static const QStringList education = split("高中 中专 大专 本科 本科 硕士 博士");
    const QString sql =
        insertSql("通讯录", "姓名 备注 手机 性别 血型 婚否 生日 学历 专业 学校 腾讯 电邮 主页 空间 其它 电话 "
                            "地址 邮编 家庭其它 公司 公司电话 传真 公司地址 公司邮编 公司主页 公司电邮 "
                            "公司其它 分组 筛选");
    for (int i = 0; i < n; ++i) {
        // Drawn once before the row is built, because the mail address and the home page must
        // share it; domain below does the same for the company's page and mail.
        const QString login = latinWord(r);
        const QString company =
            r.pick(cities()).left(2) + r.pick(companyWords()) + r.pick(trades()) + QStringLiteral("有限公司");
        const QString domain = QStringLiteral("%1%2.com.cn").arg(latinWord(r)).arg(r.below(100));
        // The values are bound by position and must follow the 29 column names above one for one.
        // A swapped pair would still insert, only into the wrong columns. Since C++17 the << chain
        // runs from left to right, so the draws follow the listing too.
        QVariantList v;
        v.reserve(29);
        v << personName(r)                                              // 姓名
          << memoText(r, 8, 30)                                         // 备注
          << mobile(r)                                                  // 手机
          << r.pick(sexes) << r.pick(blood) << r.pick(married)          // 性别 血型 婚否
          << isoDate(r, 1940, 2010)                                     // 生日
          << r.pick(education) << r.pick(majors()) << r.pick(schools()) // 学历 专业 学校
          << QString::number(r.between(10000, 999999999))               // 腾讯
          << login + QStringLiteral("@example.com")                     // 电邮
          << (r.chance(30) ? QStringLiteral("http://www.%1.cn").arg(login) : QString()) // 主页
          << (r.chance(30) ? QStringLiteral("http://user.qzone.qq.com/%1").arg(r.digits(9))
                           : QString())                                         // 空间
          << memoText(r, 100, 300)                                              // 其它
          << landline(r) << address(r) << r.digits(6)                           // 电话 地址 邮编
          << (r.chance(40) ? memoText(r, 20, 120) : QString())                  // 家庭其它
          << company << landline(r) << landline(r) << address(r) << r.digits(6) // 公司 … 公司邮编
          << QStringLiteral("http://www.") + domain                             // 公司主页
          << QStringLiteral("info@") + domain                                   // 公司电邮
          << (r.chance(40) ? memoText(r, 20, 120) : QString())                  // 公司其它
          << r.between(1, kGroupCount) << 0;
        db.exec(sql, v);
    }
}

void fillTips(Database &db, Random &r, int n)
{
    static const QStringList topics = split("如何 怎样 为什么 技巧： 笔记： 备忘：");
    const QString sql = QStringLiteral(
        "INSERT INTO \"葵花宝典\" (\"标题\", \"内容\", \"分组\", \"筛选\") VALUES (?, ?, ?, 0)");
    for (int i = 0; i < n; ++i) {
        const QString text = memoText(r, 200, 600);
        // The topic goes in front of the cut text, so unlike a memo's title this one is not a
        // prefix of the content.
        db.exec(sql, {r.pick(topics) + text.left(r.between(6, 14)), text, r.between(1, kGroupCount)});
    }
}

void fillSites(Database &db, Random &r, int n)
{
    static const QStringList kinds = split("新闻网 论坛 商城 博客 官网 在线工具 视频站 资料库 门户");
    const QString sql =
        QStringLiteral("INSERT INTO \"网站收藏\" (\"网站\", \"网址\", \"备注\", \"分组\", \"筛选\", "
                       "\"是否生成收藏夹\") VALUES (?, ?, ?, ?, 0, ?)");
    for (int i = 0; i < n; ++i) {
        const QString host = latinWord(r);
        // A braced list is evaluated from left to right, so the draws keep their written order.
        // The last value is true for about 30 percent of the sites.
        db.exec(sql, {r.pick(companyWords()) + r.pick(kinds), QStringLiteral("http://www.%1.com/").arg(host),
                      memoText(r, 50, 250), r.between(1, kGroupCount), r.chance(30)});
    }
}

} // namespace

// The benchmark caches these files under a name made of size, seed and kGeneratorVersion. After a
// change to what is generated, that version has to go up, or the old files stay in use.
void generateDataFile(const QString &path, const QString &passphrase, int perNotebook, std::uint64_t seed)
{
    // The old file goes first so that nothing of it mixes with the new records. If it cannot be
    // removed, the call throws before a database is opened.
    if (QFile::exists(path) && !QFile::remove(path))
        throw DataError(QStringLiteral("无法替换文件 %1").arg(path));
    Database db;
    db.open(path, passphrase);
    Random r(seed);
    // One commit for all rows, since a commit per insert would wait for the disk each time.
    db.beginTransaction();
    try {
        // Takes no numbers from r, so changed group names leave the generated records as they
        // were.
        for (int nb = 0; nb < 4; ++nb)
            fillGroups(db, nb);
        // With perNotebook 0 the four record loops do nothing and only the groups are written,
        // which the benchmark uses to measure the program without records.
        fillMemos(db, r, perNotebook);
        fillContacts(db, r, perNotebook);
        fillTips(db, r, perNotebook);
        fillSites(db, r, perNotebook);
        // Every notebook opens on "全部": the largest view a user can have.
        db.exec(QStringLiteral(
            "UPDATE \"初始化\" SET \"备忘录分组\" = 0, \"通讯录分组\" = 0, \"葵花宝典分组\" = 0, "
            "\"网站收藏分组\" = 0"));
        db.commit();
    } catch (...) {
        // Undoes the inserts before the error goes on to the caller. The file itself is not
        // removed here; prepareDataset therefore generates under a ".part" name and renames it
        // only after success.
        db.rollback();
        throw;
    }
    // Closed before returning, because the caller may rename the file or hand it to another
    // process straight away.
    db.close();
}
