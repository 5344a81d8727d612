/*
 * Stores the publication queue in publicacion_pendiente, one row per number with its attempt
 * count, last error text and queue time as ISO text. ensurePublicationQueueTable must have created
 * the table first. queuePublication adds a row, recordPublicationFailure counts a failed attempt,
 * removePublication drops the row, and the two readers list or count what is left. Only table
 * creation passes an error out; the other calls report just true or false.
 */
#include "store/publicationqueue.h"

#include <QSqlQuery>
#include <QVariant>

namespace zolb::store {

bool ensurePublicationQueueTable(const QSqlDatabase &db, QSqlError *error)
{
    QSqlQuery query(db);
    if (query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS publicacion_pendiente (nzolb TEXT PRIMARY KEY, "
                                  "intentos INTEGER NOT NULL DEFAULT 0, ultimo_error TEXT, encolado TEXT)")))
        return true;
    if (error)
        *error = query.lastError();
    return false;
}

bool queuePublication(const QSqlDatabase &db, const QString &nzolb)
{
    QSqlQuery query(db);
    // A new row starts at 0 attempts and an empty error; for a number already queued NOT EXISTS
    // skips the insert, so its original queue time also stays.
    query.prepare(QStringLiteral("INSERT INTO publicacion_pendiente (nzolb, intentos, ultimo_error, encolado) "
                                 "SELECT ?, 0, '', ? WHERE NOT EXISTS "
                                 "(SELECT 1 FROM publicacion_pendiente WHERE nzolb = ?)"));
    query.addBindValue(nzolb);
    query.addBindValue(QDateTime::currentDateTime().toString(Qt::ISODate));
    query.addBindValue(nzolb);
    return query.exec();
}

bool recordPublicationFailure(const QSqlDatabase &db, const QString &nzolb, const QString &error)
{
    QSqlQuery query(db);
    // A number not in the queue matches no row and the call still returns true.
    query.prepare(QStringLiteral("UPDATE publicacion_pendiente SET intentos = intentos + 1, ultimo_error = ? "
                                 "WHERE nzolb = ?"));
    query.addBindValue(error);
    query.addBindValue(nzolb);
    return query.exec();
}

bool removePublication(const QSqlDatabase &db, const QString &nzolb)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("DELETE FROM publicacion_pendiente WHERE nzolb = ?"));
    query.addBindValue(nzolb);
    // Removing a number that is not queued also succeeds.
    return query.exec();
}

QList<QueuedPublication> queuedPublications(const QSqlDatabase &db)
{
    QList<QueuedPublication> queued;
    QSqlQuery query(db);
    // A failed query returns an empty list, indistinguishable from an empty queue.
    if (!query.exec(QStringLiteral("SELECT nzolb, intentos, ultimo_error, encolado FROM publicacion_pendiente "
                                   "ORDER BY nzolb")))
        return queued;
    while (query.next()) {
        queued.append({ query.value(0).toString(), query.value(1).toInt(), query.value(2).toString(),
                        QDateTime::fromString(query.value(3).toString(), Qt::ISODate) });
    }
    return queued;
}

int queuedPublicationCount(const QSqlDatabase &db)
{
    QSqlQuery query(db);
    // 0 both when the query fails and when the queue is empty.
    if (query.exec(QStringLiteral("SELECT COUNT(*) FROM publicacion_pendiente")) && query.next())
        return query.value(0).toInt();
    return 0;
}

} // namespace zolb::store
