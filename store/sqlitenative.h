#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QVariantList>

#include <functional>
#include <optional>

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

// Prepares, binds and steps the statement on the file's own handle, handing each row to take while it
// is current. Nothing when the Qt driver must run it (not SQLite's connection, or a value bindNative
// leaves to the driver); false with error set when SQLite refuses the statement or a step.
std::optional<bool> stepNative(const QSqlDatabase &db, const QString &statement, const QVariantList &values,
                               const std::function<void(sqlite3_stmt *)> &take, QSqlError *error);

} // namespace zolb::store
