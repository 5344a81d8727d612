#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QStringList>

namespace zolb::store {

// Extracts whose document is not yet whole on disk. The mark is set in the same transaction that
// stores the extract and cleared once its PDF is in place, so an extract stored by a program that
// stopped before its PDF was placed is found and its document made again from the stored row.
bool ensurePendingDocumentsTable(const QSqlDatabase &db, QSqlError *error = nullptr);
bool markDocumentPending(const QSqlDatabase &db, const QString &nzolb, QSqlError *error);
bool clearDocumentPending(const QSqlDatabase &db, const QString &nzolb);
// Clears the marks of numbers, inside the caller's transaction when one is open.
bool clearDocumentsPending(const QSqlDatabase &db, const QStringList &numbers, QSqlError *error);
QStringList pendingDocuments(const QSqlDatabase &db);

} // namespace zolb::store
