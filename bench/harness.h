#pragma once

#include "ui/prompter.h"

#include <QObject>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

namespace zolb::bench {

// A benchmark section: prints its own figures through report().
struct Section {
    const char *name;
    std::function<void()> run;
};

// Registers a section at start-up; sections run in name order.
struct Register {
    Register(const char *name, std::function<void()> run);
};
std::map<QString, std::function<void()>> &sections();
// The section being run, as the summary names it.
QString &currentSection();

// A mode the benchmark runs in as a child process of its own (a computer saving, a fresh program's
// first save): "zolb-bench <option> <arguments...>" runs it and ends with its status.
struct ChildMode {
    ChildMode(const char *option, std::function<int(const QStringList &arguments)> run);
};

std::map<QString, std::function<int(const QStringList &)>> &childModes();
QMap<QString, QString> &options();
// A whole-number option of the run, given as --name=value beside the sections; byDefault without it.
int intOption(const QString &name, int byDefault);

// Confirms every message and gives one answer to every question, without a window: for the sections
// whose figures hold no message box. A save's figure uses ShownPrompter.
class SilentPrompter final : public ui::Prompter
{
public:
    explicit SilentPrompter(bool answer = false) : m_answer(answer) {}
    void message(QWidget *, const QString &, ui::MessageIcon, const QString &) override { ++messages; }
    bool question(QWidget *, const QString &, ui::MessageIcon, const QString &) override { return m_answer; }
    std::optional<QString> input(QWidget *, const QString &, const QString &) override { return std::nullopt; }
    int messages = 0; // shown so far

private:
    bool m_answer;
};

// Shows every message box as the program does (the real box, run modally) and answers it as soon as
// it has been shown and painted once: a figure taken with it pays for the boxes, never for the
// operator's reading. A box that is not painted within ten seconds ends the benchmark.
class ShownPrompter final : public QObject, public ui::Prompter
{
public:
    explicit ShownPrompter(bool answer = true);
    ~ShownPrompter() override;
    void message(QWidget *parent, const QString &text, ui::MessageIcon icon, const QString &title) override;
    bool question(QWidget *parent, const QString &text, ui::MessageIcon icon, const QString &title) override;
    std::optional<QString> input(QWidget *, const QString &, const QString &) override { return std::nullopt; }
    int messages = 0; // shown so far
    QStringList texts; // of every box shown, in order

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ui::MessageBoxPrompter m_boxes;
    bool m_answer;
};

// The spread of a figure over several runs.
struct Timing {
    double min = 0;
    double median = 0;
    double max = 0;
};

// Wall time of runs calls, in milliseconds.
Timing timeMs(int runs, const std::function<void()> &work);
// The spread of figures gathered elsewhere (for example, from separate processes); samples is not empty.
Timing spreadOf(std::vector<double> samples);
// Prints "name: min / median / max unit (target < ...) PASS|FAIL"; the target is met by the median.
void report(const QString &name, const Timing &timing, const QString &unit, double target);
// Prints a single figure "name: value unit (target < ...) PASS|FAIL".
void report(const QString &name, double value, const QString &unit, double target);
// The same for figures where more is better (documents per second): met when at least the target.
void reportAtLeast(const QString &name, const Timing &timing, const QString &unit, double target);
void reportAtLeast(const QString &name, double value, const QString &unit, double target);
// Prints a figure that has no target of its own (a part of another, a comparison).
void note(const QString &name, const Timing &timing, const QString &unit);
void note(const QString &name, double value, const QString &unit);
// Every figure with a target reported so far, for the summary at the end of the run.
struct Judged {
    QString section;
    QString name;
    QString figure; // as printed
    bool met = false;
};
const std::vector<Judged> &judgedSoFar();

// The machine's load averages over 1, 5 and 15 minutes and its processors, as printed at each
// section's start: the figures that follow were taken on a machine that busy.
QString machineLoad();

// A result the benchmark relies on was wrong: prints why and ends the benchmark with status 1, so a
// figure is never printed for work that did not happen.
[[noreturn]] void fail(const QString &what);
// fail(what) unless ok.
void expect(bool ok, const QString &what);

// Lets the events an action queued run, the paint it asked for among them, and makes sure the widget
// was painted since the watch began: a paint is forced only when none came. The widget is painted
// once, as the user sees it, never twice for the figure's sake.
class PaintWatch final : public QObject
{
public:
    explicit PaintWatch(QWidget *widget);
    ~PaintWatch() override;
    void restart() { m_paints = 0; }
    void settle();
    int paints() const { return m_paints; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_widget;
    int m_paints = 0;
};

// A throwaway self-signed certificate with a 2048-bit RSA key, as a PKCS#12 file in folder; empty when
// the openssl tool is missing.
QString makeCertificate(const QString &folder, const QString &password);

// Peak resident memory of this process so far, in MiB.
double peakMemoryMiB();
// Peak resident memory of another running process, in MiB; 0 when it cannot be read.
double peakMemoryMiB(qint64 pid);

} // namespace zolb::bench
