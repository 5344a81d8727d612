#include "store/reconnect.h"

#include "store/dialect.h"
#include "store/keptstatements.h"

#include <QSqlQuery>
#include <QThread>

namespace zolb::store {

namespace {

// Waits before each new connection: at once, then a little longer, so a server in the middle of a restart
// is given about a second and a half before the operator is told.
constexpr unsigned long kReconnectWaitsMs[] = { 0, 300, 1200 };

constexpr int kDefaultPort = 5432;

// The failures of a connection rather than of a statement: no SQLSTATE at all (the client library found
// the socket closed), class 08 (connection exception), or the server shutting down or starting up.
bool connectionFailure(const QSqlError &error)
{
    if (error.type() == QSqlError::ConnectionError)
        return true;
    const QString code = error.nativeErrorCode();
    return code.isEmpty() || code.startsWith(QLatin1String("08")) || code == QLatin1String("57P01")
        || code == QLatin1String("57P02") || code == QLatin1String("57P03");
}

bool answers(QSqlDatabase &db, QSqlError *error)
{
    QSqlQuery ping(db);
    if (ping.exec(QStringLiteral("SELECT 1")))
        return true;
    *error = ping.lastError();
    return false;
}

} // namespace

QString serverNameOf(const QSqlDatabase &db)
{
    if (backendOf(db) != Backend::Postgres)
        return {};
    return QStringLiteral("%1:%2").arg(db.hostName()).arg(db.port() < 0 ? kDefaultPort : db.port());
}

bool serverLost(const QSqlDatabase &db, const QSqlError &error)
{
    if (backendOf(db) != Backend::Postgres)
        return false;
    if (!db.isOpen())
        return true;
    // A statement the server refused (a syntax error, a lock not granted, a transaction already failed)
    // came with the server's own code: the connection stands.
    if (error.isValid() && !connectionFailure(error))
        return false;
    QSqlDatabase live = db;
    QSqlError pingError;
    return !answers(live, &pingError) && connectionFailure(pingError);
}

bool reconnectServer(QSqlDatabase &db)
{
    if (backendOf(db) != Backend::Postgres)
        return db.isOpen();
    // The server forgets a connection's prepared statements with it.
    forgetKeptStatements(db);
    for (const unsigned long wait : kReconnectWaitsMs) {
        if (wait)
            QThread::msleep(wait);
        db.close();
        QSqlError error;
        if (db.open() && answers(db, &error))
            return true;
    }
    db.close();
    return false;
}

bool readRetrying(const Database &database, const std::function<bool(QSqlError *)> &read, QSqlError *error)
{
    QSqlError ignored;
    error = error ? error : &ignored;
    *error = {};
    if (read(error))
        return true;
    QSqlDatabase db = database.connection();
    if (!serverLost(db, *error))
        return false;
    if (!reconnectServer(db)) {
        if (db.lastError().isValid())
            *error = db.lastError();
        return false;
    }
    *error = {};
    return read(error);
}

void reviveIdleConnection(const Database &database)
{
    QSqlDatabase db = database.connection();
    if (serverLost(db))
        reconnectServer(db);
}

QString lostServerMessage(const QSqlDatabase &db, const QSqlError &error, const QString &action)
{
    if (!serverLost(db, error))
        return {};
    // A connection that could not be made again holds the reason it was refused.
    const QString detail = (!db.isOpen() && db.lastError().isValid() ? db.lastError() : error).text().trimmed();
    return QStringLiteral("No se pudo conectar con el servidor de base de datos PostgreSQL %1 para %2.\n%3\n"
                          "Revise la red y que el servidor esté en marcha; el programa se conecta de nuevo por sí "
                          "solo, sin reiniciarlo.")
        .arg(serverNameOf(db), action, detail);
}

CommitCheck checkCommitted(const Database &database, ActKind kind, const QString &nzolb, const QString &sha256Pdf,
                           bool withDocument)
{
    bool found = false;
    bool documentFound = true;
    auto lookUp = [&](QSqlError *error) {
        found = false;
        QSqlDatabase db = database.connection();
        const bool server = backendOf(db) == Backend::Postgres;
        QSqlQuery query(db);
        auto fail = [&](const QSqlQuery &failed) {
            *error = failed.lastError();
            if (server)
                QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            return false;
        };
        // The counter row is taken (as every save takes it) so that a save whose connection is gone but
        // whose transaction the server still holds has ended, one way or the other, before the answer.
        if (server
            && (!query.exec(QStringLiteral("BEGIN")) || !query.exec(QStringLiteral("SET LOCAL lock_timeout = '10s'"))
                || !query.exec(QStringLiteral("SELECT consecutivo FROM cextracto ORDER BY rowid LIMIT 1 FOR SHARE"))))
            return fail(query);
        QSqlQuery act(db);
        act.prepare(QStringLiteral("SELECT 1 FROM registro_actos WHERE nzolb = ? AND acto = ? AND sha256_pdf = ? LIMIT 1"));
        act.addBindValue(nzolb);
        act.addBindValue(actKindName(kind));
        act.addBindValue(sha256Pdf);
        if (!act.exec())
            return fail(act);
        found = act.next();
        // Stored in the act's transaction: a later modification may have replaced it since, never removed it.
        if (found && withDocument) {
            QSqlQuery document(db);
            document.prepare(QStringLiteral("SELECT 1 FROM documento WHERE nzolb = ?"));
            document.addBindValue(nzolb);
            if (!document.exec())
                return fail(document);
            documentFound = document.next();
        }
        if (server)
            QSqlQuery(db).exec(QStringLiteral("COMMIT"));
        return true;
    };
    QSqlError error;
    if (readRetrying(database, lookUp, &error)) {
        if (found && !documentFound)
            return { Committed::Unknown,
                     QStringLiteral("El extracto %1 quedó anotado en el registro de actos, pero su documento PDF no "
                                    "está en la base de datos. Avise al administrador del programa y ejecute "
                                    "\"zolb --verificar\".")
                         .arg(nzolb) };
        return { found ? Committed::Yes : Committed::No, {} };
    }
    const QSqlDatabase db = database.connection();
    const QString where = serverNameOf(db).isEmpty()
        ? QStringLiteral("la base de datos")
        : QStringLiteral("el servidor de base de datos PostgreSQL %1").arg(serverNameOf(db));
    return { Committed::Unknown,
             QStringLiteral("No se sabe si el extracto %1 quedó guardado: se perdió la conexión con %2 cuando "
                            "confirmaba la escritura, y no se ha podido comprobar.\n%3\n"
                            "Cuando el servidor responda, búsquelo en la consulta de extractos y grábelo de nuevo "
                            "solo si no aparece.")
                 .arg(nzolb, where, (!db.isOpen() && db.lastError().isValid() ? db.lastError() : error).text().trimmed()) };
}

} // namespace zolb::store
