#pragma once

#include "store/database.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QSqlError>
#include <QString>
#include <QVariantList>

#include <functional>
#include <vector>

class QSqlQuery;
struct sqlite3_stmt;

namespace zolb::store {

// One row of a statement as readRows hands it over. Nothing is converted until a column is asked for,
// so a list that keeps one row in ten pays for one in ten. Valid only inside the call that received it.
class RowView
{
public:
    // The column as UTF-8 (what the file keeps); a null reads as empty.
    QByteArrayView utf8(int column) const;
    // A null reads as empty text (or 0).
    QString text(int column) const;
    qint64 integer(int column) const;

private:
    friend class RowReading;
    sqlite3_stmt *m_statement = nullptr;
    const QSqlQuery *m_query = nullptr;
    mutable std::vector<QByteArray> m_converted; // the server's texts as UTF-8, for utf8()
};

// Runs a statement with its '?' values bound and hands every row to take, in order: on the SQLite file
// straight from its own reader (a value object per cell costs more than the read), elsewhere through a
// forward-only query. False, with the statement's error in *error, when it fails; rows already handed
// over are then incomplete.
bool readRows(const Database &database, const QString &statement, const QVariantList &values,
              const std::function<void(const RowView &row)> &take, QSqlError *error = nullptr);

} // namespace zolb::store
