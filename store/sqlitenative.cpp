/*
 * Runs a read statement straight through SQLite's C interface beneath a Qt SQLite connection.
 * stepNative takes the raw handle from sqliteHandle, prepares the statement, binds its values with
 * bindNative and steps it, handing each current row to take. A null optional tells the caller to
 * run the statement through the Qt driver instead. After preparing, StatementCloser finalizes the
 * statement on every return.
 */
#include "store/sqlitenative.h"

#include <QSqlDriver>
#include <QVariant>

#include <memory>

namespace zolb::store {

sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    // The QVariant holds the sqlite3* itself, and constData points at that stored pointer.
    return *static_cast<sqlite3 *const *>(handle.constData());
}

bool bindNative(sqlite3_stmt *statement, const QVariantList &values)
{
    for (int i = 0; i < values.size(); ++i) {
        const QVariant &v = values.at(i);
        // SQLite numbers its parameters from 1, so values[0] binds to the first '?'.
        const int at = i + 1;
        int rc = SQLITE_OK;
        switch (v.typeId()) {
        case QMetaType::QString: {
            const QString text = v.toString();
            const QByteArray utf8 = text.toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is
            // destroyed at the end of this case.
            rc = text.isNull() ? sqlite3_bind_null(statement, at)
                               : sqlite3_bind_text(statement, at, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
            rc = v.isNull() ? sqlite3_bind_null(statement, at) : sqlite3_bind_int64(statement, at, v.toLongLong());
            break;
        case QMetaType::UnknownType:
            rc = sqlite3_bind_null(statement, at);
            break;
        default:
            // Any other kind, such as a double or a date, makes stepNative return nothing.
            return false;
        }
        if (rc != SQLITE_OK)
            return false;
    }
    return true;
}

std::optional<bool> stepNative(const QSqlDatabase &db, const QString &statement, const QVariantList &values,
                               const std::function<void(sqlite3_stmt *)> &take, QSqlError *error)
{
    sqlite3 *handle = sqliteHandle(db);
    if (!handle)
        return std::nullopt;
    auto refused = [&] {
        *error = QSqlError(QString(), QString::fromUtf8(sqlite3_errmsg(handle)), QSqlError::StatementError);
        return false;
    };
    sqlite3_stmt *raw = nullptr;
    const QByteArray sql = statement.toUtf8();
    if (sqlite3_prepare_v2(handle, sql.constData(), int(sql.size()), &raw, nullptr) != SQLITE_OK)
        return refused();
    const std::unique_ptr<sqlite3_stmt, StatementCloser> prepared(raw);
    // A bind failure returns before any step, so take has seen no row and the Qt path can rerun
    // the statement from the start.
    if (!bindNative(raw, values))
        return std::nullopt;
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW)
        take(raw);
    if (rc != SQLITE_DONE)
        return refused();
    return true;
}

} // namespace zolb::store
