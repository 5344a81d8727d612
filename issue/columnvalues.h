#pragma once

#include <QStringList>

namespace zolb::store {
class Database;
struct RecordSource;
}

namespace zolb::issue {

// One column of every record of a record source, in the record set's order, read in one statement
// (the name lists and the hidden plate list can hold a whole table).
QStringList columnValues(const store::Database &database, const store::RecordSource &source, const QString &field);

} // namespace zolb::issue
