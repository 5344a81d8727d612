#include "issue/columnvalues.h"

#include "store/database.h"
#include "store/datasource.h"
#include "store/schema.h"

#include <QSqlError>
#include <QSqlQuery>

namespace zolb::issue {

QStringList columnValues(const store::Database &database, const store::RecordSource &source, const QString &field)
{
    QStringList values;
    if (!store::columnNames(source.table).contains(field, Qt::CaseInsensitive))
        return values;
    QString statement = QStringLiteral("SELECT %1 FROM %2").arg(field, source.table);
    if (!source.where.isEmpty())
        statement += QStringLiteral(" WHERE ") + source.where;
    statement += QStringLiteral(" ORDER BY rowid");
    QSqlQuery query(database.connection());
    query.setForwardOnly(true);
    query.prepare(statement);
    for (const QVariant &v : source.values)
        query.addBindValue(v);
    if (!query.exec()) {
        database.reportError(QStringLiteral("leer la lista"), query.lastError());
        return values;
    }
    while (query.next())
        values << query.value(0).toString();
    return values;
}

} // namespace zolb::issue
