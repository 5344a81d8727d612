#pragma once

#include "store/database.h"

#include <QDate>
#include <QList>
#include <QString>

namespace zolb::query {

// "LIBRO DE EXTRACTOS": the extracts of a span of days, by the day each was stored (its elaboration date),
// optionally for one plate, one contracting party (name or NIT) or one driver (name or cédula).
struct BookFilter {
    QDate from;
    QDate to;
    QString placa;
    QString party;
    QString driver;
};

// One line of the book.
struct BookLine {
    QString nzolb;
    QDate elaborated;
    QString contratante;
    QString contrato; // the contract number inside the extract number
    QString placa;
    QStringList drivers; // names, in the extract's order
    QDate firstDay, lastDay;
    int modifications = 0; // counted in the record of acts
    int reprints = 0;

    bool operator==(const BookLine &) const = default;
};

struct DayTotal {
    QDate day;
    int extracts = 0;
    bool operator==(const DayTotal &) const = default;
};

struct Book {
    bool ok = false;
    QString error; // for the operator when the store could not be read or the dates make no span
    QList<BookLine> lines; // by day, then in the order the extracts were stored
    QList<DayTotal> days;  // the days that have extracts, in order
};

Book readBook(const store::Database &database, const BookFilter &filter);

// The statement behind the book and the values it binds ('?' placeholders), plain SQL any tool can run.
QString bookStatement(const BookFilter &filter);
QVariantList bookValues(const BookFilter &filter);

} // namespace zolb::query

// A month's book grows by tens of thousands of lines: moved whole when its list grows.
Q_DECLARE_TYPEINFO(zolb::query::BookLine, Q_RELOCATABLE_TYPE);
