/*
 * Keeps a one-column table, documento_pendiente, that holds each marked extract number once, on
 * the caller's connection. ensurePendingDocumentsTable must have created it before the other
 * calls. markDocumentPending adds a number, the clear functions delete numbers, and
 * pendingDocuments lists what remains in ascending order.
 */
#include "store/pendingdocuments.h"

#include <QSqlQuery>

namespace zolb::store {

bool ensurePendingDocumentsTable(const QSqlDatabase &db, QSqlError *error)
{
    QSqlQuery query(db);
    if (query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS documento_pendiente (nzolb TEXT PRIMARY KEY)")))
        return true;
    if (error)
        *error = query.lastError();
    return false;
}

bool markDocumentPending(const QSqlDatabase &db, const QString &nzolb, QSqlError *error)
{
    QSqlQuery query(db);
    // NOT EXISTS turns marking a number already marked into a successful no-op instead of a
    // primary-key failure; the number is bound once per placeholder.
    query.prepare(QStringLiteral("INSERT INTO documento_pendiente (nzolb) SELECT ? "
                                 "WHERE NOT EXISTS (SELECT 1 FROM documento_pendiente WHERE nzolb = ?)"));
    query.addBindValue(nzolb);
    query.addBindValue(nzolb);
    if (query.exec())
        return true;
    if (error)
        *error = query.lastError();
    return false;
}

bool clearDocumentPending(const QSqlDatabase &db, const QString &nzolb)
{
    // The error is discarded; only the bool reaches the caller.
    return clearDocumentsPending(db, { nzolb }, nullptr);
}

bool clearDocumentsPending(const QSqlDatabase &db, const QStringList &numbers, QSqlError *error)
{
    // Stops at the first failed delete, leaving earlier numbers cleared unless the caller's
    // transaction is rolled back; an empty list returns true.
    for (const QString &nzolb : numbers) {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("DELETE FROM documento_pendiente WHERE nzolb = ?"));
        query.addBindValue(nzolb);
        if (!query.exec()) {
            if (error)
                *error = query.lastError();
            return false;
        }
    }
    return true;
}

QStringList pendingDocuments(const QSqlDatabase &db)
{
    QStringList numbers;
    QSqlQuery query(db);
    // A failed query gives an empty list, the same as no marks.
    if (query.exec(QStringLiteral("SELECT nzolb FROM documento_pendiente ORDER BY nzolb"))) {
        while (query.next())
            numbers.append(query.value(0).toString());
    }
    return numbers;
}

} // namespace zolb::store
