/*
 * Keeps prepared PostgreSQL queries per connection in a QObject whose parent is the connection's
 * driver, so they are deleted along with the driver. keptOf finds that holder through findChild,
 * creating it only when asked. keptQuery prepares a statement once and caches it under its exact
 * text. ReadStatement runs the cached query on a server and its own one-off query otherwise.
 * forgetKeptStatements deletes the holder and every query in it.
 */
#include "store/keptstatements.h"

#include "store/dialect.h"

#include <QHash>
#include <QSqlDriver>
#include <QSqlError>

namespace zolb::store {

namespace {

// Kept as a child of the connection's driver, so it goes with the connection.
class KeptStatements : public QObject
{
public:
    explicit KeptStatements(QSqlDriver *driver) : QObject(driver) {}
    QHash<QString, QSqlQuery> queries;
};

KeptStatements *keptOf(const QSqlDatabase &db, bool make)
{
    QSqlDriver *driver = db.driver();
    if (!driver)
        return nullptr;
    // Only direct children are searched, so a KeptStatements attached deeper under the driver is
    // not picked; with make false nothing is created.
    auto *kept = driver->findChild<KeptStatements *>(QString(), Qt::FindDirectChildrenOnly);
    if (!kept && make)
        kept = new KeptStatements(driver);
    return kept;
}

} // namespace

QSqlQuery *keptQuery(const QSqlDatabase &db, const QString &statement, QSqlError *error)
{
    if (backendOf(db) != Backend::Postgres || !db.isOpen())
        return nullptr;
    KeptStatements *kept = keptOf(db, true);
    // The cache key is the statement's exact text, so two texts that differ only in spacing get
    // two prepared queries.
    auto found = kept->queries.find(statement);
    if (found == kept->queries.end()) {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        // A failed prepare is not cached, so the next call with the same text prepares again.
        if (!query.prepare(statement)) {
            *error = query.lastError();
            return nullptr;
        }
        found = kept->queries.insert(statement, query);
    }
    return &*found;
}

ReadStatement::ReadStatement(const QSqlDatabase &db, const QString &statement)
{
    m_kept = keptQuery(db, statement, &m_prepareError);
    if (m_kept) {
        m_prepared = true;
    } else if (!m_prepareError.isValid()) {
        m_own = QSqlQuery(db);
        m_own.setForwardOnly(true);
        m_prepared = m_own.prepare(statement);
        if (!m_prepared)
            m_prepareError = m_own.lastError();
    }
}

ReadStatement::~ReadStatement()
{
    // finish() lets the result set go, while the kept query stays prepared for the next run.
    query().finish();
}

bool ReadStatement::exec(const QVariantList &values, QSqlError *error)
{
    if (!m_prepared) {
        *error = m_prepareError;
        return false;
    }
    QSqlQuery &q = query();
    // Values are bound by position on every run, replacing those left from the previous run of a
    // kept query.
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    if (q.exec())
        return true;
    *error = q.lastError();
    return false;
}

void forgetKeptStatements(const QSqlDatabase &db)
{
    if (KeptStatements *kept = keptOf(db, false))
        delete kept;
}

} // namespace zolb::store
