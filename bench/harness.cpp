/*
 * Runs the benchmark: sections and child modes register themselves in static tables, main reads
 * "--name=value" options and section names, then runs the chosen sections in name order, or all of
 * them. Sections measure with timeMs or spreadOf, then print figures with note, or judge them
 * against a target with report and reportAtLeast, which record a pass or fail per current section
 * for the closing summary. Any broken expectation ends the process at once through fail.
 * ShownPrompter and PaintWatch watch paint events: the first answers each message box once it has
 * painted, the second checks that a screen painted.
 */
#include "bench/harness.h"

#include "bench/serverbench.h"

#include "ui/screenlook.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QAbstractButton>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

namespace zolb::bench {

// Set by main before each section runs, so every judged figure records which section made it.
QString &currentSection()
{
    static QString name;
    return name;
}

// Function-local statics are built on first use, so Register objects in other files can add to
// them during static initialisation whatever order those files start in.
std::map<QString, std::function<void()>> &sections()
{
    static std::map<QString, std::function<void()>> all;
    return all;
}

Register::Register(const char *name, std::function<void()> run)
{
    sections().emplace(QString::fromLatin1(name), std::move(run));
}

std::map<QString, std::function<int(const QStringList &)>> &childModes()
{
    static std::map<QString, std::function<int(const QStringList &)>> all;
    return all;
}

ChildMode::ChildMode(const char *option, std::function<int(const QStringList &)> run)
{
    childModes().emplace(QString::fromLatin1(option), std::move(run));
}

QMap<QString, QString> &options()
{
    static QMap<QString, QString> all;
    return all;
}

// An option that is absent gives byDefault; one given but not a whole number, or zero or negative,
// ends the run.
int intOption(const QString &name, int byDefault)
{
    if (!options().contains(name))
        return byDefault;
    bool ok = false;
    const int value = options().value(name).toInt(&ok);
    if (!ok || value <= 0)
        fail(QStringLiteral("--%1 takes a positive whole number").arg(name));
    return value;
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

// Median is the upper middle for an even count: samples 4, 1, 3, 2 sort to 1, 2, 3, 4 and give
// median 3, min 1, max 4.
Timing spreadOf(std::vector<double> samples)
{
    if (samples.empty())
        fail(QStringLiteral("no sample was taken"));
    std::sort(samples.begin(), samples.end());
    return Timing { samples.front(), samples[samples.size() / 2], samples.back() };
}

namespace {

std::vector<Judged> &judged()
{
    static std::vector<Judged> all;
    return all;
}

QString spreadText(const Timing &timing, const QString &unit)
{
    return QString::asprintf("min %9.3f  median %9.3f  max %9.3f %-3s", timing.min, timing.median, timing.max,
                             qPrintable(unit));
}

QString valueText(double value, const QString &unit)
{
    return QString::asprintf("%10.3f %-3s", value, qPrintable(unit));
}

// Prints the figure with PASS or FAIL and keeps the result, tagged with the current section, for
// main's closing summary.
void judge(const QString &name, const QString &figure, const QString &unit, const char *relation, double target,
           bool met)
{
    std::printf("%-60s %s (target %s %g %s) %s\n", qPrintable(name), qPrintable(figure), relation, target,
                qPrintable(unit), met ? "PASS" : "FAIL");
    std::fflush(stdout);
    judged().push_back({ currentSection(), name.trimmed(), figure.simplified(), met });
}

} // namespace

// Targets are upper bounds on the median of the runs, so a single slow run does not fail the
// figure.
void report(const QString &name, const Timing &timing, const QString &unit, double target)
{
    judge(name, spreadText(timing, unit), unit, "<=", target, timing.median <= target);
}

void report(const QString &name, double value, const QString &unit, double target)
{
    judge(name, valueText(value, unit), unit, "<=", target, value <= target);
}

// Targets here are lower bounds, met when the figure is at least the target.
void reportAtLeast(const QString &name, const Timing &timing, const QString &unit, double target)
{
    judge(name, spreadText(timing, unit), unit, ">=", target, timing.median >= target);
}

void reportAtLeast(const QString &name, double value, const QString &unit, double target)
{
    judge(name, valueText(value, unit), unit, ">=", target, value >= target);
}

// Printed only: notes have no target and never count in the summary.
void note(const QString &name, const Timing &timing, const QString &unit)
{
    std::printf("%-60s %s\n", qPrintable(name), qPrintable(spreadText(timing, unit)));
    std::fflush(stdout);
}

void note(const QString &name, double value, const QString &unit)
{
    std::printf("%-60s %s\n", qPrintable(name), qPrintable(valueText(value, unit)));
    std::fflush(stdout);
}

const std::vector<Judged> &judgedSoFar()
{
    return judged();
}

// Falls back to "unknown" when /proc/loadavg cannot be read or holds fewer than three fields.
QString machineLoad()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    const QStringList fields = file.open(QIODevice::ReadOnly)
        ? QString::fromLatin1(file.readAll()).split(QLatin1Char(' '), Qt::SkipEmptyParts)
        : QStringList();
    const QString averages = fields.size() >= 3 ? fields.mid(0, 3).join(QLatin1Char(' ')) : QStringLiteral("unknown");
    return QStringLiteral("load average %1 (1, 5, 15 min) on %2 processors").arg(averages).arg(QThread::idealThreadCount());
}

// Filters every object's events, so it sees the paint of any message box opened while it exists.
ShownPrompter::ShownPrompter(bool answer)
    : m_answer(answer)
{
    qApp->installEventFilter(this);
}

ShownPrompter::~ShownPrompter()
{
    qApp->removeEventFilter(this);
}

namespace {

// Ends the benchmark when the box under way was never painted: a figure without it would flatter.
class PaintDeadline
{
public:
    // Its timer lives only while the prompt is under way; leaving the caller's scope destroys it
    // and no failure can follow.
    explicit PaintDeadline(const QString &text)
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [text] {
            fail(QStringLiteral("the message box \"%1\" was not painted within ten seconds").arg(text));
        });
        m_timer.start(10000);
    }

private:
    QTimer m_timer;
};

} // namespace

// Only messages are counted; questions are recorded in texts but leave messages unchanged.
void ShownPrompter::message(QWidget *parent, const QString &text, ui::MessageIcon icon, const QString &title)
{
    ++messages;
    texts << text;
    PaintDeadline deadline(text);
    m_boxes.message(parent, text, icon, title);
}

bool ShownPrompter::question(QWidget *parent, const QString &text, ui::MessageIcon icon, const QString &title)
{
    texts << text;
    PaintDeadline deadline(text);
    return m_boxes.question(parent, text, icon, title);
}

// Never consumes the event: returning false lets the paint happen whether or not the box gets
// answered.
bool ShownPrompter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Paint)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    auto *box = widget ? qobject_cast<QMessageBox *>(widget->window()) : nullptr;
    // The property marks a box already handled, so its later paints do not queue a second click.
    if (!box || box->property("zolb-bench-answered").toBool())
        return false;
    box->setProperty("zolb-bench-answered", true);
    // Queued: the box paints first and its picture reaches the screen, then it is answered.
    QPointer<QMessageBox> shown(box);
    const bool answer = m_answer;
    // With the box as context the queued call is dropped if the box is destroyed; the QPointer
    // checks the same again inside it.
    QTimer::singleShot(0, box, [shown, answer] {
        if (!shown)
            return;
        // Yes or No per the answer given at construction; a box with neither is answered with Ok,
        // and one with no such button ends the run.
        QAbstractButton *button = shown->button(answer ? QMessageBox::Yes : QMessageBox::No);
        if (!button)
            button = shown->button(QMessageBox::Ok);
        expect(button, QStringLiteral("the message box has a button to answer it"));
        button->click();
    });
    return false;
}

// Flushes the figures already printed first, so they appear before the failure line; exits with 1.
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

// A screen that has not painted after the queued events is forced to paint once; if even that
// gives no paint event, the run fails.
void PaintWatch::settle()
{
    QCoreApplication::processEvents();
    if (m_paints == 0 && m_widget)
        m_widget->repaint();
    expect(m_paints > 0, QStringLiteral("the screen was painted"));
}

namespace {

// Reads the peak resident size in kB: "VmHWM: 204800 kB" gives 200 MiB; an unreadable file or a
// missing line gives 0.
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

// Each openssl step may take up to a minute; if openssl cannot be started, waitForFinished fails
// and an empty path comes back, as for any failed step.
QString makeCertificate(const QString &folder, const QString &password)
{
    const QString key = QDir(folder).filePath(QStringLiteral("firma.key"));
    const QString certificate = QDir(folder).filePath(QStringLiteral("firma.crt"));
    const QString p12 = QDir(folder).filePath(QStringLiteral("firma.p12"));
    auto openssl = [](const QStringList &arguments) {
        QProcess tool;
        tool.setStandardOutputFile(QProcess::nullDevice());
        tool.setStandardErrorFile(QProcess::nullDevice());
        tool.start(QStringLiteral("openssl"), arguments);
        return tool.waitForFinished(60000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    };
    // A self-signed RSA 2048 certificate valid 30 days, then bundled with its key into a PKCS#12
    // file locked with the password.
    const bool made = openssl({ "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", certificate,
                                "-days", "30", "-subj", "/CN=TRANSPORTES DE PRUEBA" })
        && openssl({ "pkcs12", "-export", "-inkey", key, "-in", certificate, "-out", p12, "-passout", "pass:" + password });
    return made ? p12 : QString();
}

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
    // The offscreen platform says so for every message box shown; the figures' lines stay readable.
    static const QtMessageHandler standard = qInstallMessageHandler(nullptr);
    // The standard handler is kept in a static because this captureless lambda, passed as a plain
    // function pointer, cannot capture it.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &message) {
        if (message != QLatin1String("This plugin does not support propagateSizeHints()"))
            standard(type, context, message);
    });
    // Offscreen unless the environment already names a platform, so the benchmark runs without a
    // display.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    zolb::ui::applyScreenStyle(); // as the program starts
    const QStringList arguments = application.arguments().mid(1);
    // The benchmark starts itself as a child with a child-mode option first; that mode alone runs
    // and its return becomes the exit code.
    if (!arguments.isEmpty()) {
        const auto child = zolb::bench::childModes().find(arguments.first());
        if (child != zolb::bench::childModes().end())
            return child->second(arguments.mid(1));
    }
    QStringList only;
    for (const QString &argument : arguments) {
        if (argument.startsWith(QLatin1String("--"))) {
            const qsizetype equals = argument.indexOf(QLatin1Char('='));
            if (equals < 0)
                zolb::bench::fail(QStringLiteral("an option is written --name=value: %1").arg(argument));
            // The name is what lies between "--" and "=": "--verify-runs=3" stores "verify-runs"
            // with "3".
            zolb::bench::options().insert(argument.mid(2, equals - 2), argument.mid(equals + 1));
        } else if (!zolb::bench::sections().count(argument)) {
            zolb::bench::fail(QStringLiteral("there is no section %1").arg(argument));
        } else {
            only << argument;
        }
    }
    std::printf("zolb-bench on %s\n", qPrintable(QSysInfo::prettyProductName()));
    // std::map walks sections in name order, so they always run alphabetically whatever order they
    // were named in.
    for (const auto &[name, run] : zolb::bench::sections()) {
        if (!only.isEmpty() && !only.contains(name))
            continue;
        zolb::bench::currentSection() = name;
        std::printf("== %s (%s)\n", qPrintable(name), qPrintable(zolb::bench::machineLoad()));
        std::fflush(stdout);
        run();
    }
    const std::vector<zolb::bench::Judged> &judged = zolb::bench::judgedSoFar();
    const auto met = std::count_if(judged.begin(), judged.end(), [](const auto &j) { return j.met; });
    std::printf("== targets: %lld of %zu met (%s at the end)\n", qlonglong(met), judged.size(),
                qPrintable(zolb::bench::machineLoad()));
    for (const zolb::bench::Judged &j : judged) {
        if (!j.met)
            std::printf("  FAIL [%s] %s: %s\n", qPrintable(j.section), qPrintable(j.name), qPrintable(j.figure));
    }
    // Missed targets leave the exit code at 0; only fail, through a broken expectation, exits with
    // 1.
    return 0;
}
