#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace zolb::store {

// Marks a database file as this program's own (PRAGMA application_id, "ZOLB").
inline constexpr int kApplicationId = 0x5A4F4C42;
inline constexpr int kSchemaVersion = 1;

// The six tables, in the order they are created.
QStringList tableNames();

// Column names of one table, in declared order; empty for an unknown table.
QStringList columnNames(const QString &table);

// Creates tables, indexes and the counter row "0000" in one transaction.
bool createSchema(QSqlDatabase &db, QString *error);

} // namespace zolb::store
