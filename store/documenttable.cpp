/*
 * Keeps each extract's PDF bytes and their SHA-256 in table documento on a PostgreSQL server, and
 * lets one program at a time remake a given document. ensureDocumentTable creates the table under
 * a transaction-scoped advisory lock. putDocument inserts or replaces a document inside the
 * caller's transaction, and readStoredDocument and forEachStoredDocument read documents back by
 * number. DocumentClaim takes a session-level advisory lock in its constructor and releases it in
 * its destructor; on SQLite it counts as held without asking the database.
 */
#include "store/documenttable.h"

#include "store/dialect.h"
#include "store/schema.h"

#include <QCryptographicHash>
#include <QSqlQuery>
#include <QVariant>

namespace zolb::store {

namespace {

// Copies the query's last error into *error when the caller passed one, and always returns false,
// so a failing path can return its result directly.
bool failWith(const QSqlQuery &query, QSqlError *error)
{
    if (error)
        *error = query.lastError();
    return false;
}

// The lock's key: the program's own number and the extract number's hash. Two numbers that share a
// hash share the lock, which only makes one of them wait for the next start.
const QString kClaimKey = QStringLiteral("%1, hashtext(?)").arg(kApplicationId);

} // namespace

bool keepsDocuments(const QSqlDatabase &db)
{
    return backendOf(db) == Backend::Postgres;
}

bool ensureDocumentTable(const QSqlDatabase &db, QSqlError *error)
{
    if (!keepsDocuments(db))
        return true;
    QSqlQuery query(db);
    // to_regclass yields null for a name with no table, so the result is true only when documento
    // exists; this first look avoids taking the lock when the table is already there.
    if (!query.exec(QStringLiteral("SELECT to_regclass('documento') IS NOT NULL")) || !query.next())
        return failWith(query, error);
    if (query.value(0).toBool())
        return true;
    // Two computers starting at once on a store made before the table: the second waits and finds it.
    if (!query.exec(QStringLiteral("BEGIN"))
        || !query.exec(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(kApplicationId))
        || !query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS documento (nzolb text COLLATE \"C\" PRIMARY KEY, "
                                      "sha256 text NOT NULL, datos bytea NOT NULL, "
                                      "guardado timestamptz NOT NULL DEFAULT now())"))
        || !query.exec(QStringLiteral("COMMIT"))) {
        // The error is taken from the failed statement before ROLLBACK runs on a separate query,
        // so the caller sees what broke the sequence and not the rollback's outcome.
        failWith(query, error);
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    return true;
}

QString sha256Of(const QByteArray &bytes)
{
    // toHex gives lowercase digits, so the result is 64 lowercase hex characters, the same form as
    // the server's encode(..., 'hex').
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

bool putDocument(const QSqlDatabase &db, const QString &nzolb, const QByteArray &bytes, QSqlError *error)
{
    QSqlQuery query(db);
    // ON CONFLICT turns a second put for the same number into a replacement of hash, bytes and
    // timestamp, instead of a primary-key failure.
    query.prepare(QStringLiteral("INSERT INTO documento (nzolb, sha256, datos) VALUES (?, ?, ?) ON CONFLICT (nzolb) "
                                 "DO UPDATE SET sha256 = excluded.sha256, datos = excluded.datos, guardado = now()"));
    query.addBindValue(nzolb);
    query.addBindValue(sha256Of(bytes));
    query.addBindValue(bytes);
    // True when exec succeeds; failWith runs only after a failed exec and makes the result false.
    return query.exec() || failWith(query, error);
}

StoredDocument readStoredDocument(const QSqlDatabase &db, const QString &nzolb, bool withBytes)
{
    StoredDocument document;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // Without withBytes only sha256 is selected, so a hash check does not pull the document's
    // bytes from the server. value(1) is read only when datos was selected.
    query.prepare(QStringLiteral("SELECT sha256%1 FROM documento WHERE nzolb = ?")
                      .arg(withBytes ? QStringLiteral(", datos") : QString()));
    query.addBindValue(nzolb);
    // The status stays at its default, Failed, and the error says why.
    if (!query.exec()) {
        document.error = query.lastError();
        return document;
    }
    if (!query.next()) {
        document.status = StoredDocument::Status::Missing;
        return document;
    }
    document.status = StoredDocument::Status::Found;
    document.sha256 = query.value(0).toString();
    if (withBytes)
        document.bytes = query.value(1).toByteArray();
    return document;
}

bool forEachStoredDocument(const QSqlDatabase &db,
                           const std::function<bool(const QString &nzolb, const QString &sha256)> &visit,
                           QSqlError *error)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT nzolb, sha256 FROM documento ORDER BY nzolb")))
        return failWith(query, error);
    // Rows come in nzolb order under the column's "C" collation. A false from visit stops the walk
    // early, and the function still returns true.
    while (query.next()) {
        if (!visit(query.value(0).toString(), query.value(1).toString()))
            break;
    }
    return true;
}

DocumentClaim::DocumentClaim(const QSqlDatabase &db, const QString &nzolb)
    : m_db(db)
    , m_nzolb(nzolb)
    , m_server(keepsDocuments(db))
{
    // The file keeps no lock: held is true and m_server false, so the destructor has nothing to
    // release.
    if (!m_server) {
        m_held = true;
        return;
    }
    // Held by the session, not a transaction: the claimant makes the document and then commits it in
    // a transaction of its own.
    QSqlQuery query(m_db);
    // pg_try_advisory_lock answers at once: false while another session holds the same two keys,
    // so held() is false without waiting.
    query.prepare(QStringLiteral("SELECT pg_try_advisory_lock(%1)").arg(kClaimKey));
    query.addBindValue(nzolb);
    // On a failure m_held stays false and m_error records why, which is how callers tell a failed
    // request apart from a claim held elsewhere.
    if (!query.exec() || !query.next()) {
        m_error = query.lastError();
        return;
    }
    m_held = query.value(0).toBool();
}

DocumentClaim::~DocumentClaim()
{
    // Only a lock this object took is released. The unlock binds the same number, so hashtext
    // produces the same second key; its result is not checked, and the lock would also end with
    // the session.
    if (!m_server || !m_held)
        return;
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT pg_advisory_unlock(%1)").arg(kClaimKey));
    query.addBindValue(m_nzolb);
    query.exec();
}

} // namespace zolb::store
