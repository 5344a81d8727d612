#include "store/migration.h"

#include "store/dialect.h"
#include "store/schema.h"

#include <QCryptographicHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace zolb::store {

namespace {

constexpr int kBatchRows = 200;

QString selectAll(const QString &table)
{
    return QStringLiteral("SELECT rowid,%1 FROM %2 ORDER BY rowid")
        .arg(columnNames(table).join(QLatin1Char(',')), table);
}

qint64 countRows(QSqlDatabase &db, const QString &table)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT count(*) FROM %1").arg(table)) || !query.next())
        return -1;
    return query.value(0).toLongLong();
}

// The fresh server database holds the counter row "0000" and nothing else.
bool holdsData(QSqlDatabase &db, QString *error)
{
    for (const QString &table : tableNames()) {
        const qint64 rows = countRows(db, table);
        if (rows < 0) {
            *error = QStringLiteral("no se pudo contar la tabla %1").arg(table);
            return true;
        }
        if (table == QLatin1String("cextracto")) {
            QSqlQuery query(db);
            if (rows > 1
                || (rows == 1
                    && (!query.exec(QStringLiteral("SELECT consecutivo FROM cextracto")) || !query.next()
                        || query.value(0).toString() != QLatin1String("0000")))) {
                *error = QStringLiteral("la tabla cextracto ya tiene un consecutivo");
                return true;
            }
        } else if (rows > 0) {
            *error = QStringLiteral("la tabla %1 ya tiene %2 registros").arg(table).arg(rows);
            return true;
        }
    }
    return false;
}

bool copyTable(
    QSqlDatabase &source, QSqlDatabase &target, const QString &table, const MigrationProgress &progress, QString *error)
{
    const QStringList columns = QStringList { QStringLiteral("rowid") } + columnNames(table);
    const qint64 total = countRows(source, table);
    QSqlQuery read(source);
    read.setForwardOnly(true);
    if (!read.exec(selectAll(table))) {
        *error = read.lastError().text();
        return false;
    }
    const QString row = QStringLiteral("(") + QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(','))
        + QStringLiteral(")");
    QList<QVariantList> batch;
    qint64 done = 0;
    auto flush = [&]() {
        if (batch.isEmpty())
            return true;
        QSqlQuery write(target);
        write.prepare(
            QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                .arg(table, columns.join(QLatin1Char(',')), QStringList(batch.size(), row).join(QLatin1Char(','))));
        for (const QVariantList &values : std::as_const(batch))
            for (const QVariant &v : values)
                write.addBindValue(v);
        if (!write.exec()) {
            *error = write.lastError().text();
            return false;
        }
        done += batch.size();
        batch.clear();
        if (progress)
            progress(table, done, total);
        return true;
    };
    while (read.next()) {
        QVariantList values;
        values.reserve(columns.size());
        for (int c = 0; c < columns.size(); ++c)
            values.append(read.value(c));
        batch.append(values);
        if (batch.size() == kBatchRows && !flush())
            return false;
    }
    if (!flush())
        return false;
    if (progress && total == 0)
        progress(table, 0, 0);
    // New rows on the server continue after the copied identities.
    QSqlQuery sequence(target);
    if (!sequence.exec(QStringLiteral("SELECT setval(pg_get_serial_sequence('%1','rowid'), coalesce(max(rowid), 1), "
                                      "max(rowid) IS NOT NULL) FROM %1")
                           .arg(table))) {
        *error = sequence.lastError().text();
        return false;
    }
    return true;
}

} // namespace

QByteArray tableChecksum(QSqlDatabase &db, const QString &table, qint64 *rows, QString *error)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(selectAll(table))) {
        *error = query.lastError().text();
        return {};
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const int columns = int(columnNames(table).size()) + 1;
    *rows = 0;
    while (query.next()) {
        ++*rows;
        for (int c = 0; c < columns; ++c) {
            const QVariant v = query.value(c);
            if (v.isNull()) {
                hash.addData(QByteArrayView("N;"));
            } else {
                const QByteArray text = v.toString().toUtf8();
                hash.addData(QByteArray::number(text.size()) + ':');
                hash.addData(text);
            }
        }
        hash.addData(QByteArrayView("\n"));
    }
    return hash.result().toHex();
}

MigrationResult migrateToServer(QSqlDatabase &source, QSqlDatabase &target, const MigrationProgress &progress)
{
    MigrationResult result;
    QString error;
    if (holdsData(target, &error)) {
        result.message = QStringLiteral("La base de datos de destino no está vacía (%1). No se copió nada: indique "
                                        "una base de datos nueva.")
                             .arg(error);
        return result;
    }
    if (!target.transaction()) {
        result.message = QStringLiteral("No se pudo empezar la copia: %1").arg(target.lastError().text());
        return result;
    }
    auto abandon = [&](const QString &message) {
        target.rollback();
        result.ok = false;
        result.message = message + QStringLiteral("\nNo se copió nada: la base de datos de destino quedó vacía.");
        return result;
    };
    {
        QSqlQuery clear(target);
        if (!clear.exec(QStringLiteral("DELETE FROM cextracto")))
            return abandon(QStringLiteral("No se pudo preparar la tabla cextracto: %1").arg(clear.lastError().text()));
    }
    for (const QString &table : tableNames())
        if (!copyTable(source, target, table, progress, &error))
            return abandon(QStringLiteral("No se pudo copiar la tabla %1: %2").arg(table, error));

    bool allMatch = true;
    for (const QString &table : tableNames()) {
        TableCheck check;
        check.table = table;
        check.sourceSum = tableChecksum(source, table, &check.sourceRows, &error);
        check.targetSum = tableChecksum(target, table, &check.targetRows, &error);
        if (check.sourceSum.isEmpty() || check.targetSum.isEmpty())
            return abandon(QStringLiteral("No se pudo comprobar la tabla %1: %2").arg(table, error));
        allMatch = allMatch && check.matches();
        result.checks.append(check);
    }
    if (!allMatch) {
        const QList<TableCheck> checks = result.checks;
        abandon(QStringLiteral("La copia no coincide con el original."));
        result.checks = checks;
        return result;
    }
    if (!target.commit())
        return abandon(QStringLiteral("El servidor no confirmó la copia: %1").arg(target.lastError().text()));
    result.ok = true;
    result.message
        = QStringLiteral("Copia terminada: las seis tablas coinciden en número de registros y suma de control.");
    return result;
}

} // namespace zolb::store
