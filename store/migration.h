#pragma once

#include "store/actlog.h"
#include "store/schema.h"

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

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
    // The record of acts as the server holds it after the copy: its entries and where its chain
    // breaks, which is where the file's broke (a record broken before the move is copied as
    // evidence, not mended).
    qint64 acts = 0;
    std::optional<ChainBreak> chainBreak;
    // The documents moved into the server's database with their rows; those left behind because they
    // are not the document their last act recorded ("<number>: <why>"); the extracts whose file has no
    // document; the documents moved that no act names (made before the record was kept).
    int documentsMoved = 0;
    QStringList documentsRefused;
    int documentsMissing = 0;
    int documentsWithoutAct = 0;
};

// Where the program folder keeps extract nzolb's document (pdf/<number>.pdf).
using DocumentFile = std::function<QString(const QString &nzolb)>;

// Rows copied so far of one table, out of its total.
using MigrationProgress = std::function<void(const QString &table, qint64 done, qint64 total)>;

// A digest of a table's rows in their order (storedTables()): the given columns, the row identity
// among them, nulls told apart from empty text. The same rows give the same digest on either back end.
QByteArray tableChecksum(QSqlDatabase &db, const StoredTable &table, const QStringList &columns, qint64 *rows,
                         QString *error);

// Copies every table of a program file (storedTables(): the six, the record of acts, the
// publication queue, the pending marks) into a server database that holds no data yet, keeping
// each row's identity and every entry of the record as it is, so its chain holds on the server.
// Counts and checksums of every table, and the chain of the record, are compared before the copy
// is committed: it is stored whole or not at all. Afterwards the server's head file (setHeadFile)
// names its newest act. With documentFile, each stored extract's document moves into the server's
// table documento in the same transaction, provided it is, byte for byte, the one its last act recorded
// (its SHA-256); one that is not is refused and left out, and named in the result.
MigrationResult migrateToServer(QSqlDatabase &source, QSqlDatabase &target, const MigrationProgress &progress = {},
                                const DocumentFile &documentFile = {});

} // namespace zolb::store
