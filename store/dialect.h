#pragma once

#include <QSqlDatabase>
#include <QString>

#include <chrono>
#include <optional>

class QSqlError;
class QSqlQuery;

namespace zolb::store {

// The engines the program stores into: a SQLite file, or a PostgreSQL server for several computers.
enum class Backend { Sqlite, Postgres };
Backend backendOf(const QSqlDatabase &db);

// SQL that folds a text for comparison: letter case ignored, also for Ñ and accented vowels,
// while accents still count. Built from functions every engine has (replace, upper), so any tool
// can run it and indexes can hold it; the same text serves both back ends.
QString foldSql(const QString &expression);
// The same folding in C++.
QString foldText(const QString &text);

// Conditions on a column with '?' placeholders. Text columns of the schema compare folded,
// others as they are. The prefix condition takes the prefix and prefixUpperBound(prefix).
QString equalsCondition(const QString &table, const QString &column);
QString startsWithCondition(const QString &table, const QString &column);

// Upper bound of a prefix range: every text beginning with the prefix sorts below it.
QString prefixUpperBound(const QString &prefix);

// How long a write waits for a database file that another computer is writing, retrying meanwhile,
// before it gives up. Tests shorten it.
std::chrono::milliseconds writeWaitLimit();
void setWriteWaitLimit(std::chrono::milliseconds limit);
// True when a statement on db gave up because another connection held the database file past that wait.
bool heldByAnother(const QSqlDatabase &db, const QSqlError &error);
// The operator's words for it: another computer holds the database, for how long it was waited for.
QString heldByAnotherText();

// Opens the transaction of a new extract and takes the counter for writing, so programs on
// other computers wait here instead of interleaving their numbers. A file that another computer is
// writing is waited for up to writeWaitLimit().
bool beginCounterWrite(QSqlDatabase &db, QSqlError *error);

// Reads the counter. On a server it waits for a save in progress on another computer, so the
// number a save starts from is rarely taken by the time it is stored.
QString counterReadStatement(const QSqlDatabase &db);

// What an INSERT needs after its VALUES to report the new row's identity, and reading it back.
QString insertedRowIdSuffix(Backend backend);
std::optional<qint64> insertedRowId(QSqlQuery &query, Backend backend);

// True when the connection to a server went away (a SQLite file never does).
bool connectionLost(QSqlDatabase &db);
// Connects again when the connection went away; true when it is usable.
bool restoreConnection(QSqlDatabase &db);

} // namespace zolb::store
