/*
 * Turns the runs of a benchmark program into one Markdown report. While the benchmarks run, the
 * reporter stores a measurement under each run's name; the caller later copies that map into
 * ReportInput, and performanceMarkdown looks the figures up again by the same
 * "<scenario>/<side>/<N>" key. The text is built from top to bottom: machine and method, the full
 * table, the budget checks at one size, then memory and notes. An absent or failed figure becomes
 * a dash or an error text in its cell, so an incomplete run still gives a report.
 */
#include "bench_report.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QSysInfo>
#include <QThread>
#include <sqlite3.h>

void CollectingReporter::ReportRuns(const std::vector<Run> &reports)
{
    benchmark::ConsoleReporter::ReportRuns(reports);
    for (const Run &run : reports) {
        // With repetitions the library also reports aggregates such as mean and median, which
        // would overwrite the measured figure under the same name.
        if (run.run_type != Run::RT_Iteration)
            continue;
        Measurement m;
        m.iterations = run.iterations;
        // A failed run keeps its zero times and carries only the text, so readers must test error
        // before they use ms or cpuMs.
        if (run.error_occurred) {
            m.error = QString::fromStdString(run.error_message);
        } else {
            // Every benchmark reports in milliseconds of wall-clock time.
            m.ms = run.GetAdjustedRealTime();
            m.cpuMs = run.GetAdjustedCPUTime();
            // A scenario timed in a child process reports the child's processor time.
            const auto child = run.counters.find("child_cpu_ms");
            // The counter is set up as an average over the iterations, so the library has already
            // divided the sum: 600 ms over 3 iterations arrives here as 200.
            if (child != run.counters.end())
                m.cpuMs = child->second.value;
        }
        // function_name is the registered name alone, without suffixes such as "/real_time" that
        // the library adds when printing, so it equals the lookup key. A second run of the same
        // name replaces the first.
        m_results.insert(QString::fromStdString(run.run_name.function_name), m);
    }
}

namespace {

// Gives an empty string when the file cannot be opened; the callers turn that into a fallback
// instead of an error.
QString readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// Groups digits the English way whatever the user's locale: 100000 becomes "100,000".
QString count(int n)
{
    return QLocale(QLocale::English).toString(n);
}

QString ms(double v)
{
    if (v >= 100)
        return QString::number(v, 'f', 0);
    if (v >= 10)
        return QString::number(v, 'f', 1);
    if (v >= 1)
        return QString::number(v, 'f', 2);
    return QString::number(v, 'f', 3);
}

// A divisor of zero gives a dash instead of an infinite ratio; 12 and 10 give "1.20".
QString ratio(double a, double b)
{
    return b > 0 ? QString::number(a / b, 'f', 2) : QStringLiteral("–");
}

} // namespace

QString loadAverage()
{
    // Keeps the first three fields and drops the task counts and process id behind them. An
    // unreadable file gives an empty result, and the report then leaves the load paragraph out.
    return readFile(QStringLiteral("/proc/loadavg")).section(QLatin1Char(' '), 0, 2);
}

QString machineDescription()
{
    QString cpu;
    const QString cpuinfo = readFile(QStringLiteral("/proc/cpuinfo"));
    // The multiline option lets ^ match at the start of each line. Only the first hit is used, so
    // one core's model stands for the whole machine.
    const QRegularExpression model(QStringLiteral("^model name\\s*:\\s*(.+)$"),
                                   QRegularExpression::MultilineOption);
    const auto m = model.match(cpuinfo);
    cpu = m.hasMatch() ? m.captured(1).trimmed() : QSysInfo::currentCpuArchitecture();
    double memGb = 0;
    const QRegularExpression total(QStringLiteral("^MemTotal:\\s*(\\d+) kB"),
                                   QRegularExpression::MultilineOption);
    const auto t = total.match(readFile(QStringLiteral("/proc/meminfo")));
    // The kernel's kB is 1024 bytes, so 16777216 kB / 1048576 = 16.0 GiB. Without a match the text
    // shows 0.0.
    if (t.hasMatch())
        memGb = t.captured(1).toDouble() / (1024.0 * 1024.0);
    return QStringLiteral("%1 cores (nproc), %2, %3 GiB memory, %4, SQLCipher on SQLite %5")
        .arg(QThread::idealThreadCount())
        .arg(cpu)
        .arg(memGb, 0, 'f', 1)
        .arg(QSysInfo::prettyProductName())
        .arg(QString::fromLatin1(sqlite3_libversion()));
}

// Reads the clock and the machine when it is called, so it belongs on the machine that ran the
// benchmarks, soon after the run.
QString performanceMarkdown(const ReportInput &in)
{
    // The budget section judges the last size in the list, not the largest, so the order of the
    // sizes matters: 1000, 10000, 100000 gives 100000. An empty list gives 0.
    const int top = in.sizes.isEmpty() ? 0 : in.sizes.last();
    QString md;
    md += QStringLiteral("# Performance\n\n");
    md += QStringLiteral("Made by `scripts/bench.sh` on %1.\n\n")
              .arg(QDateTime::currentDateTime().toString(Qt::ISODate));
    md += QStringLiteral("Machine: %1.\n\n").arg(machineDescription());
    md += QStringLiteral(
        "Every figure is wall-clock time per operation in milliseconds, measured with Google Benchmark in "
        "one run, on "
        "data files made by `qelvar_datagen` with N records in each of the four notebooks (seed 1). **ours** "
        "drives "
        "the program's own code offscreen; **engine** is the same work done through the sqlite3 API on an "
        "open "
        "SQLCipher connection to the same file; **peer** is the usual Qt way (QSqlTableModel with fetchMore "
        "until all "
        "rows are in, QSortFilterProxyModel for search and sort) on an unencrypted copy of the same file. "
        "Ratios are ours ÷ engine and ours ÷ peer.\n\n");

    if (!in.loadBefore.isEmpty())
        md += QStringLiteral(
                  "Load average (1, 5, 15 min) before the run: %1; after: %2. Other work on the machine "
                  "shows as wall-clock time above the processor time.\n\n")
                  .arg(in.loadBefore, in.loadAfter);
    md += QStringLiteral(
        "| Scenario | N | ours ms | engine ms | ours ÷ engine | peer ms | ours ÷ peer | ours CPU ms | "
        "engine CPU ms |\n");
    md += QStringLiteral("|---|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    // The two-argument arg() fills %1 and %2 in one pass and the number then fills %3, as in
    // "group/ours/1000". The pointer leads into in.results; null means that there is no result for
    // that side.
    auto find = [&](const QString &key, const QString &side, int n) -> const Measurement * {
        auto it = in.results.constFind(QStringLiteral("%1/%2/%3").arg(key, side).arg(n));
        return it == in.results.constEnd() ? nullptr : &*it;
    };
    auto cell = [](const Measurement *m) {
        if (!m)
            return QStringLiteral("–");
        if (!m->error.isEmpty())
            return QStringLiteral("error: ") + m->error;
        return ms(m->ms);
    };
    for (const ScenarioInfo &s : in.scenarios) {
        for (int n : in.sizes) {
            const Measurement *ours = find(s.key, QStringLiteral("ours"), n);
            const Measurement *raw = find(s.key, QStringLiteral("raw"), n);
            const Measurement *peer = s.peer ? find(s.key, QStringLiteral("peer"), n) : nullptr;
            const bool okOurs = ours && ours->error.isEmpty();
            // All nine values go in with one arg() call, so a percent sign in a title or an error
            // text is not taken for another place marker. A ratio needs both of its sides without
            // an error.
            md += QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 | %7 | %8 | %9 |\n")
                      .arg(s.title, count(n), cell(ours), cell(raw),
                           okOurs && raw && raw->error.isEmpty() ? ratio(ours->ms, raw->ms)
                                                                 : QStringLiteral("–"),
                           s.peer ? cell(peer) : QStringLiteral("–"),
                           okOurs && peer && peer->error.isEmpty() ? ratio(ours->ms, peer->ms)
                                                                   : QStringLiteral("–"),
                           okOurs ? ms(ours->cpuMs) : QStringLiteral("–"),
                           raw && raw->error.isEmpty() ? ms(raw->cpuMs) : QStringLiteral("–"));
        }
    }

    md += QStringLiteral("\n## Budget at %1 records per notebook\n\n").arg(count(top));
    md += QStringLiteral(
        "Every scenario: ours ≤ 1.3 × engine, and ≤ 1/5 of the peer where the peer runs; some have a "
        "time of their own.\n\n");
    md += QStringLiteral("| Scenario | ours ms | ≤ 1.3 × engine | ≤ 1/5 peer | own budget | met |\n");
    md += QStringLiteral("|---|---:|---|---|---|---|\n");
    for (const ScenarioInfo &s : in.scenarios) {
        const Measurement *ours = find(s.key, QStringLiteral("ours"), top);
        const Measurement *raw = find(s.key, QStringLiteral("raw"), top);
        const Measurement *peer = s.peer ? find(s.key, QStringLiteral("peer"), top) : nullptr;
        // Without a time of ours there is nothing to compare, so the row ends here and does not
        // claim a met budget.
        if (!ours || !ours->error.isEmpty()) {
            md += QStringLiteral("| %1 | %2 | | | | no figure |\n").arg(s.title, cell(ours));
            continue;
        }
        // Starts true, and each check that has its figures can only turn it false. A check without
        // figures shows a dash and does not count, so a row with three dashes still says yes.
        bool met = true;
        QString engineCheck = QStringLiteral("–");
        if (raw && raw->error.isEmpty()) {
            // With the engine at 10 ms the limit is 13: 12 ms shows yes (1.20), 14 ms shows a bold
            // no (1.40).
            const bool ok = ours->ms <= 1.3 * raw->ms;
            met = met && ok;
            engineCheck = QStringLiteral("%1 (%2)").arg(ok ? QStringLiteral("yes") : QStringLiteral("**no**"),
                                                        ratio(ours->ms, raw->ms));
        }
        QString peerCheck = QStringLiteral("–");
        if (peer && peer->error.isEmpty()) {
            // Equality passes: 20 ms against a peer's 100 ms gives 100 <= 100, shown as yes
            // (0.20).
            const bool ok = ours->ms * 5 <= peer->ms;
            met = met && ok;
            peerCheck = QStringLiteral("%1 (%2)").arg(ok ? QStringLiteral("yes") : QStringLiteral("**no**"),
                                                      ratio(ours->ms, peer->ms));
        }
        QString own = QStringLiteral("–");
        if (s.budgetMs > 0) {
            // Strict, unlike the two ratio checks: exactly 100 ms misses a budget of 100 ms.
            const bool ok = ours->ms < s.budgetMs;
            met = met && ok;
            own = QStringLiteral("< %1 ms%2: %3")
                      .arg(s.budgetMs)
                      .arg(s.budgetNote.isEmpty() ? QString() : QStringLiteral(" ") + s.budgetNote)
                      .arg(ok ? QStringLiteral("yes") : QStringLiteral("**no**"));
        }
        md += QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 |\n")
                  .arg(s.title, ms(ours->ms), engineCheck, peerCheck, own,
                       met ? QStringLiteral("yes") : QStringLiteral("**no**"));
    }

    md += QStringLiteral("\n## Memory after start-up\n\n");
    md += QStringLiteral(
              "Peak resident memory (VmHWM) of a fresh process that opens the data file in the main window, "
              "restores it and shows it (offscreen). Budget at %1: < 150 MB, growing far slower than "
              "the records.\n\n")
              .arg(count(top));
    md += QStringLiteral(
        "| N per notebook | data file MB | peak resident MB after start-up | resident MB after "
        "start-up | peak resident MB after a 综合 search of all contacts |\n|---:|---:|---:|---:|---:|\n");
    for (const MemoryFigure &m : in.memory) {
        // The file size is taken before the measuring process starts, so it is shown even when
        // that process fails. The empty cells keep the row at five columns.
        if (!m.error.isEmpty()) {
            md += QStringLiteral("| %1 | %2 | error: %3 | | |\n")
                      .arg(count(m.n))
                      .arg(m.fileMb, 0, 'f', 1)
                      .arg(m.error);
            continue;
        }
        md += QStringLiteral("| %1 | %2 | %3 | %4 | %5 |\n")
                  .arg(count(m.n))
                  .arg(m.fileMb, 0, 'f', 1)
                  .arg(m.peakMb, 0, 'f', 1)
                  .arg(m.residentMb, 0, 'f', 1)
                  .arg(m.searchedPeakMb, 0, 'f', 1);
    }
    if (!in.peerEngine.isEmpty())
        md += QStringLiteral("\nThe peer's QSQLITE driver ran on SQLite %1.\n").arg(in.peerEngine);
    if (!in.notes.isEmpty())
        md += QStringLiteral("\n") + in.notes;
    return md;
}
