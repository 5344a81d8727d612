#pragma once

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <functional>

namespace zolb::store {

// One table after a copy: its rows and checksum on both sides.
struct TableCheck {
    QString table;
    qint64 sourceRows = 0, targetRows = 0;
    QByteArray sourceSum, targetSum;
    bool matches() const { return sourceRows == targetRows && sourceSum == targetSum; }
};

struct MigrationResult {
    bool ok = false;
    QString message; // for the operator, in Spanish
    QList<TableCheck> checks;
};

// Rows copied so far of one table, out of its total.
using MigrationProgress = std::function<void(const QString &table, qint64 done, qint64 total)>;

// A digest of a table's rows in their natural order: row identity and every column, nulls told
// apart from empty text. The same rows give the same digest on either back end.
QByteArray tableChecksum(QSqlDatabase &db, const QString &table, qint64 *rows, QString *error);

// Copies the six tables of a program file into a server database that holds no data yet, keeping
// each row's identity. Counts and checksums of every table are compared before the copy is
// committed: it is stored whole or not at all.
MigrationResult migrateToServer(QSqlDatabase &source, QSqlDatabase &target, const MigrationProgress &progress = {});

} // namespace zolb::store
