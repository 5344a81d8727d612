#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

namespace zolb::store {

// Marks a database file as this program's own (PRAGMA application_id, "ZOLB").
inline constexpr int kApplicationId = 0x5A4F4C42;
// 1: text columns with the program's own collation; 2: plain columns, folded key indexes.
inline constexpr int kSchemaVersion = 2;

// The six tables, in the order they are created.
QStringList tableNames();

// Column names of one table, in declared order; empty for an unknown table.
QStringList columnNames(const QString &table);

// True for the columns holding text, which compare folded.
bool isTextColumn(const QString &table, const QString &column);

// Creates tables, indexes and the counter row "0000" in one transaction, on either back end.
bool createSchema(QSqlDatabase &db, QString *error);

// The schema version a SQLite file was made with, and its upgrade in place, all or nothing.
// Nothing when the file cannot be read now: a version read as 0 would rebuild a current file.
std::optional<int> fileSchemaVersion(QSqlDatabase &db);
bool upgradeSchema(QSqlDatabase &db, QString *error);

// A server database: ready, created now (it held none of the tables), or holding other tables.
enum class ServerSchema { Ready, Created, NotOurs, Failed };
ServerSchema prepareServerSchema(QSqlDatabase &db, QString *error);

} // namespace zolb::store
