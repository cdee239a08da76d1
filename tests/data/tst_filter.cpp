/*
 * Checks the translation of filter text into an SQL condition plus a list of values. Accepted
 * texts run through compileFilter() with a table's schema, and both the exact condition and the
 * values in placeholder order are compared. Refused texts must throw a DataError that mentions the
 * offending part. The two helpers that quote a literal and escape a LIKE pattern are checked on
 * their own at the end.
 */
#include "data/data_error.h"
#include "data/filter.h"
#include "data/schema.h"

#include <QtTest>

// The filter language only ever reaches SQL as a condition with bound parameters: what
// a literal holds must stay data.
class TestFilter : public QObject {
    Q_OBJECT
private slots:
    void compiles_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("text");
        // Compared character for character, so spacing, quoting and brackets in the generated SQL
        // are part of what is pinned.
        QTest::addColumn<QString>("where");
        QTest::addColumn<QVariantList>("params");
        // The schema decides how a literal is bound: for this numeric column the quoted '3'
        // becomes the number 3 and no collation is added, while the text columns below get COLLATE
        // NOCASE.
        QTest::newRow("group number as text") << "备忘录"
                                              << "分组='3'"
                                              << "\"分组\" = ?" << QVariantList{3};
        QTest::newRow("not all") << "备忘录分组"
                                 << "分组<>'全部'"
                                 << "\"分组\" <> ? COLLATE NOCASE" << QVariantList{QStringLiteral("全部")};
        QTest::newRow("mark") << "通讯录"
                              << "筛选=true"
                              << "\"筛选\" = ?" << QVariantList{1};
        // Keywords ignore case, and the two truth values are bound as 1 and 0.
        QTest::newRow("mark false") << "通讯录"
                                    << "筛选 = False"
                                    << "\"筛选\" = ?" << QVariantList{0};
        QTest::newRow("like") << "通讯录"
                              << "姓名 like '%张%'"
                              << "\"姓名\" LIKE ? ESCAPE '\\'" << QVariantList{QStringLiteral("%张%")};
        // Each AND or OR wraps its operands in brackets of its own, so the result does not lean on
        // SQL's operator precedence.
        QTest::newRow("and or parens")
            << "通讯录"
            << "分组='1' and (姓名 like '%a%' or 性别='男')"
            << "(\"分组\" = ? AND (\"姓名\" LIKE ? ESCAPE '\\' OR \"性别\" = ? COLLATE NOCASE))"
            << QVariantList{1, QStringLiteral("%a%"), QStringLiteral("男")};
        // The output carries the schema's spelling of the column, not the one typed in the filter.
        QTest::newRow("column case ignored") << "初始化"
                                             << "HEIGHT=5"
                                             << "\"height\" = ?" << QVariantList{5};
        QTest::newRow("bracketed column")
            << "通讯录"
            << "[姓名]='x'"
            << "\"姓名\" = ? COLLATE NOCASE" << QVariantList{QStringLiteral("x")};
        QTest::newRow("doubled quote")
            << "通讯录"
            << "姓名='it''s'"
            << "\"姓名\" = ? COLLATE NOCASE" << QVariantList{QStringLiteral("it's")};
        // The doubled quote is one quote inside the literal, so the literal runs on to the last
        // quote and the DROP TABLE text ends up in the parameter.
        QTest::newRow("comment and semicolon stay data")
            << "通讯录"
            << "姓名='x''; DROP TABLE 通讯录; --'"
            << "\"姓名\" = ? COLLATE NOCASE" << QVariantList{QStringLiteral("x'; DROP TABLE 通讯录; --")};
        QTest::newRow("backslash in equals is literal")
            << "通讯录"
            << "姓名='a\\b'"
            << "\"姓名\" = ? COLLATE NOCASE" << QVariantList{QStringLiteral("a\\b")};
        QTest::newRow("escaped wildcards")
            << "通讯录"
            << "备注 like '%50\\%\\_x%'"
            << "\"备注\" LIKE ? ESCAPE '\\'" << QVariantList{QStringLiteral("%50\\%\\_x%")};
        QTest::newRow("lone trailing backslash")
            << "通讯录"
            << "备注 like 'a\\'"
            << "\"备注\" LIKE ? ESCAPE '\\'" << QVariantList{QStringLiteral("a\\\\")};
        // 姓名, 备注 and 其它 share the pattern %王% and fold into one call at the place of the first. 性别
        // is an equality and 手机 has another pattern, so they stay separate. Moving operands within
        // an OR leaves the result as it was, but the parameters must follow the new order: 2, %王%,
        // 王, %1%.
        QTest::newRow("likes of one text joined by or: one call")
            << "通讯录"
            << "分组='2' and (姓名 like '%王%' or 性别='王' or 备注 like '%王%' or 手机 like '%1%' or 其它 "
               "like '%王%')"
            << "(\"分组\" = ? AND ((qelvar_like_any(?, '\\', \"姓名\", \"备注\", \"其它\") OR \"性别\" = ? "
               "COLLATE NOCASE) OR "
               "\"手机\" LIKE ? ESCAPE '\\'))"
            << QVariantList{2, QStringLiteral("%王%"), QStringLiteral("王"), QStringLiteral("%1%")};
        QTest::newRow("not") << "通讯录"
                             << "not 筛选=true"
                             << "(NOT \"筛选\" = ?)" << QVariantList{1};
        // Blank text is no error: it gives an empty condition and no parameters.
        QTest::newRow("empty") << "通讯录"
                               << "   "
                               << "" << QVariantList{};
    }
    void compiles()
    {
        QFETCH(QString, table);
        QFETCH(QString, text);
        QFETCH(QString, where);
        QFETCH(QVariantList, params);
        const CompiledFilter f = compileFilter(text, *schema::table(table));
        QCOMPARE(f.where, where);
        // Checked before the loop because a failed QCOMPARE returns, which keeps at(i) within
        // range.
        QCOMPARE(f.params.size(), params.size());
        for (int i = 0; i < params.size(); ++i)
            QCOMPARE(f.params.at(i).toString(), params.at(i).toString());
    }

    void rejects_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("mentions");
        QTest::newRow("unknown column") << "无此字段='1'"
                                        << "无此字段";
        QTest::newRow("unterminated quote") << "姓名='abc"
                                            << "引号";
        QTest::newRow("missing paren") << "(姓名='a'"
                                       << ")";
        QTest::newRow("trailing junk") << "姓名='a' 'b'"
                                       << "多余";
        // Outside quotes a semicolon is no part of the language, so the text is refused there and
        // nothing after it is compiled.
        QTest::newRow("sql injection outside quotes") << "姓名='a'; DELETE FROM 通讯录"
                                                      << ";";
        QTest::newRow("like needs text") << "姓名 like 3"
                                         << "like";
        QTest::newRow("bad operator") << "姓名 > 'a'"
                                      << ">";
        QTest::newRow("column alone") << "姓名"
                                      << "=";
        QTest::newRow("no value") << "姓名 ="
                                  << "值";
        // The keyword must not be taken for the missing value; the complaint is about the value,
        // not about what follows.
        QTest::newRow("no value before and") << "姓名 = and 性别='男'"
                                             << "值";
        QTest::newRow("nothing after and") << "姓名='a' and"
                                           << "字段名";
        // The message quotes the text whole, even one that holds an argument marker.
        QTest::newRow("marker in text") << "姓名='%1"
                                        << "姓名='%1”";
    }
    void rejects()
    {
        QFETCH(QString, text);
        QFETCH(QString, mentions);
        try {
            compileFilter(text, *schema::table(QStringLiteral("通讯录")));
            // Reached only if compileFilter() returned, since each row here must throw.
            QFAIL("accepted");
        } catch (const DataError &e) {
            QVERIFY2(e.message().contains(mentions), qPrintable(e.message()));
        }
    }

    void literalHelpers()
    {
        QCOMPARE(filterLiteral(QStringLiteral("it's")), QStringLiteral("'it''s'"));
        // Percent, underscore and backslash each gain a backslash: 5%_\x becomes 5\%\_\\x, and the
        // plain characters stay.
        QCOMPARE(likeEscape(QStringLiteral("5%_\\x")), QStringLiteral("5\\%\\_\\\\x"));
    }
};

QTEST_GUILESS_MAIN(TestFilter)
#include "tst_filter.moc"
