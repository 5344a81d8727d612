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

// Every table a store keeps: the six above, then the record of acts, the publication queue and
// the marks of documents still to be made, each made by its own part of the store. With the
// column that orders its rows: the row identity of the six, the entry number of the record, the
// extract number of the others. A copy of the store copies each of them.
struct StoredTable {
    QString name;
    QString orderKey;
    bool original = false; // one of the six, with a row identity of its own on a server too
    bool textKey = false;  // ordered by text, byte by byte on either engine
};
QList<StoredTable> storedTables();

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

// Adds the columns of the vehicle's papers that a store made before them lacks, all or nothing; either
// back end. Rows keep every value; the new dates are empty (not recorded).
bool ensureVehiclePaperColumns(QSqlDatabase &db, QString *error);

// A server database: ready, created now (it held none of the tables), or holding other tables.
enum class ServerSchema { Ready, Created, NotOurs, Failed };
ServerSchema prepareServerSchema(QSqlDatabase &db, QString *error);

} // namespace zolb::store
