#pragma once

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

namespace zolb::store {

// One document waiting to reach the verification site.
struct QueuedPublication {
    QString nzolb;
    int attempts = 0;
    QString lastError;   // empty until an attempt failed
    QDateTime queuedAt;
};

// The documents not yet published, kept in the database so a failed upload survives a restart.
// A document is queued before its upload starts and leaves the queue only once it is on the site.
bool ensurePublicationQueueTable(const QSqlDatabase &db, QSqlError *error = nullptr);
// Queues a number (again): a queued one keeps its attempts and error.
bool queuePublication(const QSqlDatabase &db, const QString &nzolb);
bool recordPublicationFailure(const QSqlDatabase &db, const QString &nzolb, const QString &error);
bool removePublication(const QSqlDatabase &db, const QString &nzolb);
QList<QueuedPublication> queuedPublications(const QSqlDatabase &db);
int queuedPublicationCount(const QSqlDatabase &db);

} // namespace zolb::store
