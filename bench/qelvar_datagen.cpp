// Makes a data file full of made-up records, to try the program (or measure it) on a
// large file:  qelvar_datagen <data file> <N> [seed]
// N records go into each notebook; the same seed always gives the same file. The file is
// keyed with the data-file password of the settings file beside it (the default when
// there is none), so the program opens it as it stands.
#include "app/app_settings.h"
#include "data/data_error.h"
#include "datagen.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3 || args.size() > 4) {
        std::fprintf(stderr,
                     "usage: qelvar_datagen <data file> <N> [seed]\n"
                     "  writes N records per notebook into a new data file (an existing one is replaced)\n");
        return 2;
    }
    bool ok = false;
    const int n = args.at(2).toInt(&ok);
    if (!ok || n < 0) {
        std::fprintf(stderr, "qelvar_datagen: N must be a whole number, 0 or more\n");
        return 2;
    }
    std::uint64_t seed = 1;
    if (args.size() == 4) {
        seed = args.at(3).toULongLong(&ok);
        if (!ok) {
            std::fprintf(stderr, "qelvar_datagen: the seed must be a whole number\n");
            return 2;
        }
    }
    const QString path = QFileInfo(args.at(1)).absoluteFilePath();
    QElapsedTimer timer;
    timer.start();
    try {
        generateDataFile(path, AppSettings(path).dataFilePassword(), n, seed);
    } catch (const DataError &e) {
        std::fprintf(stderr, "qelvar_datagen: %s\n", qPrintable(e.message()));
        return 1;
    }
    std::printf("%s: %d records per notebook, seed %llu, %.1f MB, %.1f s\n", qPrintable(path), n,
                static_cast<unsigned long long>(seed), double(QFileInfo(path).size()) / (1024.0 * 1024.0),
                double(timer.elapsed()) / 1000.0);
    return 0;
}
