// Figures of the CardDAV sync of 通讯录 on loopback (docs/performance.md): a first sync of
// 10,000 contacts up and down, a sync with nothing changed, one with one changed contact,
// and the longest time the thread that runs it (the window's, in the program) went without
// turning its event loop while a sync ran. Against Radicale and Xandikos, each started on
// 127.0.0.1 with a temporary folder as the tests do.
//   qelvar_sync_bench [contacts] [radicale|xandikos|radicale-down|xandikos-down ...]
// The -down kinds fill the server's storage with the cards before it starts (a first
// upload of 10,000 cards takes either server many minutes: each new card costs it more
// the more it holds), measure the syncs down, and then the upload of 100 new contacts to
// the full address book: what one card up costs at that size.
#include "data/database.h"
#include "data/sync_store.h"
#include "support/dav_server.h"
#include "sync/carddav_sync.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <sys/resource.h>

namespace {

const QString kKey = QStringLiteral("qplxtvoekranbucy");

double cpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// The processor time the 1 ms ticker itself costs per millisecond, measured on an idle
// loop and taken off the client's share (a sync that waits 30 s for its server would
// otherwise count half a second of ticks).
double tickerCpuPerMs = 0;

struct Run {
    double ms = 0;
    double cpuMs = 0; // this process's processor time less the ticker's: the client's share
    double longestStallMs = 0;
    double rssBeforeMb = 0; // the process's resident memory before the sync, and its peak during it
    double rssPeakMb = 0;
    SyncOutcome outcome;
};

// VmRSS or VmHWM of /proc/self/status, in MB.
double memoryMb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field)) + 1).trimmed().split(' ').first().toDouble() / 1024;
    }
    return 0;
}

// Starts the peak (VmHWM) afresh from the current resident memory.
void resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

Run timedSync(Database &db)
{
    CardDavSync sync(&db);
    sync.setMassDeleteQuestion([](int, int) { return true; });
    Run run;
    QEventLoop loop;
    QElapsedTimer gap;
    QTimer ticks;
    ticks.setInterval(1);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        run.longestStallMs = std::max(run.longestStallMs, gap.nsecsElapsed() / 1e6);
        gap.restart();
    });
    QObject::connect(&sync, &CardDavSync::finished, [&](const SyncOutcome &o) {
        run.outcome = o;
        loop.quit();
    });
    resetPeakMemory();
    run.rssBeforeMb = memoryMb("VmRSS:");
    QElapsedTimer clock;
    const double cpu = cpuMs();
    clock.start();
    gap.start();
    ticks.start();
    sync.start();
    loop.exec();
    run.ms = clock.nsecsElapsed() / 1e6;
    run.cpuMs = std::max(0.0, cpuMs() - cpu - tickerCpuPerMs * run.ms);
    run.rssPeakMb = memoryMb("VmHWM:");
    return run;
}

void measureTicker()
{
    QEventLoop loop;
    QTimer ticks;
    ticks.setInterval(1);
    QObject::connect(&ticks, &QTimer::timeout, [] {});
    const double cpu = cpuMs();
    ticks.start();
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    loop.exec();
    tickerCpuPerMs = (cpuMs() - cpu) / 2000;
}

void openWithAccount(Database &db, const QString &file, const davtest::Server &server)
{
    db.open(file, kKey);
    sync_store::Account a;
    a.server = server.root();
    a.user = davtest::kUser;
    a.password = davtest::password;
    a.book = server.book();
    sync_store::saveAccount(db, a);
}

constexpr int kAdded = 100;

QByteArray cardOf(int i)
{
    return QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:c%1\r\nFN:联系人%1\r\nN:联系人%1;;;;\r\n"
                          "TEL;TYPE=CELL:139%2\r\nEMAIL:p%1@example.cn\r\n"
                          "ADR;TYPE=HOME:;;上海市徐汇区天平路%1号;;;;\r\nEND:VCARD\r\n")
        .arg(i)
        .arg(i, 8, 10, QLatin1Char('0'))
        .toUtf8();
}

// Puts n cards into the server's storage before it starts.
bool fill(davtest::Server &server, int n)
{
    QList<QPair<QString, QByteArray>> cards;
    for (int i = 0; i < n; ++i)
        cards.append({QStringLiteral("c%1.vcf").arg(i), cardOf(i)});
    return server.storeCards(cards);
}

void report(const char *server, const char *what, int n, const Run &r)
{
    std::printf("| %s | %s | %d | %.0f | %.0f | %.1f | %.0f → %.0f | %s |\n", server, what, n, r.ms, r.cpuMs,
                r.longestStallMs, r.rssBeforeMb, r.rssPeakMb,
                r.outcome.ok ? "ok" : qPrintable(r.outcome.error));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
    measureTicker();
    std::fprintf(stderr, "the ticker costs %.1f µs of processor time per millisecond\n",
                 tickerCpuPerMs * 1000);
    // The events of this thread only count when it turns its loop: the stall figure.
    std::printf("| server | sync | contacts | ms | client CPU ms | longest stall ms | memory MB | outcome |\n"
                "|---|---|---:|---:|---:|---:|---:|---|\n");
    std::fflush(stdout);
    QStringList kinds;
    for (int i = 2; i < argc; ++i)
        kinds << QString::fromLocal8Bit(argv[i]);
    if (kinds.isEmpty())
        kinds = {QStringLiteral("radicale"), QStringLiteral("xandikos")};
    for (const QString &name : std::as_const(kinds)) {
        const QByteArray kindBytes = name.toLatin1();
        const char *kind = kindBytes.constData();
        const bool downOnly = name.endsWith(QLatin1String("-down"));
        davtest::Server server(downOnly ? name.section(QLatin1Char('-'), 0, 0) : name);
        if (downOnly && !fill(server, n))
            return 1;
        if (!server.start())
            return 1;
        QTemporaryDir dir;
        if (downOnly) {
            // Radicale reads every card once to answer its first listing: not the sync's time.
            Database warm;
            openWithAccount(warm, dir.filePath(QStringLiteral("warm.dat")), server);
            timedSync(warm);
        }
        if (!downOnly) {
            {
                Database up;
                openWithAccount(up, dir.filePath(QStringLiteral("up.dat")), server);
                up.transaction([&] {
                    for (int i = 0; i < n; ++i)
                        sync_store::insertContact(
                            up, {{QStringLiteral("姓名"), QStringLiteral("联系人%1").arg(i)},
                                 {QStringLiteral("手机"),
                                  QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0'))},
                                 {QStringLiteral("电邮"), QStringLiteral("p%1@example.cn").arg(i)},
                                 {QStringLiteral("地址"), QStringLiteral("上海市徐汇区天平路%1号").arg(i)}});
                });
                report(kind, "first, up", n, timedSync(up));
                report(kind, "nothing changed", n, timedSync(up));
            }
        }
        Database down;
        openWithAccount(down, dir.filePath(QStringLiteral("down.dat")), server);
        report(kind, "first, down", n, timedSync(down));
        report(kind, "nothing changed", n, timedSync(down));
        down.exec(
            QStringLiteral("UPDATE 通讯录 SET 备注 = '改了' WHERE rowid = (SELECT min(rowid) FROM 通讯录)"));
        report(kind, "one changed here", n, timedSync(down));
        report(kind, "nothing changed", n, timedSync(down));
        if (downOnly) {
            down.transaction([&] {
                for (int i = 0; i < kAdded; ++i)
                    sync_store::insertContact(
                        down, {{QStringLiteral("姓名"), QStringLiteral("新联系人%1").arg(i)},
                               {QStringLiteral("手机"), QStringLiteral("13700000%1").arg(i)}});
            });
            report(kind, "100 added here", n, timedSync(down));
        }
    }
    return 0;
}
