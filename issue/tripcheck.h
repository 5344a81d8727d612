#pragma once

#include "base/installationsettings.h"
#include "reference/papers.h"

#include <QDate>
#include <QList>
#include <QString>

namespace zolb::issue {

// The papers a trip is issued with: the chosen vehicle's and each listed driver's licence.
struct TripDriver {
    QString cedula, nombre, fecha_v;
};
struct TripPapers {
    QString placa;
    QList<reference::PaperDate> vehicle;
    QList<TripDriver> drivers;
};

// A paper that does not cover the trip: lapsed on the contract's first day (its expiry date that day or
// before: a paper is not valid on its expiry date), or lapsing on a later day up to the last one.
struct TripLapse {
    enum class When { BeforeTrip, OnFirstDay, DuringTrip };
    reference::Holder holder = reference::Holder::Vehicle;
    QString key;  // plate or cédula
    QString name; // the driver's name; empty for the vehicle
    reference::Paper paper = reference::Paper::OperationCard;
    QDate date;
    When when = When::BeforeTrip;

    bool operator==(const TripLapse &) const = default;
};

struct TripCheck {
    QList<TripLapse> lapses;
    bool blocks = false; // [vencimientos] al_expedir=bloquear and something lapses

    bool clean() const { return lapses.isEmpty(); }
    // The one message of the issue: every paper with its date, then the question (advertir, answered
    // with Yes or No) or the refusal (bloquear). Empty when clean.
    QString message() const;
    // What the record of acts notes when the operator confirmed the warning.
    QString actNote() const;
};

// The papers checked against the contract's dates, vehicle first, in the order given. An unrecorded or
// unreadable date is never a reason to warn or refuse. A trip without a valid first day checks nothing
// (the form's own check refuses it); without a valid last day it is taken as one day.
TripCheck checkTrip(const TripPapers &papers, const QDate &firstDay, const QDate &lastDay, base::LapseOnIssue setting);

} // namespace zolb::issue
