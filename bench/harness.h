#pragma once

#include "app/prompter.h"

#include <QString>

#include <functional>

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
class SilentPrompter final : public Prompter
{
public:
    explicit SilentPrompter(bool answer = false) : m_answer(answer) {}
    void message(QWidget *, const QString &, MessageIcon, const QString &) override { ++messages; }
    bool question(QWidget *, const QString &, MessageIcon, const QString &) override { return m_answer; }
    std::optional<QString> input(QWidget *, const QString &, const QString &) override { return std::nullopt; }
    int messages = 0; // shown so far

private:
    bool m_answer;
};

// Median wall time of runs calls, in milliseconds.
double medianMs(int runs, const std::function<void()> &work);
// Prints "name: value unit (target ...)" and whether the target is met.
void report(const QString &name, double value, const QString &unit, double target);
// Peak resident memory of this process so far, in MiB.
double peakMemoryMiB();

} // namespace zolb::bench
