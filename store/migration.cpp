/*
 * Copies a SQLite store into an empty PostgreSQL database inside one transaction on the target,
 * and checks the copy before committing it. migrateToServer prepares the target's extra tables and
 * refuses a target that already holds data. It then empties cextracto and copies each stored table
 * in batches. Next it compares row counts and SHA-256 sums of the same ordered reads on both
 * sides, and checks that the act chain matches. When a document locator is given and the target
 * keeps documents, it also moves the PDFs. Any failure after the transaction starts rolls the copy
 * back.
 */
#include "store/migration.h"

#include "store/dialect.h"
#include "store/documenttable.h"
#include "store/pendingdocuments.h"
#include "store/publicationqueue.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace zolb::store {

namespace {

// Rows per multi-row INSERT, and the interval between progress reports while documents are moved.
constexpr int kBatchRows = 200;

// What is copied of a table: the row identity and the schema's columns of the six; every column of
// the file's own table for the others (none when the file, of an older version, has no such table).
QStringList copiedColumns(const QSqlDatabase &source, const StoredTable &table)
{
    // The six tables take an explicit rowid plus the schema's columns, so rows keep their file
    // identities on the server.
    if (table.original)
        return QStringList { QStringLiteral("rowid") } + columnNames(table.name);
    QStringList names;
    // record() on a table the file lacks is empty, which gives no columns; copyTable and
    // tableChecksum treat that as a table with no rows.
    const QSqlRecord record = source.record(table.name);
    for (int i = 0; i < record.count(); ++i)
        names << record.fieldName(i);
    return names;
}

QString selectAll(const QSqlDatabase &db, const StoredTable &table, const QStringList &columns)
{
    // Text keys in byte order, as SQLite sorts them, whatever the server's locale.
    const QString order = table.textKey && backendOf(db) == Backend::Postgres
        ? table.orderKey + QStringLiteral(" COLLATE \"C\"")
        : table.orderKey;
    return QStringLiteral("SELECT %1 FROM %2 ORDER BY %3").arg(columns.join(QLatin1Char(',')), table.name, order);
}

qint64 countRows(QSqlDatabase &db, const QString &table)
{
    QSqlQuery query(db);
    // -1 marks a count that failed; holdsData treats that as a reason to refuse.
    if (!query.exec(QStringLiteral("SELECT count(*) FROM %1").arg(table)) || !query.next())
        return -1;
    return query.value(0).toLongLong();
}

// The fresh server database holds the counter row "0000" and nothing else.
bool holdsData(QSqlDatabase &db, QString *error)
{
    for (const StoredTable &stored : storedTables()) {
        const QString &table = stored.name;
        const qint64 rows = countRows(db, table);
        if (rows < 0) {
            *error = QStringLiteral("no se pudo contar la tabla %1").arg(table);
            return true;
        }
        // A fresh target may hold the single counter row "0000"; a second row or any other value
        // counts as data.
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
    // documento is counted only on a target that keeps documents.
    if (keepsDocuments(db)) {
        const qint64 documents = countRows(db, QStringLiteral("documento"));
        if (documents != 0) {
            *error = documents < 0 ? QStringLiteral("no se pudo contar la tabla documento")
                                   : QStringLiteral("la tabla documento ya tiene %1 documentos").arg(documents);
            return true;
        }
    }
    return false;
}

// Moves each stored extract's document into the server, checked against the hash its last act
// recorded. False with *error when the server refused one.
bool moveDocuments(QSqlDatabase &source, QSqlDatabase &target, const DocumentFile &documentFile,
                   const MigrationProgress &progress, MigrationResult &result, QString *error)
{
    const qint64 total = countRows(source, QStringLiteral("zolb"));
    QSqlQuery numbers(source);
    numbers.setForwardOnly(true);
    if (!numbers.exec(QStringLiteral("SELECT nzolb FROM zolb ORDER BY rowid"))) {
        *error = numbers.lastError().text();
        return false;
    }
    // A file without registro_actos has no hashes to check documents against.
    const bool withRecord = !source.record(QStringLiteral("registro_actos")).isEmpty();
    qint64 done = 0;
    while (numbers.next()) {
        const QString nzolb = numbers.value(0).toString();
        // Because of the short circuit, done is counted only when progress is set, since it serves
        // only the reports; one report goes out every 200 numbers.
        if (progress && ++done % kBatchRows == 0)
            progress(QStringLiteral("documento"), done, total);
        QFile file(documentFile(nzolb));
        // A number without a file is counted as missing and skipped rather than failing the move.
        if (!file.exists()) {
            ++result.documentsMissing;
            continue;
        }
        if (!file.open(QIODevice::ReadOnly)) {
            result.documentsRefused.append(QStringLiteral("%1: no se pudo leer %2 (%3)")
                                               .arg(nzolb, file.fileName(), file.errorString()));
            continue;
        }
        const QByteArray bytes = file.readAll();
        const QString recorded = withRecord ? lastDocumentHash(source, nzolb) : QString();
        // A document whose act recorded no hash is stored unchecked and counted as without act; a
        // mismatch is refused and reported, and the move goes on.
        if (!recorded.isEmpty() && sha256Of(bytes) != recorded) {
            result.documentsRefused.append(QStringLiteral("%1: el PDF no es el documento que registra su último acto")
                                               .arg(nzolb));
            continue;
        }
        QSqlError failure;
        // The put runs in the migration's transaction; a refusal returns false, and the caller
        // abandons the whole copy.
        if (!putDocument(target, nzolb, bytes, &failure)) {
            *error = failure.text();
            return false;
        }
        ++result.documentsMoved;
        if (recorded.isEmpty())
            ++result.documentsWithoutAct;
    }
    if (progress)
        progress(QStringLiteral("documento"), done, total);
    // The server's own reading of what it holds: every document's bytes still hash to their record.
    QSqlQuery check(target);
    // Recomputes each stored document's hash on the server in lowercase hex, the same form
    // sha256Of writes, and counts the rows where it differs from the stored text.
    if (!check.exec(QStringLiteral("SELECT count(*) FROM documento WHERE encode(sha256(datos), 'hex') <> sha256"))
        || !check.next()) {
        *error = check.lastError().text();
        return false;
    }
    if (check.value(0).toLongLong() != 0) {
        *error = QStringLiteral("%1 documentos no quedaron iguales en el servidor").arg(check.value(0).toLongLong());
        return false;
    }
    return true;
}

// The tables the program makes besides the six, which a server has once a program opened it.
bool prepareTarget(QSqlDatabase &target, QString *error)
{
    QSqlError failure;
    // These tables are made before the copy's transaction starts, so a later rollback does not
    // remove them.
    if (!ensurePendingDocumentsTable(target, &failure) || !ensureActLogTable(target, &failure)
        || !ensureDocumentTable(target, &failure)) {
        *error = failure.text();
        return false;
    }
    if (!ensurePublicationQueueTable(target)) {
        *error = target.lastError().text();
        return false;
    }
    return true;
}

bool copyTable(QSqlDatabase &source, QSqlDatabase &target, const StoredTable &table, const QStringList &columns,
               const MigrationProgress &progress, QString *error)
{
    const QSqlRecord targetColumns = target.record(table.name);
    // A column the server lacks fails the copy before any row is read; rowid is exempt from this
    // check.
    for (const QString &column : columns) {
        if (column != QLatin1String("rowid") && targetColumns.indexOf(column) < 0) {
            *error = QStringLiteral("el servidor no tiene la columna %1").arg(column);
            return false;
        }
    }
    // A table with no columns is neither counted nor read: total is 0 and the loop below never
    // runs.
    const qint64 total = columns.isEmpty() ? 0 : countRows(source, table.name);
    QSqlQuery read(source);
    read.setForwardOnly(true);
    if (!columns.isEmpty() && !read.exec(selectAll(source, table, columns))) {
        *error = read.lastError().text();
        return false;
    }
    // One placeholder group per row, such as "(?,?,?)" for three columns.
    const QString row = QStringLiteral("(") + QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(','))
        + QStringLiteral(")");
    QList<QVariantList> batch;
    qint64 done = 0;
    auto flush = [&]() {
        if (batch.isEmpty())
            return true;
        QSqlQuery write(target);
        // With 200 rows of 3 columns the statement has 200 groups and binds 600 values, row after
        // row and column after column.
        write.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                          .arg(table.name, columns.join(QLatin1Char(',')),
                               QStringList(batch.size(), row).join(QLatin1Char(','))));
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
            progress(table.name, done, total);
        return true;
    };
    while (!columns.isEmpty() && read.next()) {
        QVariantList values;
        values.reserve(columns.size());
        for (int c = 0; c < columns.size(); ++c)
            values.append(read.value(c));
        batch.append(values);
        // Full batches are written as they fill up, and the remainder is written after the loop.
        if (batch.size() == kBatchRows && !flush())
            return false;
    }
    if (!flush())
        return false;
    // An empty table still gets one progress report.
    if (progress && total == 0)
        progress(table.name, 0, 0);
    if (!table.original)
        return true;
    // New rows on the server continue after the copied identities.
    QSqlQuery sequence(target);
    // The sequence continues after the copied rows: with max(rowid) 57 the next new row gets 58.
    // An empty table sets 1 with is_called false, so the next row gets 1.
    if (!sequence.exec(QStringLiteral("SELECT setval(pg_get_serial_sequence('%1','rowid'), coalesce(max(rowid), 1), "
                                      "max(rowid) IS NOT NULL) FROM %1")
                           .arg(table.name))) {
        *error = sequence.lastError().text();
        return false;
    }
    return true;
}

} // namespace

QByteArray tableChecksum(QSqlDatabase &db, const StoredTable &table, const QStringList &columns, qint64 *rows,
                         QString *error)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    *rows = 0;
    // A table the file does not have yet holds no rows.
    if (columns.isEmpty())
        return hash.result().toHex();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(selectAll(db, table, columns))) {
        *error = query.lastError().text();
        return {};
    }
    while (query.next()) {
        ++*rows;
        for (int c = 0; c < columns.size(); ++c) {
            const QVariant v = query.value(c);
            // A null hashes as "N;" and text as its length, a colon and the bytes, so null differs
            // from "" ("0:") and field boundaries cannot shift: "ab","c" gives "2:ab1:c" while
            // "a","bc" gives "1:a2:bc".
            if (v.isNull()) {
                hash.addData(QByteArrayView("N;"));
            } else {
                // Values are compared as text, so both engines must render each value the same
                // way; a newline ends each row.
                const QByteArray text = v.toString().toUtf8();
                hash.addData(QByteArray::number(text.size()) + ':');
                hash.addData(text);
            }
        }
        hash.addData(QByteArrayView("\n"));
    }
    return hash.result().toHex();
}

MigrationResult migrateToServer(QSqlDatabase &source, QSqlDatabase &target, const MigrationProgress &progress,
                                const DocumentFile &documentFile)
{
    MigrationResult result;
    QString error;
    if (!prepareTarget(target, &error)) {
        result.message = QStringLiteral("No se pudieron preparar las tablas del servidor: %1").arg(error);
        return result;
    }
    // True also when a count failed, and the reason is included in the message.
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
    // Rolls back, marks the result as failed and adds to the message that nothing was copied; the
    // result is returned by value.
    auto abandon = [&](const QString &message) {
        target.rollback();
        result.ok = false;
        result.message = message + QStringLiteral("\nNo se copió nada: la base de datos de destino quedó vacía.");
        return result;
    };
    {
        QSqlQuery clear(target);
        // Removes the fresh target's "0000" counter row so that the copied counter row is the only
        // one left.
        if (!clear.exec(QStringLiteral("DELETE FROM cextracto")))
            return abandon(QStringLiteral("No se pudo preparar la tabla cextracto: %1").arg(clear.lastError().text()));
    }
    const QList<StoredTable> tables = storedTables();
    QList<QStringList> columns;
    for (const StoredTable &table : tables) {
        columns.append(copiedColumns(source, table));
        if (!copyTable(source, target, table, columns.constLast(), progress, &error))
            return abandon(QStringLiteral("No se pudo copiar la tabla %1: %2").arg(table.name, error));
    }

    bool allMatch = true;
    for (qsizetype t = 0; t < tables.size(); ++t) {
        TableCheck check;
        check.table = tables[t].name;
        check.sourceSum = tableChecksum(source, tables[t], columns[t], &check.sourceRows, &error);
        // The target is read with the source's column list, so both sums cover the same columns in
        // the same order.
        check.targetSum = tableChecksum(target, tables[t], columns[t], &check.targetRows, &error);
        if (check.sourceSum.isEmpty() || check.targetSum.isEmpty())
            return abandon(QStringLiteral("No se pudo comprobar la tabla %1: %2").arg(check.table, error));
        allMatch = allMatch && check.matches();
        result.checks.append(check);
    }
    if (!allMatch) {
        // The per-table counts and sums are kept in the result, so the caller can show which table
        // differed.
        const QList<TableCheck> checks = result.checks;
        abandon(QStringLiteral("La copia no coincide con el original."));
        result.checks = checks;
        return result;
    }

    // The record's chain, checked on the server as the archive check does: it holds where the file's
    // held and breaks, if at all, where the file's broke.
    const ChainCheck copied = checkActChain(target);
    if (copied.readFailed)
        return abandon(QStringLiteral("No se pudo leer el registro de actos copiado."));
    const bool fileHasRecord = !source.record(QStringLiteral("registro_actos")).isEmpty();
    // A file without the record is compared against a default ChainCheck.
    const ChainCheck original = fileHasRecord ? checkActChain(source) : ChainCheck {};
    const auto breakOf = [](const ChainCheck &chain) {
        // Reduces a break to "seq problem" text, empty when there is none, so the chains agree
        // when both hold, or when both break at the same entry with the same problem.
        return chain.firstBreak ? QStringLiteral("%1 %2").arg(chain.firstBreak->seq).arg(chain.firstBreak->problem)
                                : QString();
    };
    if (original.readFailed || copied.entries != original.entries || breakOf(copied) != breakOf(original))
        return abandon(QStringLiteral("El registro de actos no queda encadenado en el servidor como en el archivo."));
    result.acts = copied.entries;
    result.chainBreak = copied.firstBreak;
    // Documents move only when a locator is given and the target keeps documents, and they move
    // inside the same transaction, so a failure also undoes the tables.
    if (documentFile && keepsDocuments(target) && !moveDocuments(source, target, documentFile, progress, result, &error))
        return abandon(QStringLiteral("No se pudieron guardar los documentos en el servidor: %1").arg(error));

    if (!target.commit())
        return abandon(QStringLiteral("El servidor no confirmó la copia: %1").arg(target.lastError().text()));
    // Runs only after the server has confirmed the commit.
    writeHeadFile(target);
    result.ok = true;
    result.message = QStringLiteral("Copia terminada: las %1 tablas coinciden en número de registros y suma de control.")
                         .arg(tables.size());
    if (!copied.firstBreak)
        result.message += QStringLiteral("\nRegistro de actos íntegro en el servidor: %1 entradas encadenadas.")
                              .arg(copied.entries);
    else
        result.message += QStringLiteral("\nEl registro de actos del archivo ya estaba ALTERADO: su cadena se rompe en la "
                                         "entrada %1 (%2). Se copió tal cual; conserve también el archivo.")
                              .arg(copied.firstBreak->seq)
                              .arg(copied.firstBreak->problem);
    if (documentFile) {
        result.message += QStringLiteral("\nDocumentos PDF guardados en el servidor: %1").arg(result.documentsMoved);
        if (result.documentsWithoutAct > 0)
            result.message += QStringLiteral(" (%1 sin acto registrado, hechos antes del registro de actos)")
                                  .arg(result.documentsWithoutAct);
        result.message += QLatin1Char('.');
        if (result.documentsMissing > 0)
            result.message += QStringLiteral("\n%1 extractos no tenían documento en la carpeta pdf.")
                                  .arg(result.documentsMissing);
        if (!result.documentsRefused.isEmpty())
            result.message += QStringLiteral("\nDocumentos RECHAZADOS, no se guardaron en el servidor:\n%1")
                                  .arg(result.documentsRefused.join(QLatin1Char('\n')));
    }
    return result;
}

} // namespace zolb::store
