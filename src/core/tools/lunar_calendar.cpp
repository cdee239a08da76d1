/*
 * Converts between Gregorian and Chinese lunar dates, reads and writes their text forms, and finds
 * the next birthday in either calendar. ICU is asked only while a lunar year is laid out as a list
 * of months with their first Julian days; the conversions then search that list and do plain day
 * arithmetic. The lists are kept per thread. parseLunarText uses toGregorian as its test of
 * whether a date exists, and the lunar birthday search builds on both conversions.
 */
#include "tools/lunar_calendar.h"
#include "tools/whole_number.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <QList>
#include <unicode/ucal.h>

namespace {

// ICU numbers Chinese years from 2637 BCE: the extended year of the lunar year that
// begins in Gregorian year Y is Y + 2637 (1984, 甲子, is 4621).
constexpr int kExtendedYearOffset = 2637;
// The same day count as QDate's Julian days, so a month's start converts to a QDate without any
// shift.
constexpr int kUnixEpochJulianDay = 2440588; // 1970-01-01
constexpr double kMsPerDay = 86400000.0;
// The years that fit the four-character year field of the date texts.
constexpr int kFirstYear = 1;
constexpr int kLastYear = 9999;

struct Fields {
    int year;
    int month; // 1-based
    bool leap;
    int day;
};

// One Chinese calendar of ICU in UTC: a day is addressed by its Julian day at noon, so
// the calendar's own time zone never shifts a date.
class ChineseCalendar {
public:
    // A calendar that fails to open stays null; fields and newYear then return nothing, and the
    // years come out as unknown.
    ChineseCalendar()
    {
        UErrorCode status = U_ZERO_ERROR;
        m_cal = ucal_open(u"UTC", -1, "zh_CN@calendar=chinese", UCAL_DEFAULT, &status);
        if (U_FAILURE(status))
            m_cal = nullptr;
    }
    ~ChineseCalendar()
    {
        if (m_cal)
            ucal_close(m_cal);
    }
    ChineseCalendar(const ChineseCalendar &) = delete;
    ChineseCalendar &operator=(const ChineseCalendar &) = delete;

    // Moves the shared calendar to the given day and reads the date there. ICU calls do nothing
    // once status holds a failure, so one test after the last call covers them all.
    std::optional<Fields> fields(qint64 julianDay)
    {
        if (!m_cal)
            return std::nullopt;
        UErrorCode status = U_ZERO_ERROR;
        // The half day makes it noon: Julian day 2440588 gives 0.5 days, or 43200000 ms.
        ucal_setMillis(m_cal, (double(julianDay - kUnixEpochJulianDay) + 0.5) * kMsPerDay, &status);
        Fields f{};
        f.year = ucal_get(m_cal, UCAL_EXTENDED_YEAR, &status) - kExtendedYearOffset;
        f.month = ucal_get(m_cal, UCAL_MONTH, &status) + 1;
        f.leap = ucal_get(m_cal, UCAL_IS_LEAP_MONTH, &status) != 0;
        f.day = ucal_get(m_cal, UCAL_DATE, &status);
        if (U_FAILURE(status))
            return std::nullopt;
        return f;
    }

    // The Julian day of the first day of lunar year `year` (正月初一).
    std::optional<qint64> newYear(int year)
    {
        if (!m_cal)
            return std::nullopt;
        UErrorCode status = U_ZERO_ERROR;
        // Clears what an earlier call left in the calendar, which would otherwise mix with the
        // fields set below.
        ucal_clear(m_cal);
        ucal_set(m_cal, UCAL_EXTENDED_YEAR, year + kExtendedYearOffset);
        ucal_set(m_cal, UCAL_MONTH, 0);
        ucal_set(m_cal, UCAL_IS_LEAP_MONTH, 0);
        ucal_set(m_cal, UCAL_DATE, 1);
        ucal_set(m_cal, UCAL_HOUR_OF_DAY, 12);
        const double ms = ucal_getMillis(m_cal, &status);
        if (U_FAILURE(status))
            return std::nullopt;
        // floor, not truncation, for days before 1970: noon of 1969-12-31 is -0.5 days, which must
        // become -1 and so 2440587.
        return qint64(std::floor(ms / kMsPerDay)) + kUnixEpochJulianDay;
    }

private:
    UCalendar *m_cal = nullptr;
};

// Months are told apart by number and leap flag together, since a leap month has the number of the
// month it follows.
struct LunarMonth {
    int month;
    bool leap;
    qint64 start; // Julian day of its first day
    int length;   // 29 or 30
};

// The months of one lunar year as ICU gives them; a year is computed once and kept, so
// the reminders over many lunar birthdays cost a few lookups each.
class YearTables {
public:
    // Null for a year outside the range or one that could not be laid out; a failed year is kept
    // as an empty list, so it is not tried again. A list that is returned is never empty, which
    // lets toLunar call first(). The pointer holds only until the next call, because inserting
    // another year can move the stored lists.
    const QList<LunarMonth> *year(int year)
    {
        if (year < kFirstYear || year > kLastYear)
            return nullptr;
        auto it = m_years.constFind(year);
        if (it == m_years.constEnd())
            it = m_years.insert(year, build(year));
        return it->isEmpty() ? nullptr : &*it;
    }
    ChineseCalendar &calendar() { return m_calendar; }

private:
    // Walks from the first day of the year, one month per step, until the day belongs to another
    // lunar year. The months are therefore in order and without gaps, a leap month right after its
    // regular one.
    QList<LunarMonth> build(int year)
    {
        QList<LunarMonth> months;
        const std::optional<qint64> first = m_calendar.newYear(year);
        if (!first)
            return months;
        qint64 day = *first;
        for (;;) {
            const std::optional<Fields> f = m_calendar.fields(day);
            if (!f || f->year != year || f->day != 1)
                break;
            // A lunar month has 29 or 30 days: day 30 either exists or is the next 初一.
            const std::optional<Fields> thirtieth = m_calendar.fields(day + 29);
            if (!thirtieth)
                break;
            // day + 29 is the 30th day counted from day. If ICU calls it day 1, the next month has
            // begun and this one has 29 days.
            const int length = thirtieth->day == 1 ? 29 : 30;
            months.append({f->month, f->leap, day, length});
            day += length;
            // A lunar year has 12 or 13 months; this bounds the loop should the year never seem to
            // end.
            if (months.size() > 13)
                break;
        }
        // A year ICU cannot lay out month by month (a calendar that failed to open) is
        // treated as outside the range rather than half-known.
        if (months.size() < 12)
            months.clear();
        return months;
    }

    ChineseCalendar m_calendar;
    QHash<int, QList<LunarMonth>> m_years;
};

// One cache and one ICU calendar per thread: each lookup may change both, and this way no lock is
// needed.
YearTables &tables()
{
    thread_local YearTables t;
    return t;
}

const LunarMonth *findMonth(const QList<LunarMonth> &months, int month, bool leap)
{
    for (const LunarMonth &m : months) {
        if (m.month == month && m.leap == leap)
            return &m;
    }
    return nullptr;
}

bool isLeapMark(QChar c)
{
    return c == QChar(u'闰') || c == QLatin1Char('L') || c == QLatin1Char('l');
}

// Indexed by the digit's value; kMonths is indexed by month - 1, with 冬 and 腊 for months 11 and
// 12.
const char16_t *const kDigits[] = {u"〇", u"一", u"二", u"三", u"四", u"五", u"六", u"七", u"八", u"九"};
const char16_t *const kMonths[] = {u"正", u"二", u"三", u"四", u"五", u"六",
                                   u"七", u"八", u"九", u"十", u"冬", u"腊"};

// The day must be 1 to 30, which chineseMonthDay checks before calling. 10 gives 初十, 15 takes
// units[4] for 十五, and 21 takes units[0] for 廿一.
QString chineseDay(int day)
{
    static const char16_t *const units[] = {u"一", u"二", u"三", u"四", u"五",
                                            u"六", u"七", u"八", u"九", u"十"};
    if (day <= 10)
        return QStringLiteral("初") + QString::fromUtf16(units[day - 1]);
    if (day < 20)
        return QStringLiteral("十") + QString::fromUtf16(units[day - 11]);
    if (day == 20)
        return QStringLiteral("二十");
    if (day < 30)
        return QStringLiteral("廿") + QString::fromUtf16(units[day - 21]);
    return QStringLiteral("三十");
}

QDate fromJulianDay(qint64 day)
{
    return QDate::fromJulianDay(day);
}

} // namespace

// Cuts by position: "2020-04-15" gives 2020, 4 and 15 from offsets 0, 5 and 8. The separators are
// not looked at, nor is anything after the tenth character, such as a time. On failure the parts
// already read stay set, and badPart, when given, receives the first part that is not a number.
bool readDateParts(const QString &text, int parts[3], QString *badPart)
{
    const struct {
        qsizetype pos;
        qsizetype len;
    } fields[3] = {{0, 4}, {5, 2}, {8, 2}};
    for (int i = 0; i < 3; ++i) {
        // Views, not copies: the reminders read every contact's birthday.
        const QStringView part = QStringView(text).mid(fields[i].pos, fields[i].len);
        if (!parseWhole(part, &parts[i])) {
            if (badPart)
                *badPart = part.toString();
            return false;
        }
    }
    return true;
}

// The parts may be numbers and still name no date: 2023-02-29 passes readDateParts and is turned
// away by isValid.
std::optional<QDate> readGregorianBirthday(const QString &text)
{
    int parts[3] = {};
    if (!readDateParts(text, parts, nullptr) || parts[0] < 1 || parts[0] > 9999)
        return std::nullopt;
    const QDate date(parts[0], parts[1], parts[2]);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

// An empty text is not an error: the result keeps its default kind.
LunarParse parseLunarText(const QString &text)
{
    LunarParse result;
    if (text.isEmpty())
        return result;
    // The leap mark sits where the month begins; without it the text reads like a
    // Gregorian birthday.
    QString plain = text;
    bool leap = false;
    if (plain.size() > 5 && isLeapMark(plain.at(5))) {
        leap = true;
        // Taking the mark out moves the month back to offset 5, where readDateParts expects it:
        // "2020-闰04-15" becomes "2020-04-15" with leap set.
        plain.remove(5, 1);
    }
    int parts[3] = {};
    QString badPart;
    if (!readDateParts(plain, parts, &badPart)) {
        result.kind = LunarParse::Kind::Error;
        result.error = QStringLiteral("“%1”不是有效的整数。").arg(badPart);
        return result;
    }
    const LunarDate date{parts[0], parts[1], leap, parts[2]};
    if (!toGregorian(date)) {
        result.kind = LunarParse::Kind::Error;
        // The date part alone, without any text after it; the leap mark makes it 11 characters
        // instead of 10.
        const QString shown = text.left(leap ? 11 : 10);
        // The order matters, as each message relies on the earlier tests having passed. In a year
        // that has its months, what is left for the last branch is day 30 of a 29-day month.
        // Passing the texts in one arg call keeps a '%' inside the shown text from being taken for
        // a placeholder.
        if (date.year < kFirstYear || date.year > kLastYear)
            result.error = QStringLiteral("“%1”不是有效的农历日期：年份是%2到%3。")
                               .arg(shown, QString::number(kFirstYear), QString::number(kLastYear));
        else if (date.month < 1 || date.month > 12)
            result.error = QStringLiteral("“%1”不是有效的农历日期：农历没有%2月，月份是1到12"
                                          "（闰月写作 2020-闰04-15 或 2020-L04-15）。")
                               .arg(shown, QString::number(date.month));
        else if (date.day < 1)
            result.error = QStringLiteral("“%1”不是有效的农历日期：日子是1到30。").arg(shown);
        else if (date.day > 30)
            result.error = QStringLiteral("“%1”不是有效的农历日期：农历每月最多三十天。").arg(shown);
        else if (leap && leapMonthOf(date.year) != date.month)
            result.error = QStringLiteral("农历%1年没有闰%2月。").arg(date.year).arg(date.month);
        else
            result.error = QStringLiteral("农历%1年%2%3月只有29天，没有三十。")
                               .arg(date.year)
                               .arg(leap ? QStringLiteral("闰") : QString())
                               .arg(date.month);
        return result;
    }
    result.kind = LunarParse::Kind::Date;
    result.date = date;
    return result;
}

// Gives the form parseLunarText reads, with leading zeros so that every part keeps its position:
// 闰4月1日 of 2020 is "2020-闰04-01".
QString lunarText(const LunarDate &date)
{
    return QStringLiteral("%1-%2%3-%4")
        .arg(date.year, 4, 10, QLatin1Char('0'))
        .arg(date.leap ? QStringLiteral("闰") : QString())
        .arg(date.month, 2, 10, QLatin1Char('0'))
        .arg(date.day, 2, 10, QLatin1Char('0'));
}

QString chineseMonthDay(const LunarDate &date)
{
    if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > 30)
        return {};
    return (date.leap ? QStringLiteral("闰") : QString()) + QString::fromUtf16(kMonths[date.month - 1]) +
           QStringLiteral("月") + chineseDay(date.day);
}

// The year is spelled digit by digit, so 2020 gives 二〇二〇. A month or day out of range leaves the
// text ending after 年.
QString chineseLunarText(const LunarDate &date)
{
    QString year;
    for (const QChar c : QString::number(date.year))
        year += QString::fromUtf16(kDigits[c.digitValue()]);
    return QStringLiteral("农历 ") + year + QStringLiteral("年") + chineseMonthDay(date);
}

// Nothing for a date that does not exist: a year without a table, a leap month that year lacks, or
// day 30 of a 29-day month. Day 1 is the month's start itself, hence the - 1.
std::optional<QDate> toGregorian(const LunarDate &date)
{
    const QList<LunarMonth> *months = tables().year(date.year);
    if (!months || date.day < 1)
        return std::nullopt;
    const LunarMonth *m = findMonth(*months, date.month, date.leap);
    if (!m || date.day > m->length)
        return std::nullopt;
    return fromJulianDay(m->start + date.day - 1);
}

std::optional<LunarDate> toLunar(const QDate &date)
{
    if (!date.isValid())
        return std::nullopt;
    const qint64 day = date.toJulianDay();
    // A Gregorian date lies in the lunar year that began that year or the one before.
    for (const int year : {date.year(), date.year() - 1}) {
        const QList<LunarMonth> *months = tables().year(year);
        // 2024-01-15 lies before the lunar new year of 2024-02-10, so the search goes on with
        // lunar year 2023.
        if (!months || day < months->first().start)
            continue;
        for (const LunarMonth &m : *months) {
            // The months follow each other without gaps, so the first one that ends after the day
            // contains it. For 2024-01-15 that is month 12, starting 2024-01-11: 4 days on, so day
            // 5.
            if (day < m.start + m.length)
                return LunarDate{year, m.month, m.leap, int(day - m.start) + 1};
        }
    }
    return std::nullopt;
}

// 0 means no leap month, and also a year outside the range. For 2020 the result is 4.
int leapMonthOf(int year)
{
    const QList<LunarMonth> *months = tables().year(year);
    if (!months)
        return 0;
    for (const LunarMonth &m : *months) {
        if (m.leap)
            return m.month;
    }
    return 0;
}

std::optional<QDate> lunarBirthdayIn(const LunarDate &birth, int year)
{
    const QList<LunarMonth> *months = tables().year(year);
    if (!months)
        return std::nullopt;
    const LunarMonth *m = findMonth(*months, birth.month, birth.leap);
    // Few years repeat a given leap month, so a birthday in 闰四月 is kept in the regular fourth
    // month in the other years.
    if (!m && birth.leap)
        m = findMonth(*months, birth.month, false);
    if (!m)
        return std::nullopt;
    // Born on the 30th, the birthday falls on the 29th when the month is short that year, rather
    // than moving into the next month.
    return fromJulianDay(m->start + std::min(birth.day, m->length) - 1);
}

std::optional<NextBirthday> nextGregorianBirthday(const QDate &birth, const QDate &today)
{
    if (!birth.isValid() || !today.isValid() || birth > today)
        return std::nullopt;
    // Starting no earlier than the year after birth makes the first birthday age 1, also when
    // today is the day of birth. Born 2000-02-29 with today 2023-03-01, the loop passes over
    // 2023-02-28 and gives 2024-02-29, age 24.
    for (int year = std::max(today.year(), birth.year() + 1); year <= today.year() + 2; ++year) {
        QDate date(year, birth.month(), birth.day());
        if (!date.isValid()) // 29 February of a common year
            date = QDate(year, 2, 28);
        if (date >= today)
            return NextBirthday{date, year - birth.year()};
    }
    return std::nullopt;
}

std::optional<NextBirthday> nextLunarBirthday(const LunarDate &birth, const QDate &today)
{
    const std::optional<QDate> born = toGregorian(birth);
    if (!born || *born > today)
        return std::nullopt;
    // The count runs in lunar years, since in January today still belongs to the lunar year
    // before; starting from the Gregorian year would miss a birthday late in that year.
    const std::optional<LunarDate> now = toLunar(today);
    if (!now)
        return std::nullopt;
    for (int year = std::max(now->year, birth.year + 1); year <= now->year + 2; ++year) {
        // A year without a date is passed over, not taken as the end of the search. The age is the
        // difference of the lunar years.
        const std::optional<QDate> date = lunarBirthdayIn(birth, year);
        if (date && *date >= today)
            return NextBirthday{*date, year - birth.year};
    }
    return std::nullopt;
}
