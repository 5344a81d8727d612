#include "bench/harness.h"
#include "bench/serverbench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace zolb::bench {

namespace {
std::map<QString, std::function<void()>> &sections()
{
    static std::map<QString, std::function<void()>> all;
    return all;
}
} // namespace

Register::Register(const char *name, std::function<void()> run)
{
    sections().emplace(QString::fromLatin1(name), std::move(run));
}

double medianMs(int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void report(const QString &name, double value, const QString &unit, double target)
{
    std::printf("%-60s %10.3f %-3s (target < %g %s) %s\n", qPrintable(name), value, qPrintable(unit), target,
                qPrintable(unit), value < target ? "ok" : "MISSED");
    std::fflush(stdout);
}

double peakMemoryMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QString text = QString::fromLatin1(status.readAll());
    const auto match = QRegularExpression(QStringLiteral("VmHWM:\\s+(\\d+) kB")).match(text);
    return match.hasMatch() ? match.captured(1).toDouble() / 1024.0 : 0;
}

} // namespace zolb::bench

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--guardar") == 0)
        return zolb::bench::saveAsOneComputer(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
    const QStringList only = application.arguments().mid(1);
    for (const auto &[name, run] : zolb::bench::sections()) {
        if (!only.isEmpty() && !only.contains(name))
            continue;
        std::printf("== %s\n", qPrintable(name));
        run();
    }
    return 0;
}
