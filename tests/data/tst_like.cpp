/*
 * Compares a replacement for SQLite's LIKE with the built-in one. Two in-memory connections are
 * opened once for all cases, and the replacement is installed on only one of them. ask() runs a
 * statement on a connection and reduces the outcome to an Answer, and compare() asks both sides
 * and requires equal results. Fixed rows cover the known edge cases and random patterns search for
 * others. Further cases check the stored values after a match, the function that tests several
 * columns at once, and the bare matcher.
 */
#include "data/like_function.h"

#include <QRandomGenerator>
#include <QtTest>
#include <sqlite3.h>

// Our like() must mean exactly what the engine's LIKE means: every case is asked of a
// connection with the engine's own LIKE and of one with ours, and the answers compared.
namespace {

// One result in comparable form. Errors compare by message too, so the replacement has to fail
// with the same words as the engine.
struct Answer {
    int type = SQLITE_NULL; // SQLITE_NULL, SQLITE_INTEGER, or -1 for an error
    int value = 0;
    QByteArray error;
    bool operator==(const Answer &o) const { return type == o.type && value == o.value && error == o.error; }
};

// QCOMPARE finds this overload by argument type and prints its text on a mismatch. The caller
// frees the result with delete[], hence qstrdup().
char *toString(const Answer &a)
{
    const QByteArray text = a.type == -1            ? "error " + a.error
                            : a.type == SQLITE_NULL ? QByteArray("NULL")
                                                    : QByteArray::number(a.value);
    return qstrdup(text.constData());
}

// Binds the values in order, steps once and keeps the first column of the first row. Any other
// outcome of the step counts as an error.
Answer ask(sqlite3 *db, const char *sql, const QVariantList &params)
{
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    for (int i = 0; i < params.size(); ++i) {
        // A null variant becomes SQL NULL, while QString("") is empty but not null and is bound as
        // text of length zero; the test rows rely on that difference.
        if (params.at(i).isNull()) {
            sqlite3_bind_null(stmt, i + 1);
        } else {
            const QByteArray t = params.at(i).toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, which it must, since t is gone before
            // the statement runs.
            sqlite3_bind_text(stmt, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        }
    }
    Answer a;
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        // The type is read before the value, because SQLite leaves the type undefined once a
        // column call has converted the value.
        a.type = sqlite3_column_type(stmt, 0);
        a.value = sqlite3_column_int(stmt, 0);
    } else {
        a.type = -1;
        // Copied before the statement is finalized, since the message belongs to the connection
        // and later calls may replace it.
        a.error = sqlite3_errmsg(db);
    }
    sqlite3_finalize(stmt);
    return a;
}

} // namespace

class TestLike : public QObject {
    Q_OBJECT
private:
    // Both connections live from initTestCase() to cleanupTestCase().
    sqlite3 *m_engine = nullptr;
    sqlite3 *m_ours = nullptr;

    void compare(const QVariant &text, const QVariant &pattern, const QVariant &escape)
    {
        const char *withEscape = "SELECT ?1 LIKE ?2 ESCAPE ?3";
        const char *plain = "SELECT ?1 LIKE ?2";
        // An invalid variant means that the statement has no ESCAPE clause at all. A variant made
        // from nullptr is valid but null, so it still selects the long form and tests ESCAPE NULL.
        const bool hasEscape = escape.isValid();
        const char *sql = hasEscape ? withEscape : plain;
        const QVariantList params =
            hasEscape ? QVariantList{text, pattern, escape} : QVariantList{text, pattern};
        const Answer expected = ask(m_engine, sql, params);
        const Answer actual = ask(m_ours, sql, params);
        // QCOMPARE shows only the two answers, so the inputs are logged here to make a failing
        // random case readable.
        if (!(actual == expected))
            qWarning() << "text" << text << "pattern" << pattern << "escape" << escape;
        QCOMPARE(actual, expected);
    }

private slots:
    void initTestCase()
    {
        QCOMPARE(sqlite3_open(":memory:", &m_engine), SQLITE_OK);
        QCOMPARE(sqlite3_open(":memory:", &m_ours), SQLITE_OK);
        installLikeFunction(m_ours);
    }

    void cleanupTestCase()
    {
        sqlite3_close(m_engine);
        sqlite3_close(m_ours);
    }

    void sameAsEngine_data()
    {
        // The columns are QVariant so that a row can hold text, a NULL or nothing at all.
        QTest::addColumn<QVariant>("text");
        QTest::addColumn<QVariant>("pattern");
        QTest::addColumn<QVariant>("escape");
        const QVariant none;
        const QVariant backslash = QStringLiteral("\\");
        // Taking the arguments as QVariant converts the strings first; QtTest requires each value
        // streamed into a row to have the exact type of its column.
        auto row = [](const char *name, const QVariant &t, const QVariant &p, const QVariant &e) {
            QTest::newRow(name) << t << p << e;
        };
        row("contains chinese", QStringLiteral("浙江省杭州市"), QStringLiteral("%杭州%"), backslash);
        row("contains chinese, missing", QStringLiteral("浙江省杭州市"), QStringLiteral("%北京%"), backslash);
        row("contains at start", QStringLiteral("王小明"), QStringLiteral("%王%"), backslash);
        row("contains at end", QStringLiteral("小明王"), QStringLiteral("%王%"), backslash);
        row("ascii case ignored", QStringLiteral("Hello World"), QStringLiteral("%wORLD%"), backslash);
        // The engine folds only the letters A to Z, so Ä and ä differ and this must not match
        // although BC and bc would.
        row("only ascii folds", QStringLiteral("ÄBC"), QStringLiteral("%äbc%"), backslash);
        row("letters and chinese", QStringLiteral("张三 QQ号"), QStringLiteral("%qq号%"), backslash);
        row("empty literal", QStringLiteral("anything"), QStringLiteral("%%"), backslash);
        row("empty literal, empty text", QString(""), QStringLiteral("%%"), backslash);
        row("empty text", QString(""), QStringLiteral("%a%"), backslash);
        // The backslash makes the second percent literal and leaves the last one a wildcard: the
        // text has to contain 50% with anything after it.
        row("escaped percent", QStringLiteral("打折50%啦"), QStringLiteral("%50\\%%"), backslash);
        row("escaped percent, missing", QStringLiteral("打折50元"), QStringLiteral("%50\\%%"), backslash);
        row("escaped underscore", QStringLiteral("a_b"), QStringLiteral("%a\\_b%"), backslash);
        row("escaped underscore, missing", QStringLiteral("axb"), QStringLiteral("%a\\_b%"), backslash);
        row("escaped backslash", QStringLiteral("c:\\dir"), QStringLiteral("%:\\\\d%"), backslash);
        row("trailing escape", QStringLiteral("a\\"), QStringLiteral("%a\\"), backslash);
        // Looks like a plain "contains" pattern but is not: the closing percent is escaped, so the
        // text has to end in a%.
        row("escape before closing percent", QStringLiteral("a%"), QStringLiteral("%a\\%"), backslash);
        // 明 is three bytes in UTF-8, and the underscore has to consume all of them as one
        // character.
        row("underscore takes one chinese character", QStringLiteral("王明"), QStringLiteral("王_"),
            backslash);
        row("underscore needs a character", QStringLiteral("王"), QStringLiteral("王_"), backslash);
        row("underscore inside contains", QStringLiteral("张三丰"), QStringLiteral("%张_丰%"), backslash);
        row("prefix", QStringLiteral("abcdef"), QStringLiteral("ABC%"), backslash);
        row("suffix", QStringLiteral("abcdef"), QStringLiteral("%DEF"), backslash);
        row("exact", QStringLiteral("男"), QStringLiteral("男"), backslash);
        row("exact, longer text", QStringLiteral("男人"), QStringLiteral("男"), backslash);
        row("percent in the middle", QStringLiteral("北京朝阳区"), QStringLiteral("北京%区"), backslash);
        row("two literals", QStringLiteral("a1b2c3"), QStringLiteral("%1%3%"), backslash);
        row("quote in text", QStringLiteral("it's"), QStringLiteral("%'s%"), backslash);
        const QVariant null = QVariant::fromValue(nullptr);
        row("null text", null, QStringLiteral("%a%"), backslash);
        row("null pattern", QStringLiteral("a"), null, backslash);
        row("null escape", QStringLiteral("a"), QStringLiteral("%a%"), null);
        // An escape must be exactly one character. With none or two the engine reports an error,
        // and the replacement has to report the same.
        row("empty escape", QStringLiteral("a"), QStringLiteral("%a%"), QVariant(QString("")));
        row("escape of two characters", QStringLiteral("a"), QStringLiteral("%a%"), QStringLiteral("ab"));
        // One character but three bytes, so the length of the escape must be counted in
        // characters. The pattern then means a, a literal percent, b.
        row("chinese escape", QStringLiteral("a%b"), QStringLiteral("%a中%b%"), QStringLiteral("中"));
        row("no escape clause, backslash is plain", QStringLiteral("a\\b"), QStringLiteral("%a\\b%"), none);
        row("no escape clause, contains", QStringLiteral("中华人民"), QStringLiteral("%华人%"), none);
        row("no escape clause, underscore", QStringLiteral("ab"), QStringLiteral("a_"), none);
    }

    void sameAsEngine()
    {
        QFETCH(QVariant, text);
        QFETCH(QVariant, pattern);
        QFETCH(QVariant, escape);
        compare(text, pattern, escape);
    }

    // Many random texts and patterns over a small alphabet full of the characters that
    // matter: wildcards, the escape, letters of both cases, multi-byte characters.
    void sameAsEngineOnRandomCases()
    {
        const QStringList alphabet = {"a", "A", "b", "%", "_", "\\", "王", "明", "é", " "};
        // A fixed seed gives the same cases on each run, so a failure can be repeated.
        QRandomGenerator random(20240506);
        auto make = [&](int maxLength) {
            QString s;
            // bounded() excludes its upper limit, hence the + 1: lengths run from 0 to maxLength.
            const int n = int(random.bounded(maxLength + 1));
            for (int i = 0; i < n; ++i)
                s += alphabet.at(int(random.bounded(alphabet.size())));
            return s;
        };
        // The two remainders mix freely: 0 is wrapped in percents without an escape, 1 is bare
        // with one, 2 is wrapped with one and 3 is bare without.
        for (int i = 0; i < 3000; ++i) {
            const QString text = make(8);
            QString pattern = make(5);
            if (i % 2 == 0)
                pattern = QLatin1Char('%') + pattern + QLatin1Char('%');
            compare(text, pattern, (i % 3 == 0) ? QVariant() : QVariant(QStringLiteral("\\")));
            // A failed QCOMPARE inside compare() returns only from compare(), so the loop has to
            // stop itself.
            if (QTest::currentTestFailed())
                return;
        }
    }

    // The fast path reads a row's text without copying it; the value must stay text for
    // whatever the statement does with it next, a rewrite of the row included.
    void valuesStayTextAfterTheMatch()
    {
        const char *setup = "CREATE TABLE t (a TEXT, b TEXT, f INTEGER);"
                            "INSERT INTO t VALUES ('王小明', NULL, 0), ('李四', NULL, 0), ('小王', NULL, 0);";
        QCOMPARE(sqlite3_exec(m_ours, setup, nullptr, nullptr, nullptr), SQLITE_OK);
        // Matches on column a and copies it to b within one statement, so the value just read by
        // the match is also the one written back.
        QCOMPARE(sqlite3_exec(m_ours, "UPDATE t SET f = 1, b = a WHERE a LIKE '%王%' ESCAPE '\\'", nullptr,
                              nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(
            m_ours,
            "SELECT a, typeof(a), typeof(b), b = a, f, a LIKE '%王%' ESCAPE '\\' FROM t ORDER BY rowid", -1,
            &stmt, nullptr);
        QStringList rows;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QCOMPARE(sqlite3_column_type(stmt, 0), SQLITE_TEXT);
            // The three-argument arg() fills the texts, and the chained calls then fill the
            // remaining markers in order.
            rows << QStringLiteral("%1 %2 %3 %4 %5 %6")
                        .arg(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))),
                             QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1))),
                             QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 2))))
                        .arg(sqlite3_column_int(stmt, 3))
                        .arg(sqlite3_column_int(stmt, 4))
                        .arg(sqlite3_column_int(stmt, 5));
        }
        sqlite3_finalize(stmt);
        // The 李四 row did not match, so its b stays NULL; b = a is then NULL as well, which
        // sqlite3_column_int() reads as 0.
        QCOMPARE(rows,
                 (QStringList{"王小明 text text 1 1 1", "李四 text null 0 0 0", "小王 text text 1 1 1"}));
    }

    // qelvar_like_any(p, e, a, b, c) answers what a LIKE p ESCAPE e OR b LIKE ... OR c
    // LIKE ... answers on the engine, NULLs included.
    void likeAnyIsLikesJoinedByOr()
    {
        const QList<QVariant> values = {QVariant::fromValue(nullptr), QStringLiteral(""),
                                        QStringLiteral("王小明"),     QStringLiteral("abc"),
                                        QStringLiteral("a_c"),        QStringLiteral("x%y")};
        const QList<QVariant> patterns = {QStringLiteral("%王%"),  QStringLiteral("%B%"),
                                          QStringLiteral("a\\_c"), QStringLiteral("%\\%%"),
                                          QStringLiteral("%%"),    QVariant::fromValue(nullptr)};
        // The pattern is ?1 in both statements and the texts follow, so one parameter list serves
        // both connections.
        const char *engineSql =
            "SELECT ?2 LIKE ?1 ESCAPE '\\' OR ?3 LIKE ?1 ESCAPE '\\' OR ?4 LIKE ?1 ESCAPE '\\'";
        const char *oursSql = "SELECT qelvar_like_any(?1, '\\', ?2, ?3, ?4)";
        for (const QVariant &p : patterns) {
            for (const QVariant &a : values) {
                for (const QVariant &b : values) {
                    for (const QVariant &c : {values.at(0), values.at(2), values.at(4)}) {
                        const QVariantList params{p, a, b, c};
                        // In SQL a true operand decides an OR even beside NULLs, while NULL beside
                        // false stays NULL. With %王%, the texts NULL, abc, NULL give NULL, and
                        // NULL, 王小明, NULL give 1.
                        const Answer expected = ask(m_engine, engineSql, params);
                        QCOMPARE(ask(m_ours, oursSql, params), expected);
                    }
                }
            }
        }
        // The escape has two characters. Only the fact of an error is checked, as the engine has
        // no function of this name to compare with.
        const Answer badEscape = ask(m_ours, "SELECT qelvar_like_any('%a%', 'xy', 'a')", {});
        QCOMPARE(badEscape.type, -1);
    }

    void matcherWithoutConnection()
    {
        // The matcher takes the pattern first and the text second, the reverse of how LIKE is
        // written. In the last pair the escaped percent must be present, so 50% matches and 500
        // does not.
        QVERIFY(likeMatches("%杭州%", "浙江省杭州市", '\\'));
        QVERIFY(!likeMatches("%杭州%", "浙江省宁波市", '\\'));
        QVERIFY(likeMatches("%50\\%%", "50%", '\\'));
        QVERIFY(!likeMatches("%50\\%%", "500", '\\'));
    }
};

QTEST_GUILESS_MAIN(TestLike)
#include "tst_like.moc"
