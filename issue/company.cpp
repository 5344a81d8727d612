/*
 * Reads the first row of table empresa into a Company on one forward-only query. A failed read is
 * reported through the optional QSqlError, and a table without rows is not.
 */
#include "issue/company.h"

#include <QSqlQuery>

namespace zolb::issue {

std::optional<Company> readCompany(const store::Database &database, QSqlError *error)
{
    // The error is cleared first, so a caller can tell an empty table (error invalid) from a
    // failed read (error valid) when both return nothing.
    if (error)
        *error = {};
    QSqlQuery query(database.connection());
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT razon, nit, direccion_t, resolucion_t, Year FROM empresa ORDER BY rowid LIMIT 1"))) {
        // A connection closed when it was lost fails without a word of its own.
        if (error)
            *error = query.lastError().isValid()
                ? query.lastError()
                : QSqlError(QString(), QStringLiteral("la conexión con la base de datos está cerrada"),
                            QSqlError::ConnectionError);
        return std::nullopt;
    }
    if (!query.next())
        return std::nullopt;
    // The company's ids are built from the address, resolution and Year columns, in that order.
    return Company { query.value(0).toString(), query.value(1).toString(),
                     companyIds(query.value(2), query.value(3).toString(), query.value(4).toString()) };
}

} // namespace zolb::issue
