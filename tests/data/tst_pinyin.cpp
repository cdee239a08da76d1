/*
 * Checks that names are found by typed pinyin, first in the matcher itself and then through the
 * filter language. The table-driven slots call the free functions in pinyin directly: matches
 * decides whether a query finds a text, readings lists what one character can be read as, and
 * isQuery tells which texts count as pinyin at all. The last slot stores a few contacts in a fresh
 * data file and filters them through a TableView, so the same rules are seen working inside SQL
 * conditions. The slots share no state.
 */
#include "data/database.h"
#include "data/pinyin.h"
#include "data/table_view.h"
#include "support/test_support.h"

#include <QtTest>

// Finding names by their pinyin: whole readings, initials, the two mixed, any reading of a
// polyphonic character, and text that is not Chinese.
class TestPinyin : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this once and then runs matches() again for each row added here. The three
    // columns are fetched there by name and type, so a rename or a changed type has to be made in
    // both places.
    void matches_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("expected");

        // Full readings.
        QTest::newRow("full name") << "张伟"
                                   << "zhangwei" << true;
        QTest::newRow("given name alone") << "张伟"
                                          << "wei" << true;
        QTest::newRow("surname alone") << "张伟"
                                       << "zhang" << true;
        QTest::newRow("case ignored") << "张伟"
                                      << "ZhangWei" << true;
        QTest::newRow("three characters") << "欧阳娜娜"
                                          << "ouyangnana" << true;
        QTest::newRow("inside a longer text") << "我的朋友王芳"
                                              << "wangfang" << true;
        // The letters "angwei" do occur inside "zhangwei", but a match has to begin at the first
        // letter of some character's reading, not in the middle of one.
        QTest::newRow("not at a character's start") << "张伟"
                                                    << "angwei" << false;
        QTest::newRow("other name") << "李娜"
                                    << "zhangwei" << false;
        // The whole reading is "zhangxiaowei". After "zhang" the query must go on in the very next
        // character, and "wei" does not fit 小.
        QTest::newRow("characters not next to each other") << "张小伟"
                                                           << "zhangwei" << false;
        // 张 and 伟 use up "zhangwei"; the remaining "guo" has no character left to match, so the
        // whole query fails.
        QTest::newRow("longer than the text") << "张伟"
                                              << "zhangweiguo" << false;
        // Initials.
        QTest::newRow("initials") << "张伟"
                                  << "zw" << true;
        QTest::newRow("initials of four") << "欧阳娜娜"
                                          << "oynn" << true;
        QTest::newRow("initial alone") << "张伟"
                                       << "w" << true;
        // The initial of zhang may be typed as "zh" as well as "z"; the "w" then stands for 伟.
        QTest::newRow("two-letter initial") << "张伟"
                                            << "zhw" << true;
        QTest::newRow("initials out of order") << "张伟"
                                               << "wz" << false;
        QTest::newRow("wrong initial") << "张伟"
                                       << "zx" << false;
        // Mixed.
        QTest::newRow("full then initial") << "张伟"
                                           << "zhangw" << true;
        QTest::newRow("initial then full") << "张伟"
                                           << "zwei" << true;
        // The last reading may stop anywhere, here at "we" of "wei", so that a name stays found
        // while it is still being typed.
        QTest::newRow("last reading being typed") << "张伟"
                                                  << "zhangwe" << true;
        // Only the end of the query may be cut short. "zhan" is a beginning of "zhang", but more
        // letters follow it, so it counts neither as a full reading nor as an initial.
        QTest::newRow("middle reading cut short") << "张伟"
                                                  << "zhanwei" << false;
        // Splits as ou, yang, n, n: each character may be matched by its reading or its initial,
        // independently of its neighbours.
        QTest::newRow("full, initials") << "欧阳娜娜"
                                        << "ouyangnn" << true;
        // Polyphonic surnames: every reading.
        QTest::newRow("曾 zeng") << "曾国藩"
                                 << "zengguofan" << true;
        QTest::newRow("曾 ceng") << "曾经"
                                 << "cengjing" << true;
        // Initials are taken from every reading: zeng gives z and ceng gives c, so this row and
        // the next both find 曾国藩.
        QTest::newRow("曾 initials z") << "曾国藩"
                                       << "zgf" << true;
        QTest::newRow("曾 initials c") << "曾国藩"
                                       << "cgf" << true;
        QTest::newRow("单 shan") << "单雄信"
                                 << "shanxiongxin" << true;
        // The matcher does not judge which reading suits a surname. Any reading of 单 will do, so
        // "dan" finds this name just as "shan" does.
        QTest::newRow("单 dan") << "单雄信"
                                << "danxiongxin" << true;
        QTest::newRow("单 chan") << "单于"
                                 << "chanyu" << true;
        QTest::newRow("解 xie") << "解缙"
                                << "xiejin" << true;
        QTest::newRow("解 jie") << "解缙"
                                << "jiejin" << true;
        QTest::newRow("解 not xue") << "解缙"
                                    << "xuejin" << false;
        QTest::newRow("行 hang") << "银行"
                                 << "yinhang" << true;
        QTest::newRow("行 xing") << "行人"
                                 << "xingren" << true;
        QTest::newRow("长 chang and zhang") << "长城"
                                            << "zhangcheng" << true;
        // The ü of 吕 has no key of its own on a Latin keyboard, so both common spellings are
        // accepted: "lv" here and "lu" in the next row.
        QTest::newRow("ü as v") << "吕布"
                                << "lvbu" << true;
        QTest::newRow("ü as u") << "吕布"
                                << "lubu" << true;
        QTest::newRow("traditional characters") << "張偉"
                                                << "zhangwei" << true;
        // Latin names and digits.
        QTest::newRow("latin name") << "Tom Smith"
                                    << "smith" << true;
        QTest::newRow("latin case") << "Tom Smith"
                                    << "TOM" << true;
        QTest::newRow("latin not there") << "Tom Smith"
                                         << "jones" << false;
        // Characters that are neither Chinese nor letters are not skipped. A query holds letters
        // only, so nothing in it can step over the space.
        QTest::newRow("space breaks a run") << "Tom Smith"
                                            << "tomsmith" << false;
        QTest::newRow("digits break a run") << "张3伟"
                                            << "zw" << false;
        // Digits matter only when they stand between the matched characters; after the run they
        // change nothing.
        QTest::newRow("digits beside") << "张伟2024"
                                       << "zw" << true;
        // Chinese and Latin mixed.
        QTest::newRow("latin then chinese") << "A组张伟"
                                            << "azuzw" << true;
        QTest::newRow("chinese then latin") << "张伟Tom"
                                            << "weitom" << true;
        // After the initials z and w the query ends inside the Latin word, with only the T of Tom
        // typed.
        QTest::newRow("initials into latin") << "张伟Tom"
                                             << "zwt" << true;
        QTest::newRow("site name") << "新浪网"
                                   << "xlw" << true;
        QTest::newRow("site name full") << "百度"
                                        << "baidu" << true;
        // Not pinyin queries.
        QTest::newRow("empty query") << "张伟"
                                     << "" << false;
        QTest::newRow("space in query") << "张伟"
                                        << "zhang wei" << false;
        QTest::newRow("digit in query") << "张伟"
                                        << "zw1" << false;
        // Even identical text does not match, because the query has to be typed in letters.
        // Finding Chinese by Chinese is left to other conditions.
        QTest::newRow("chinese query") << "张伟"
                                       << "张伟" << false;
        QTest::newRow("empty text") << ""
                                    << "a" << false;
        QTest::newRow("punctuation") << "，。！"
                                     << "a" << false;
    }
    void matches()
    {
        QFETCH(QString, text);
        QFETCH(QString, query);
        QFETCH(bool, expected);
        // The query comes first and the text second. Both are strings, so swapped arguments would
        // still compile.
        QCOMPARE(pinyin::matches(query, text), expected);
    }

    void readings_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<QStringList>("expected");
        // The lists are compared in order, so the readings have to come alphabetically, without
        // tones and without repeats.
        QTest::newRow("单") << "单" << QStringList{"chan", "dan", "shan"};
        QTest::newRow("曾") << "曾" << QStringList{"ceng", "zeng"};
        QTest::newRow("解") << "解" << QStringList{"jie", "xie"};
        QTest::newRow("张") << "张" << QStringList{"zhang"};
        QTest::newRow("latin") << "a" << QStringList{};
    }
    void readings()
    {
        QFETCH(QString, character);
        QFETCH(QStringList, expected);
        // readings() takes a code point, not a QChar, which is why the string goes through
        // toUcs4(). first() needs at least one character in the row.
        QCOMPARE(pinyin::readings(character.toUcs4().first()), expected);
    }

    void isQuery_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        QTest::newRow("letters") << "zw" << true;
        QTest::newRow("upper case") << "ZW" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("space") << " " << false;
        QTest::newRow("percent") << "z%" << false;
        QTest::newRow("quote") << "z'w" << false;
        // These are letters to Unicode but not the ASCII ones, so a general letter test such as
        // QChar::isLetter would wrongly accept them.
        QTest::newRow("fullwidth letter") << "ｚｗ" << false;
    }
    void isQuery()
    {
        QFETCH(QString, text);
        QFETCH(bool, expected);
        QCOMPARE(pinyin::isQuery(text), expected);
    }

    // The filter language's `pinyin` runs the same matcher in the engine.
    void filterFindsByPinyin()
    {
        // Declared before db and so destroyed after it: the database object is gone before the
        // directory that holds its file.
        TestDir dir;
        Database db;
        db.open(dir.dataFile(), QStringLiteral("qplxtvoekranbucy"));
        // No sort is set on the view below, so the expected lists follow this order of insertion.
        for (const char *name : {"张伟", "李娜", "曾志伟", "单田芳", "Zoe"})
            db.exec(QStringLiteral("INSERT INTO 通讯录 (姓名, 分组) VALUES (?, 1)"),
                    {QString::fromUtf8(name)});
        db.exec(QStringLiteral("INSERT INTO 通讯录 (分组) VALUES (1)"));
        TableView v(&db, QStringLiteral("v"), QStringLiteral("通讯录"));
        v.open();
        // Holds the view by reference and reads it afresh on each call, so it lists whatever the
        // filter set last lets through.
        auto names = [&v] {
            QStringList out;
            for (int i = 0; i < v.recordCount(); ++i)
                out << v.displayValue(i, 0).toString();
            return out;
        };
        // 曾志伟 is found from its second character: 志 gives z and 伟 gives w. Starting at 曾 would
        // fail, since 志 does not begin with w.
        v.setFilter(QStringLiteral("姓名 pinyin 'zw'"));
        QCOMPARE(names(), (QStringList{"张伟", "曾志伟"}));
        v.setFilter(QStringLiteral("姓名 pinyin 'WEI'"));
        QCOMPARE(names(), (QStringList{"张伟", "曾志伟"}));
        v.setFilter(QStringLiteral("姓名 pinyin 'shantianfang' or 姓名 pinyin 'zoe'"));
        QCOMPARE(names(), (QStringList{"单田芳", "Zoe"}));
        // A query that is not letters finds nothing by pinyin, and no error.
        v.setFilter(QStringLiteral("姓名 pinyin 'z''w'"));
        // The doubled quote in the filter is one quote inside the literal, so the matcher is given
        // z'w, which isQuery refuses.
        QCOMPARE(v.recordCount(), 0);
        // The empty name is NULL to the matcher: the negation leaves it out, as a like would.
        v.setFilter(QStringLiteral("not 姓名 pinyin 'zw'"));
        // Six rows are stored: two match, and the nameless one gives NULL, which stays NULL under
        // not and so is not selected. Three remain.
        QCOMPARE(names(), (QStringList{"李娜", "单田芳", "Zoe"}));
    }
};

// Makes main() with a QCoreApplication and no GUI. The include after it brings in the moc output,
// needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestPinyin)
#include "tst_pinyin.moc"
