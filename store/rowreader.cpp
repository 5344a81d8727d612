/*
 * Hands a statement's rows, one at a time, to a caller's callback by one of two paths. readRows
 * first tries RowReading::native, which steps the statement on SQLite's own handle. When that
 * returns nothing, because the connection is not SQLite's or a value is left to the Qt driver, it
 * runs RowReading::query over a forward-only QSqlQuery instead. Each path builds one RowView,
 * points it at the statement or the query, and passes that same object for every row, so its
 * accessors read the current row.
 */
#include "store/rowreader.h"

#include "store/sqlitenative.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <sqlite3.h>

#include <optional>

namespace zolb::store {

// Fills the row a reader hands over; RowView's members stay out of its public face.
class RowReading
{
public:
    static std::optional<bool> native(const Database &database, const QString &statement, const QVariantList &values,
                                      const std::function<void(const RowView &)> &take, QSqlError *error)
    {
        RowView row;
        return stepNative(database.connection(), statement, values,
                          [&](sqlite3_stmt *current) {
                              row.m_statement = current;
                              take(row);
                          },
                          error);
    }

    static bool query(const Database &database, const QString &statement, const QVariantList &values,
                      const std::function<void(const RowView &)> &take, QSqlError *error)
    {
        QSqlQuery query(database.connection());
        query.setForwardOnly(true);
        if (!query.prepare(statement)) {
            *error = query.lastError();
            return false;
        }
        for (const QVariant &v : values)
            query.addBindValue(v);
        if (!query.exec()) {
            *error = query.lastError();
            return false;
        }
        RowView row;
        row.m_query = &query;
        row.m_converted.resize(query.record().count());
        while (query.next())
            take(row);
        // next() returns false both at the end and on a failed fetch; only lastError tells the two
        // apart.
        if (query.lastError().isValid()) {
            *error = query.lastError();
            return false;
        }
        return true;
    }
};

QByteArrayView RowView::utf8(int column) const
{
    if (m_statement) {
        // The text first: the length SQLite gives is of the form last asked for.
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
        return QByteArrayView(text, sqlite3_column_bytes(m_statement, column));
    }
    // Each column has its own buffer, sized in query() to the record's column count, so views of
    // different columns in one row stay valid together. Reading the same column again overwrites
    // its buffer.
    QByteArray &converted = m_converted.at(column);
    converted = m_query->value(column).toString().toUtf8();
    return converted;
}

QString RowView::text(int column) const
{
    if (m_statement)
        return QString::fromUtf8(utf8(column));
    return m_query->value(column).toString();
}

qint64 RowView::integer(int column) const
{
    if (m_statement)
        return sqlite3_column_int64(m_statement, column);
    return m_query->value(column).toLongLong();
}

bool readRows(const Database &database, const QString &statement, const QVariantList &values,
              const std::function<void(const RowView &row)> &take, QSqlError *error)
{
    // With no error pointer given, errors land in a local, so both paths can write *error without
    // checking.
    QSqlError ignored;
    error = error ? error : &ignored;
    if (const std::optional<bool> read = RowReading::native(database, statement, values, take, error))
        return *read;
    return RowReading::query(database, statement, values, take, error);
}

} // namespace zolb::store
