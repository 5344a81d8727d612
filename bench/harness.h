#pragma once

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

// Median wall time of runs calls, in milliseconds.
double medianMs(int runs, const std::function<void()> &work);
// Prints "name: value unit (target ...)" and whether the target is met.
void report(const QString &name, double value, const QString &unit, double target);
// Peak resident memory of this process so far, in MiB.
double peakMemoryMiB();

} // namespace zolb::bench
