/*
 * Compiles a view's filter text into an SQL condition with bound parameters and, in the same pass,
 * into a FilterExpr tree of the same meaning. The lexer first splits the whole text into tokens;
 * then a recursive descent parser works through them, with or binding loosest, then and, then not
 * and parentheses, then a single comparison. Each level returns its SQL, appends its values to the
 * parameter list and fills the tree node it was handed. The values must be appended in the order
 * of the question marks in the SQL. Errors leave as DataError with a position in the text, and the
 * quoting helpers at the end build texts that this parser and SQLite read back unchanged.
 */
#include "data/filter.h"

#include "data/data_error.h"
#include "data/schema.h"

#include <QList>
#include <QRegularExpression>

namespace {

enum class Tok {
    End,
    LParen,
    RParen,
    Eq,
    Ne,
    Like,
    Pinyin,
    And,
    Or,
    Not,
    Ident,
    String,
    Number,
    True,
    False
};

// pos is the zero-based index of the token's first character; messages show it plus one.
struct Token {
    Tok kind;
    QString text;
    int pos;
};

class Lexer {
public:
    explicit Lexer(const QString &s) : m_s(s) {}

    // The list ends with an End token placed one past the last character, so the parser can look
    // at the current token without a bounds check.
    QList<Token> run()
    {
        QList<Token> out;
        while (true) {
            skipSpace();
            const int start = m_i;
            if (m_i >= m_s.size()) {
                out.append({Tok::End, QString(), start});
                return out;
            }
            const QChar c = m_s.at(m_i);
            if (c == QLatin1Char('(')) {
                ++m_i;
                out.append({Tok::LParen, QStringLiteral("("), start});
            } else if (c == QLatin1Char(')')) {
                ++m_i;
                out.append({Tok::RParen, QStringLiteral(")"), start});
            } else if (c == QLatin1Char('=')) {
                ++m_i;
                out.append({Tok::Eq, QStringLiteral("="), start});
            } else if (c == QLatin1Char('<') && peek(1) == QLatin1Char('>')) {
                m_i += 2;
                out.append({Tok::Ne, QStringLiteral("<>"), start});
            } else if (c == QLatin1Char('\'')) {
                out.append({Tok::String, quoted(), start});
            } else if (c == QLatin1Char('[')) {
                const int close = m_s.indexOf(QLatin1Char(']'), m_i + 1);
                if (close < 0)
                    fail(start, QStringLiteral("缺少“]”"));
                // A bracketed name skips keyword(), so a column called "and" can be written [and].
                out.append({Tok::Ident, m_s.mid(m_i + 1, close - m_i - 1), start});
                m_i = close + 1;
            } else if (c.isDigit() || (c == QLatin1Char('-') && peek(1).isDigit())) {
                int j = m_i + 1;
                while (j < m_s.size() && (m_s.at(j).isDigit() || m_s.at(j) == QLatin1Char('.')))
                    ++j;
                out.append({Tok::Number, m_s.mid(m_i, j - m_i), start});
                m_i = j;
            } else if (isWordChar(c)) {
                int j = m_i;
                while (j < m_s.size() && isWordChar(m_s.at(j)))
                    ++j;
                const QString word = m_s.mid(m_i, j - m_i);
                m_i = j;
                out.append({keyword(word), word, start});
            } else {
                fail(start, QStringLiteral("无法识别的字符“%1”").arg(c));
            }
        }
    }

    // All three values go into one arg() call, which fills the places in a single pass. The filter
    // text often holds % signs, and chained calls could take a "%2" inside it for a place of their
    // own.
    [[noreturn]] void fail(int pos, const QString &what) const
    {
        throw DataError(
            QStringLiteral("筛选条件“%1”有误（第 %2 个字符）：%3").arg(m_s, QString::number(pos + 1), what));
    }

private:
    static bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

    static Tok keyword(const QString &w)
    {
        const QString l = w.toLower();
        if (l == QLatin1String("and"))
            return Tok::And;
        if (l == QLatin1String("or"))
            return Tok::Or;
        if (l == QLatin1String("not"))
            return Tok::Not;
        if (l == QLatin1String("like"))
            return Tok::Like;
        if (l == QLatin1String("pinyin"))
            return Tok::Pinyin;
        if (l == QLatin1String("true"))
            return Tok::True;
        if (l == QLatin1String("false"))
            return Tok::False;
        return Tok::Ident;
    }

    // Past the end this gives a null character, which equals no quote or bracket and is no digit,
    // so callers need no length check.
    QChar peek(int ahead) const { return m_i + ahead < m_s.size() ? m_s.at(m_i + ahead) : QChar(); }

    void skipSpace()
    {
        while (m_i < m_s.size() && m_s.at(m_i).isSpace())
            ++m_i;
    }

    // Starts on the opening quote and leaves m_i behind the closing one. A doubled quote stands
    // for one: 'it''s' gives it's. The error for a missing end points at the opening quote, where
    // the user has to look.
    QString quoted()
    {
        const int start = m_i;
        QString value;
        ++m_i;
        while (m_i < m_s.size()) {
            const QChar c = m_s.at(m_i);
            // The engine's text functions end a text at a NUL: "a\0b" would be compared
            // as "a", and a search for "\0" would find everything.
            if (c.isNull())
                fail(m_i, QStringLiteral("文字中不能有空字符（U+0000）"));
            if (c == QLatin1Char('\'')) {
                if (peek(1) == QLatin1Char('\'')) {
                    value += c;
                    m_i += 2;
                    continue;
                }
                ++m_i;
                return value;
            }
            value += c;
            ++m_i;
        }
        fail(start, QStringLiteral("引号没有结束"));
    }

    // Only a reference: the filter text must outlive the lexer.
    const QString &m_s;
    int m_i = 0;
};

// A like pattern of the filter language to an SQLite LIKE pattern with '\' as escape.
QString likePattern(const QString &pattern)
{
    QString out;
    out.reserve(pattern.size() + 4);
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('\\')) {
            // A backslash at the very end stands for itself and is written doubled. SQLite would
            // find a pattern that ends in a bare escape character matching nothing.
            const QChar next = i + 1 < pattern.size() ? pattern.at(i + 1) : QLatin1Char('\\');
            if (i + 1 < pattern.size())
                ++i;
            // The escape is kept only before a character that needs it: \% stays \%, while \b
            // becomes plain b.
            if (next == QLatin1Char('%') || next == QLatin1Char('_') || next == QLatin1Char('\\'))
                out += QLatin1Char('\\');
            out += next;
        } else {
            out += c;
        }
    }
    return out;
}

class Parser {
public:
    Parser(const QString &text, const TableDef &table) : m_lexer(text), m_table(table)
    {
        m_tokens = m_lexer.run();
    }

    // The grammar stops at the first token it cannot use, so anything left before End is an error:
    // in "a = 1 b" the b is reported.
    CompiledFilter parse()
    {
        CompiledFilter out;
        auto expr = std::make_shared<FilterExpr>();
        out.where = orExpr(out.params, *expr);
        out.expr = std::move(expr);
        out.hasPattern = m_hasPattern;
        if (cur().kind != Tok::End)
            m_lexer.fail(cur().pos, QStringLiteral("多余的“%1”").arg(cur().text));
        return out;
    }

private:
    // The token list does not change after the constructor, so references to its tokens stay good
    // while parsing goes on.
    const Token &cur() const { return m_tokens.at(m_pos); }
    // The end token stays put: a text that stops early meets it wherever a part is missing.
    const Token &take()
    {
        const Token &t = m_tokens.at(m_pos);
        if (t.kind != Tok::End)
            ++m_pos;
        return t;
    }

    struct Operand {
        QString sql;
        QVariantList params;
    };

    // Two or more operands make a node of that kind; one is itself.
    static void joined(FilterExpr::Kind kind, std::vector<FilterExpr> &&parts, FilterExpr &expr)
    {
        if (parts.size() == 1) {
            expr = std::move(parts.front());
            return;
        }
        expr = FilterExpr();
        expr.kind = kind;
        expr.children = std::move(parts);
    }

    // Each operand collects its parameters in a list of its own, because merging may drop an
    // operand together with its value. Only after that are the lists joined, in the order of the
    // SQL.
    QString orExpr(QVariantList &params, FilterExpr &expr)
    {
        QList<Operand> operands;
        std::vector<FilterExpr> parts;
        do {
            if (!operands.isEmpty())
                take();
            Operand o;
            parts.emplace_back();
            o.sql = andExpr(o.params, parts.back());
            operands << o;
        } while (cur().kind == Tok::Or);
        // The tree is built before the merge and keeps one Like node for each column.
        joined(FilterExpr::Kind::Or, std::move(parts), expr);
        mergeLikes(operands);
        QString left = operands.first().sql;
        params += operands.first().params;
        for (int i = 1; i < operands.size(); ++i) {
            // The SQL nests to the left, as in ((a OR b) OR c), while the tree holds the three as
            // children of one node.
            left = QStringLiteral("(%1 OR %2)").arg(left, operands.at(i).sql);
            params += operands.at(i).params;
        }
        return left;
    }

    // Likes of one pattern joined by or (the combined search tests one text on every
    // column) become one call that tests the columns in turn: the same answer, without a
    // function call per column and row.
    static void mergeLikes(QList<Operand> &operands)
    {
        // Matches the exact text that comparison() writes for a like, with the column quoted by
        // sqlIdentifier(). Change one and the other must follow, or the merge silently stops
        // happening.
        static const QRegularExpression like(
            QStringLiteral("^(\"(?:[^\"]|\"\")*\") LIKE \\? ESCAPE '\\\\'$"));
        for (int i = 0; i < operands.size(); ++i) {
            const auto first = like.match(operands.at(i).sql);
            if (!first.hasMatch() || operands.at(i).params.size() != 1)
                continue;
            const QVariant pattern = operands.at(i).params.first();
            QStringList columns{first.captured(1)};
            // j moves on only when nothing was removed, since a removal slides the next operand
            // into its place. With one pattern on "a" and "b", the first operand becomes
            // qelvar_like_any(?, '\', "a", "b") and keeps its single parameter; the second goes.
            for (int j = i + 1; j < operands.size();) {
                const auto other = like.match(operands.at(j).sql);
                if (other.hasMatch() && operands.at(j).params.size() == 1 &&
                    operands.at(j).params.first() == pattern) {
                    columns << other.captured(1);
                    operands.removeAt(j);
                } else {
                    ++j;
                }
            }
            if (columns.size() > 1)
                operands[i].sql =
                    QStringLiteral("qelvar_like_any(?, '\\', %1)").arg(columns.join(QStringLiteral(", ")));
        }
    }

    // Parameters go straight into the caller's list, since nothing is merged here and the parts
    // are read from left to right.
    QString andExpr(QVariantList &params, FilterExpr &expr)
    {
        std::vector<FilterExpr> parts(1);
        QString left = notExpr(params, parts.back());
        while (cur().kind == Tok::And) {
            take();
            parts.emplace_back();
            left = QStringLiteral("(%1 AND %2)").arg(left, notExpr(params, parts.back()));
        }
        joined(FilterExpr::Kind::And, std::move(parts), expr);
        return left;
    }

    // Each level of parentheses or not is a level of the parser's own recursion (and of
    // the engine's): a text nested deeper than any search needs is refused, not followed
    // until the stack runs out.
    static constexpr int kMaxDepth = 100;

    // Counts one level for as long as it lives, so depth falls again on return: "(a = 1) and (b =
    // 2)" reaches 1, not 2. When the constructor throws, the destructor does not run, but the
    // exception ends the parse anyway.
    struct Nesting {
        Parser &parser;
        explicit Nesting(Parser &p, int pos) : parser(p)
        {
            // The text itself is left out of this message: it is thousands of characters.
            if (++parser.m_depth > kMaxDepth)
                throw DataError(QStringLiteral("筛选条件有误（第 %1 个字符）：括号或 not 嵌套超过 %2 层")
                                    .arg(pos + 1)
                                    .arg(kMaxDepth));
        }
        ~Nesting() { --parser.m_depth; }
    };

    QString notExpr(QVariantList &params, FilterExpr &expr)
    {
        if (cur().kind == Tok::Not) {
            const Nesting level(*this, cur().pos);
            take();
            expr = FilterExpr();
            expr.kind = FilterExpr::Kind::Not;
            expr.children.resize(1);
            // The recursion goes back to notExpr(), so not binds tighter than and: "not a = 1 and
            // b = 2" negates only the first comparison.
            return QStringLiteral("(NOT %1)").arg(notExpr(params, expr.children.front()));
        }
        if (cur().kind == Tok::LParen) {
            const Nesting level(*this, cur().pos);
            take();
            // Parentheses add no node; the inner expression fills the caller's node directly.
            const QString inner = orExpr(params, expr);
            if (cur().kind != Tok::RParen)
                m_lexer.fail(cur().pos, QStringLiteral("缺少“)”"));
            take();
            return inner;
        }
        return comparison(params, expr);
    }

    // Returns a reference into the table's own column list, which comparison() needs to work out
    // the column's index.
    const ColumnDef &column(const Token &t)
    {
        if (t.kind != Tok::Ident)
            m_lexer.fail(t.pos, QStringLiteral("这里应当是字段名"));
        for (const ColumnDef &c : m_table.columns) {
            if (c.name.compare(t.text, Qt::CaseInsensitive) == 0)
                return c;
        }
        m_lexer.fail(t.pos, QStringLiteral("数据表“%1”没有字段“%2”").arg(m_table.name, t.text));
    }

    // A literal converted to what the column stores, so that '3' finds group 3 and
    // true finds a set mark.
    QVariant value(const Token &t, const ColumnDef &col)
    {
        QVariant v;
        switch (t.kind) {
        case Tok::String:
            v = t.text;
            break;
        case Tok::Number:
            v = t.text.contains(QLatin1Char('.')) ? QVariant(t.text.toDouble())
                                                  : QVariant(t.text.toLongLong());
            break;
        case Tok::True:
            v = 1;
            break;
        case Tok::False:
            v = 0;
            break;
        default:
            m_lexer.fail(t.pos, QStringLiteral("这里应当是一个值"));
        }
        // For an integer column '3' becomes 3 and ' 7 ' becomes 7. Text that is no number stays
        // text, and the words true and false count only for a Boolean column.
        if ((col.type == ColumnType::Integer || col.type == ColumnType::Boolean) && t.kind == Tok::String) {
            bool ok = false;
            const qlonglong n = t.text.trimmed().toLongLong(&ok);
            if (ok)
                v = n;
            else if (col.type == ColumnType::Boolean &&
                     t.text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
                v = 1;
            else if (col.type == ColumnType::Boolean &&
                     t.text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
                v = 0;
        }
        return v;
    }

    QString comparison(QVariantList &params, FilterExpr &expr)
    {
        // Takes three tokens before checking the last two. For a text that stops early, End is
        // returned again and again, and the branch that misses its part reports it at the end of
        // the text.
        const ColumnDef &col = column(take());
        expr = FilterExpr();
        // The distance from the first column is the index, so the third column gives 2.
        expr.column = int(&col - m_table.columns.constData());
        const Token op = take();
        const Token lit = take();
        const QString name = sqlIdentifier(col.name);
        // Text compares without regard to ASCII case; numbers keep the plain collation so
        // that the indexes on group and mark serve the comparison.
        const bool text = col.type == ColumnType::Text || col.type == ColumnType::LongText;
        const QString collate = text ? QStringLiteral(" COLLATE NOCASE") : QString();
        switch (op.kind) {
        case Tok::Eq:
        case Tok::Ne:
            params.append(value(lit, col));
            expr.kind = op.kind == Tok::Eq ? FilterExpr::Kind::Eq : FilterExpr::Kind::Ne;
            expr.value = params.last();
            expr.noCase = text;
            return QStringLiteral("%1 %2 ?%3").arg(name, op.kind == Tok::Eq ? QStringLiteral("=") : QStringLiteral("<>"), collate);
        case Tok::Like:
            if (lit.kind != Tok::String)
                m_lexer.fail(lit.pos, QStringLiteral("like 后面应当是带引号的文字"));
            // The tree receives the converted pattern, the same value that is bound to the SQL, so
            // both ways of answering work from one pattern.
            params.append(likePattern(lit.text));
            expr.kind = FilterExpr::Kind::Like;
            expr.value = params.last();
            m_hasPattern = true;
            return QStringLiteral("%1 LIKE ? ESCAPE '\\'").arg(name);
        case Tok::Pinyin:
            // The column's text read in pinyin holds the letters (data/pinyin).
            if (lit.kind != Tok::String)
                m_lexer.fail(lit.pos, QStringLiteral("pinyin 后面应当是带引号的文字"));
            params.append(lit.text);
            expr.kind = FilterExpr::Kind::Pinyin;
            expr.value = params.last();
            m_hasPattern = true;
            return QStringLiteral("qelvar_pinyin(?, %1)").arg(name);
        default:
            m_lexer.fail(op.pos, QStringLiteral("这里应当是 =、<>、like 或 pinyin"));
        }
    }

    Lexer m_lexer;
    const TableDef &m_table;
    QList<Token> m_tokens;
    int m_pos = 0;
    int m_depth = 0;
    bool m_hasPattern = false;
};

} // namespace

CompiledFilter compileFilter(const QString &text, const TableDef &table)
{
    // A blank filter means no condition: where is empty and expr is null.
    if (text.trimmed().isEmpty())
        return {};
    // The parser refers to text and table but lives only for this statement; the result holds its
    // own strings and tree.
    return Parser(text, table).parse();
}

QString filterLiteral(const QString &value)
{
    QString q = value;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// Makes 50%_ into 50\%\_. To build a search, escape the text first, then add the outer % signs,
// then pass it to filterLiteral(); escaping later would turn those wildcards into plain
// characters.
QString likeEscape(const QString &value)
{
    QString out;
    out.reserve(value.size() + 4);
    for (const QChar c : value) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

// A quote inside the name is doubled, so a"b becomes "a""b" and cannot end the identifier early.
QString sqlIdentifier(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}
