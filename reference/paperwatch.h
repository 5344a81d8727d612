#pragma once

#include "reference/papers.h"
#include "store/database.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace zolb::reference {

// One paper of the watch: lapsed, or lapsing within the days looked ahead.
struct LapsingPaper {
    Holder holder = Holder::Vehicle;
    QString key;  // the plate or the cédula
    QString name; // the vehicle's make and class, or the driver's name
    Paper paper = Paper::OperationCard;
    QDate date;
    int daysLeft = 0; // from today to the date: negative when lapsed

    bool operator==(const LapsingPaper &) const = default;
};

// A paper is no longer valid on its expiry date: one that expires today has lapsed, as the issue screen
// has always said of the operation card and the licence.
bool hasLapsed(int daysLeft);

// How the list colours a line.
enum class Urgency { Lapsed, ThisWeek, Later };
Urgency urgencyOf(int daysLeft);

// Soonest first; on one date vehicles before drivers, then by plate or cédula and the paper's order.
void sortSoonestFirst(QList<LapsingPaper> &papers);

// What the operator narrows the list to: every paper, the vehicles' or the drivers', or one kind of paper.
struct WatchFilter {
    std::optional<Holder> holder;
    std::optional<Paper> paper;
    int days = 30; // lapsed, or lapsing within this many days
};
bool matches(const LapsingPaper &paper, const WatchFilter &filter);

struct WatchResult {
    bool ok = false;
    QString error; // for the operator when the store could not be read
    QList<LapsingPaper> papers;
};

// Every vehicle paper and driver's licence of the store that has lapsed or lapses within days of today,
// soonest first. Unrecorded dates (empty) and texts that are no date are left out.
WatchResult readLapsingPapers(const store::Database &database, const QDate &today, int days);

} // namespace zolb::reference
