#include "store/dialect.h"

#include "store/reconnect.h"
#include "store/schema.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

namespace zolb::store {

namespace {

// Lower-case letters of Spanish (and the Latin-1 neighbours an office meets) with their capitals;
// upper() of both engines knows ASCII only.
constexpr std::pair<char16_t, char16_t> kCapitals[] = {
    { u'á', u'Á' },
    { u'é', u'É' },
    { u'í', u'Í' },
    { u'ó', u'Ó' },
    { u'ú', u'Ú' },
    { u'ü', u'Ü' },
    { u'ñ', u'Ñ' },
    { u'à', u'À' },
    { u'è', u'È' },
    { u'ì', u'Ì' },
    { u'ò', u'Ò' },
    { u'ù', u'Ù' },
    { u'ç', u'Ç' },
};

// Long enough for several computers' saves one after another; short enough that a computer holding the
// file for good (a program hung mid-write) is told to the operator rather than freezing the screen.
std::chrono::milliseconds g_writeWaitLimit { 10000 };

} // namespace

std::chrono::milliseconds writeWaitLimit()
{
    return g_writeWaitLimit;
}

void setWriteWaitLimit(std::chrono::milliseconds limit)
{
    g_writeWaitLimit = limit;
}

bool heldByAnother(const QSqlDatabase &db, const QSqlError &error)
{
    if (backendOf(db) != Backend::Sqlite)
        return false;
    // SQLITE_BUSY and SQLITE_LOCKED, extended codes included.
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok && ((code & 0xff) == 5 || (code & 0xff) == 6);
}

QString heldByAnotherText()
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(g_writeWaitLimit).count();
    return QStringLiteral("otro equipo tiene ocupada la base de datos y no la liberó en %1 %2")
        .arg(std::max<qint64>(seconds, 1))
        .arg(seconds == 1 ? QStringLiteral("segundo") : QStringLiteral("segundos"));
}

Backend backendOf(const QSqlDatabase &db)
{
    return db.driverName() == QLatin1String("QPSQL") ? Backend::Postgres : Backend::Sqlite;
}

QString foldSql(const QString &expression)
{
    QString sql = expression;
    for (const auto &[lower, upper] : kCapitals)
        sql = QStringLiteral("replace(%1,'%2','%3')").arg(sql, QChar(lower), QChar(upper));
    return QStringLiteral("upper(%1)").arg(sql);
}

QString foldText(const QString &text)
{
    QString folded = text;
    for (QChar &c : folded) {
        if (c.unicode() < 128) {
            c = c.toUpper();
            continue;
        }
        for (const auto &[lower, upper] : kCapitals)
            if (c.unicode() == lower)
                c = QChar(upper);
    }
    return folded;
}

QString equalsCondition(const QString &table, const QString &column)
{
    if (!isTextColumn(table, column))
        return column + QStringLiteral(" = ?");
    return QStringLiteral("%1 = %2").arg(foldSql(column), foldSql(QStringLiteral("?")));
}

QString startsWithCondition(const QString &table, const QString &column)
{
    const QString key = isTextColumn(table, column) ? foldSql(column) : column;
    const QString mark = isTextColumn(table, column) ? foldSql(QStringLiteral("?")) : QStringLiteral("?");
    return QStringLiteral("%1 >= %2 AND %1 < %2").arg(key, mark);
}

QString prefixUpperBound(const QString &prefix)
{
    return prefix + QChar(0xFFFF);
}

bool beginCounterWrite(QSqlDatabase &db, QSqlError *error)
{
    QSqlQuery query(db);
    if (backendOf(db) == Backend::Sqlite) {
        // SQLite retries the lock itself, sleeping between tries, until the limit has passed.
        query.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(g_writeWaitLimit.count()));
        if (query.exec(QStringLiteral("BEGIN IMMEDIATE")))
            return true;
        *error = query.lastError();
        return false;
    }
    // Row lock on the counter: a second computer's save waits for this one's COMMIT and then
    // reads the counter as this one left it.
    if (!query.exec(QStringLiteral("BEGIN"))) {
        *error = query.lastError();
        return false;
    }
    if (query.exec(QStringLiteral("SELECT consecutivo FROM cextracto ORDER BY rowid LIMIT 1 FOR UPDATE")))
        return true;
    *error = query.lastError();
    QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
    return false;
}

QString counterReadStatement(const QSqlDatabase &db)
{
    QString statement = QStringLiteral("SELECT consecutivo FROM cextracto ORDER BY rowid LIMIT 1");
    if (backendOf(db) == Backend::Postgres)
        statement += QStringLiteral(" FOR SHARE");
    return statement;
}

QString insertedRowIdSuffix(Backend backend)
{
    return backend == Backend::Postgres ? QStringLiteral(" RETURNING rowid") : QString();
}

std::optional<qint64> insertedRowId(QSqlQuery &query, Backend backend)
{
    bool ok = false;
    qint64 id = -1;
    if (backend == Backend::Postgres) {
        if (query.next())
            id = query.value(0).toLongLong(&ok);
    } else {
        id = query.lastInsertId().toLongLong(&ok);
    }
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

bool connectionLost(QSqlDatabase &db)
{
    return serverLost(db);
}

bool restoreConnection(QSqlDatabase &db)
{
    return !serverLost(db) || reconnectServer(db);
}

} // namespace zolb::store
