#include "bench/harness.h"

#include "bench/serverbench.h"

#include "ui/screenlook.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

Timing timeMs(int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    return spreadOf(std::move(times));
}

Timing spreadOf(std::vector<double> samples)
{
    if (samples.empty())
        fail(QStringLiteral("no sample was taken"));
    std::sort(samples.begin(), samples.end());
    return Timing { samples.front(), samples[samples.size() / 2], samples.back() };
}

void report(const QString &name, const Timing &timing, const QString &unit, double target)
{
    std::printf("%-60s min %9.3f  median %9.3f  max %9.3f %-3s (target < %g %s) %s\n", qPrintable(name), timing.min,
                timing.median, timing.max, qPrintable(unit), target, qPrintable(unit),
                timing.median < target ? "ok" : "MISSED");
    std::fflush(stdout);
}

void report(const QString &name, double value, const QString &unit, double target)
{
    std::printf("%-60s %10.3f %-3s (target < %g %s) %s\n", qPrintable(name), value, qPrintable(unit), target,
                qPrintable(unit), value < target ? "ok" : "MISSED");
    std::fflush(stdout);
}

void fail(const QString &what)
{
    std::fflush(stdout);
    std::fprintf(stderr, "BENCHMARK FAILED: %s\n", qPrintable(what));
    std::exit(1);
}

void expect(bool ok, const QString &what)
{
    if (!ok)
        fail(what);
}

PaintWatch::PaintWatch(QWidget *widget)
    : m_widget(widget)
{
    widget->installEventFilter(this);
}

PaintWatch::~PaintWatch()
{
    if (m_widget)
        m_widget->removeEventFilter(this);
}

bool PaintWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_widget && event->type() == QEvent::Paint)
        ++m_paints;
    return false;
}

void PaintWatch::settle()
{
    QCoreApplication::processEvents();
    if (m_paints == 0 && m_widget)
        m_widget->repaint();
    expect(m_paints > 0, QStringLiteral("the screen was painted"));
}

namespace {

double peakMemoryFrom(const QString &statusFile)
{
    QFile status(statusFile);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QString text = QString::fromLatin1(status.readAll());
    const auto match = QRegularExpression(QStringLiteral("VmHWM:\\s+(\\d+) kB")).match(text);
    return match.hasMatch() ? match.captured(1).toDouble() / 1024.0 : 0;
}
} // namespace

double peakMemoryMiB()
{
    return peakMemoryFrom(QStringLiteral("/proc/self/status"));
}

double peakMemoryMiB(qint64 pid)
{
    return peakMemoryFrom(QStringLiteral("/proc/%1/status").arg(pid));
}

} // namespace zolb::bench

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    zolb::ui::applyScreenStyle(); // as the program starts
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
