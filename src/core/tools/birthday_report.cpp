/*
 * Turns a birthday text and today's date into a short report, or into an error message.
 * birthdayReport() cuts out and checks the date, works out the ages and days lived, and gets the
 * rest from zodiacAnimal(), starSign() and rhythmLine(). Nothing is kept between calls but
 * constant tables, so the same input gives the same report.
 */
#include "tools/birthday_report.h"
#include "tools/whole_number.h"

#include <QList>

namespace {

// The rows leave no gap between 101 and 1231, so every real date finds one.
struct Sign {
    int from; // month * 100 + day, inclusive
    int to;
    const char16_t *name;
};

// 摩羯座 wraps round the year end, so it has a row for each end.
const QList<Sign> &signs()
{
    static const QList<Sign> table = {
        {101, 119, u"摩羯座"},   {120, 218, u"水瓶座"},  {219, 320, u"双鱼座"},   {321, 419, u"白羊座"},
        {420, 520, u"金牛座"},   {521, 621, u"双子座"},  {622, 722, u"巨蟹座"},   {723, 822, u"狮子座"},
        {823, 922, u"处女座"},   {923, 1023, u"天秤座"}, {1024, 1122, u"天蝎座"}, {1123, 1221, u"射手座"},
        {1222, 1231, u"摩羯座"},
    };
    return table;
}

struct Rhythm {
    const char16_t *label;
    int modulus;
    const char16_t *half; // the half period as the report writes it
};

const Rhythm kRhythms[] = {
    {u"情绪余数:", 28, u"14"},
    {u"智力余数:", 33, u"16.5"},
    {u"体力余数:", 23, u"11.5"},
};

// The birthday is read by position, so the message says the form it must have.
QString notWholeNumber(const QString &part)
{
    return QStringLiteral("“%1”不是有效的整数。生日请按 yyyy-mm-dd 的格式填写，例如 1978-01-02。").arg(part);
}

QString rhythmLine(const Rhythm &rhythm, qint64 daysLived)
{
    // daysLived is never negative here, since a birthday after today returns earlier. After 10000
    // days the remainders are 4 of 28 (high), 1 of 33 (high) and 18 of 23 (low, as 36 > 23). Only
    // the period of 28 can hit its middle exactly, at 14; the others are odd.
    const int r = int(daysLived % rhythm.modulus);
    // Twice the remainder against the whole period compares with the half period
    // without fractions.
    const char16_t *phase = 2 * r < rhythm.modulus    ? u" 高潮期"
                            : 2 * r == rhythm.modulus ? u" 临界期"
                                                      : u" 低潮期";
    return QString::fromUtf16(rhythm.label) + QStringLiteral("%1").arg(r, 2, 10, QLatin1Char('0')) +
           QString::fromUtf16(phase) + QStringLiteral(" 半周期:") + QString::fromUtf16(rhythm.half);
}

} // namespace

QString zodiacAnimal(int year)
{
    static const QString animals = QStringLiteral("猴鸡狗猪鼠牛虎兔龙蛇马羊");
    // 1978 % 12 is 10, which gives 马. The second modulo keeps a negative year inside the string:
    // -1 gives 11.
    return animals.at(((year % 12) + 12) % 12);
}

QString starSign(int month, int day)
{
    // 19 February is 219, the first key of 双鱼座. A key outside the table, such as 1301, gives an
    // empty string.
    const int key = month * 100 + day;
    for (const Sign &s : signs()) {
        if (key >= s.from && key <= s.to)
            return QString::fromUtf16(s.name);
    }
    return {};
}

BirthdayReport birthdayReport(const QString &birthdayText, const QString &name, const QDate &today)
{
    if (birthdayText.isEmpty())
        return {};

    int parts[3] = {};
    // Month and day need their leading zero: "1978-1-2" would hand "1-" to parseWhole() as the
    // month.
    const struct {
        qsizetype pos;
        qsizetype len;
    } fields[3] = {{0, 4}, {5, 2}, {8, 2}};
    for (int i = 0; i < 3; ++i) {
        const QString part = birthdayText.mid(fields[i].pos, fields[i].len);
        if (!parseWhole(part, &parts[i]))
            return {BirthdayReport::Kind::Error, notWholeNumber(part)};
    }
    const int y = parts[0], m = parts[1], d = parts[2];

    const QDate birth(y, m, d);
    // isValid() catches days such as 30 February; the year has its own limits because QDate also
    // takes years outside 1 to 9999.
    if (y < 1 || y > 9999 || !birth.isValid())
        return {BirthdayReport::Kind::Error,
                QStringLiteral("“%1-%2-%3”不是有效的日期。")
                    .arg(QString::number(y), QString::number(m), QString::number(d))};
    if (birth > today)
        return {};

    const int ty = today.year(), tm = today.month(), td = today.day();
    // Someone born on 29 February turns a year older on 1 March in a common year: born in 2000,
    // they are 22 on 2023-02-28 and 23 the day after.
    const bool hadBirthday = tm > m || (tm == m && td >= d);
    const int fullYears = hadBirthday ? ty - y : ty - y - 1;
    // Counts calendar years, starting at one: on the day of birth this is 1 while fullYears is 0.
    const int traditionalAge = ty - y + 1;
    const qint64 daysLived = birth.daysTo(today);

    const QString crlf = QStringLiteral("\r\n");
    QString text = name + crlf;
    text += QStringLiteral("属") + zodiacAnimal(y) + QLatin1Char(' ') + starSign(m, d) +
            QStringLiteral(" 周岁") + QString::number(fullYears) + QStringLiteral(" 虚岁") +
            QString::number(traditionalAge) + crlf;
    text += QStringLiteral("%1-%2-%3─%4=%5天")
                .arg(QString::number(y), QString::number(m), QString::number(d),
                     today.toString(QStringLiteral("yyyy-MM-dd")), QString::number(daysLived)) +
            crlf;
    for (const Rhythm &rhythm : kRhythms)
        text += rhythmLine(rhythm, daysLived) + crlf;
    return {BirthdayReport::Kind::Report, text};
}
