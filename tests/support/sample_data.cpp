/*
 * Fills a data file with fixed records over one connection: contact groups first, then contacts,
 * memos, tips and sites, and last the group shown in each notebook. All writes belong to one
 * transaction that ends with the commit. Tests rely on the order of the inserts and on the exact
 * texts, so a change here can break checks elsewhere.
 */
#include "support/sample_data.h"

#include "app/app_settings.h"
#include "data/database.h"

#include <QDate>

void writeSampleDataFile(const QString &dataFile)
{
    Database db;
    // The password is looked up from the settings for the same path, so a window opened on this
    // file later finds the same one.
    db.open(dataFile, AppSettings(dataFile).dataFilePassword());
    db.beginTransaction();
    // The group numbers are written out because the contacts below refer to them: 张伟 is in 2, 王强
    // in 3, and 李娜 in 1, the default group of a fresh file.
    db.exec(QStringLiteral("INSERT INTO 通讯录分组 (fz, 分组) VALUES (2, '同学'), (3, '同事')"));
    // The 22 placeholders are filled by position and the 23rd column, 筛选, is a fixed 0. A new
    // column needs its place in the column list, a placeholder and a value in all three contacts.
    const QString contact =
        QStringLiteral("INSERT INTO 通讯录 (姓名, 备注, 手机, 性别, 血型, 婚否, 生日, 学历, 专业, 学校, "
                       "腾讯, 电邮, 主页, 空间, "
                       "其它, 电话, 地址, 邮编, 家庭其它, 公司, 公司电话, 分组, 筛选) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)");
    db.exec(contact, {"张伟",
                      "大学同学",
                      "13812345678",
                      "男",
                      "A",
                      "已婚",
                      "1985-03-12",
                      "本科",
                      "计算机",
                      "北京大学",
                      "10001",
                      "zhangwei@example.cn",
                      "zhangwei.example.cn",
                      "space.example.cn/zw",
                      "喜欢爬山和摄影。\r\n每年春天一起去香山。",
                      "010-62751234",
                      "北京市海淀区颐和园路5号",
                      "100871",
                      "家里有一只猫。",
                      "星辰科技有限公司",
                      "010-88886666",
                      2});
    // Blank fields are given as empty strings and cannot be left out, since each value after a gap
    // would move into the wrong column.
    db.exec(contact, {"李娜",
                      "邻居",
                      "13987654321",
                      "女",
                      "O",
                      "未婚",
                      "1990-11-02",
                      "硕士",
                      "会计",
                      "复旦大学",
                      "20002",
                      "lina@example.cn",
                      "",
                      "",
                      "住在三楼。",
                      "021-55550000",
                      "上海市徐汇区天平路1号",
                      "200030",
                      "",
                      "",
                      "",
                      1});
    db.exec(contact, {"王强",
                      "同事",
                      "13700001111",
                      "男",
                      "B",
                      "已婚",
                      "1978-07-21",
                      "大专",
                      "机械",
                      "天津大学",
                      "30003",
                      "wangqiang@example.cn",
                      "",
                      "",
                      "",
                      "",
                      "",
                      "",
                      "",
                      "星辰科技有限公司",
                      "010-88886666",
                      3});
    // The date is bound as a QDate, while the birthdays of the contacts are bound as text.
    const QString memo =
        QStringLiteral("INSERT INTO 备忘录 (日期, 标题, 内容, 分组, 筛选) VALUES (?, ?, ?, 1, 0)");
    db.exec(memo, {QDate(2024, 5, 6), "项目例会", "下午三点在二楼会议室。\r\n带上季度报告。"});
    db.exec(memo, {QDate(2024, 5, 10), "交电费", "网上缴费，别忘了。"});
    db.exec(memo, {QDate(2024, 6, 1), "儿童节", "给小侄女买礼物。"});
    const QString tip = QStringLiteral("INSERT INTO 葵花宝典 (标题, 内容, 分组, 筛选) VALUES (?, ?, 1, 0)");
    db.exec(tip, {"备份数据文件", "每周把数据文件复制到移动硬盘一次。"});
    db.exec(tip, {"泡茶的水温", "绿茶八十度，红茶九十五度。"});
    const QString site = QStringLiteral(
        "INSERT INTO 网站收藏 (网站, 网址, 备注, 分组, 筛选, 是否生成收藏夹) VALUES (?, ?, ?, 1, 0, ?)");
    // One site has the last flag set and the other has it clear, so both states occur in the
    // sample.
    db.exec(site, {"中文维基百科", "zh.wikipedia.org", "查资料。", true});
    db.exec(site, {"国家图书馆", "www.nlc.cn", "借书和查目录。", false});
    // Every notebook shows all its groups.
    db.exec(QStringLiteral("UPDATE 初始化 SET 备忘录分组=0, 通讯录分组=0, 葵花宝典分组=0, 网站收藏分组=0"));
    // Must come before db goes out of scope: SQLite rolls back a transaction still open when its
    // connection closes.
    db.commit();
}
