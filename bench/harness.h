#pragma once

#include "ui/prompter.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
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

// Confirms every message and gives one answer to every question, without a window.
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
// Prints "name: min / median / max unit (target ...)"; the target is met by the median.
void report(const QString &name, const Timing &timing, const QString &unit, double target);
// Prints a single figure "name: value unit (target ...)" and whether the target is met.
void report(const QString &name, double value, const QString &unit, double target);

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

// Peak resident memory of this process so far, in MiB.
double peakMemoryMiB();
// Peak resident memory of another running process, in MiB; 0 when it cannot be read.
double peakMemoryMiB(qint64 pid);

} // namespace zolb::bench
