#pragma once

#include <benchmark/benchmark.h>

#include <QList>
#include <QMap>
#include <QString>

// The benchmark names are "<scenario>/<side>/<N>", side one of ours, raw, peer.
struct Measurement {
    double ms = 0;    // wall-clock time per iteration
    double cpuMs = 0; // processor time per iteration: of this process, or of the child it times
    long long iterations = 0;
    QString error;
};

struct ScenarioInfo {
    QString key;   // the first part of the benchmark name
    QString title; // a line of the table
    bool peer = false;
    // Absolute budget at 100,000 records per notebook in ms; 0 when only the ratios count.
    double budgetMs = 0;
    QString budgetNote;
};

struct MemoryFigure {
    int n = 0;
    double peakMb = 0;         // VmHWM after start-up
    double residentMb = 0;     // VmRSS after start-up
    double searchedPeakMb = 0; // VmHWM after a 综合 search of all contacts
    double fileMb = 0;
    QString error;
};

// Shows the runs on the console as usual and keeps every figure for the table.
class CollectingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &reports) override;
    const QMap<QString, Measurement> &results() const { return m_results; }

private:
    QMap<QString, Measurement> m_results;
};

struct ReportInput {
    QList<ScenarioInfo> scenarios;
    QList<int> sizes;
    QMap<QString, Measurement> results;
    QList<MemoryFigure> memory;
    QString peerEngine;            // the SQLite version the peer's driver ran on
    QString notes;                 // appended as it stands
    QString loadBefore, loadAfter; // /proc/loadavg around the run
};

// The load average of the last 1, 5 and 15 minutes.
QString loadAverage();

// The machine: cores, CPU model, memory, system.
QString machineDescription();

// docs/performance.md: every scenario × N with our time, the engine's, the peer's and the
// ratios, the budget checks, the memory after start-up and the machine.
QString performanceMarkdown(const ReportInput &input);
