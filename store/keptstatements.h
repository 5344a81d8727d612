#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

namespace zolb::store {

// The statements the program runs again and again on a server (searches, lookups, lists), prepared
// once per connection and kept with it: each run is then one round trip to the server, where a
// statement prepared for one run costs three (prepare, execute, deallocate). The query comes forward-
// only, with no values bound; nullptr on the SQLite file, which prepares in the process at no cost.
// The query stays valid until the connection is closed or forgetKeptStatements() is called.
QSqlQuery *keptQuery(const QSqlDatabase &db, const QString &statement, QSqlError *error);

// A read statement as the store runs it: the kept one on a server, one prepared for this run on the file.
// Each run binds all its values anew; the result is let go when the statement goes.
class ReadStatement
{
public:
    ReadStatement(const QSqlDatabase &db, const QString &statement);
    ~ReadStatement();
    ReadStatement(const ReadStatement &) = delete;
    ReadStatement &operator=(const ReadStatement &) = delete;

    // False with the store's error.
    bool exec(const QVariantList &values, QSqlError *error);
    QSqlQuery &query() { return m_kept ? *m_kept : m_own; }

private:
    QSqlQuery *m_kept = nullptr;
    QSqlQuery m_own;
    QSqlError m_prepareError;
    bool m_prepared = false;
};

// Drops what was kept for the connection: before it is closed and opened again, since the server
// forgets a connection's statements with it.
void forgetKeptStatements(const QSqlDatabase &db);

} // namespace zolb::store
