#pragma once

#include <QSqlDatabase>
#include <QVariantList>

#include <sqlite3.h>

namespace zolb::store {

// The file's own statements, for the reads that hand many rows over: SQLite's handle under the Qt
// connection, or null when the connection is not SQLite's.
sqlite3 *sqliteHandle(const QSqlDatabase &db);

// Binds as the Qt driver does: a null (a null text too) as NULL, whole numbers as integers, text as UTF-8
// text (a UTF-16 value would be converted at every comparison). False for a value of another kind, which
// the Qt driver then binds.
bool bindNative(sqlite3_stmt *statement, const QVariantList &values);

struct StatementCloser {
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};

} // namespace zolb::store
