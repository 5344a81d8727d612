/*
 * Writes, reads and compares rows of table zolb by walking extractColumns(), so every statement's
 * columns follow that list's order. fieldValues turns a record into name/value pairs. These pairs
 * build the INSERT and UPDATE text, feed the values bound positionally through run, and are what
 * changedFields compares for two records. Reads go through selectExtract: once from readExtract,
 * and under readRetrying from lookUpExtract.
 */
#include "store/extractrecord.h"

#include "store/dialect.h"
#include "store/extractcolumns.h"
#include "store/reconnect.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace zolb::store {

namespace {

// Column names and values in the order of the table.
QList<QPair<QString, QVariant>> fieldValues(const ExtractRecord &r)
{
    QList<QPair<QString, QVariant>> fields;
    for (const ExtractColumn &column : extractColumns())
        fields.append({ column.columnName(), column.storedValue(r) });
    return fields;
}

QString shownValue(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

// Values are bound by position in list order, which must match the order of the '?' marks in the
// prepared statement.
bool run(QSqlQuery &query, const QList<QPair<QString, QVariant>> &fields, QSqlError *error)
{
    for (const auto &field : fields)
        query.addBindValue(field.second);
    if (query.exec())
        return true;
    if (error)
        *error = query.lastError();
    return false;
}

} // namespace

bool insertExtract(const Database &database, const ExtractRecord &record, QSqlError *error)
{
    const auto fields = fieldValues(record);
    QStringList names, marks;
    for (const auto &field : fields) {
        names << field.first;
        marks << QStringLiteral("?");
    }
    QSqlQuery query(database.connection());
    // With the 32 columns this yields 32 names and 32 marks joined by commas.
    query.prepare(QStringLiteral("INSERT INTO zolb (%1) VALUES (%2)").arg(names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
    return run(query, fields, error);
}

bool rewriteExtract(const Database &database, const QString &nzolb, const ExtractRecord &record, QSqlError *error)
{
    auto fields = fieldValues(record);
    QStringList assignments;
    for (const auto &field : fields)
        assignments << field.first + QStringLiteral(" = ?");
    // The extra pair binds nzolb to the condition's placeholder, which comes after every SET
    // placeholder; its empty name is never used.
    fields.append({ QString(), nzolb });
    QSqlQuery query(database.connection());
    query.prepare(QStringLiteral("UPDATE zolb SET %1 WHERE %2")
                      .arg(assignments.join(QLatin1Char(',')), equalsCondition(QStringLiteral("zolb"), QStringLiteral("nzolb"))));
    if (!run(query, fields, error))
        return false;
    // Any affected-row count other than one is a failure; when no row had the number, the error
    // names it as a statement error.
    if (query.numRowsAffected() == 1)
        return true;
    if (error)
        *error = QSqlError(QStringLiteral("no existe el extracto %1").arg(nzolb), {}, QSqlError::StatementError);
    return false;
}

namespace {

ExtractRecord recordFrom(const QSqlRecord &row)
{
    ExtractRecord r;
    // Values are taken by column name, so the column order of SELECT * does not matter. A column
    // missing from the row gives an invalid variant, which reads as empty.
    for (const ExtractColumn &column : extractColumns())
        column.read(r, row.value(column.columnName()));
    return r;
}

// One attempt at the row: nothing and the error on a failure, nothing without an error when none is stored.
std::optional<ExtractRecord> selectExtract(const Database &database, const QString &nzolb, QSqlError *error)
{
    QSqlQuery query(database.connection());
    query.setForwardOnly(true);
    // When several rows meet the condition, ORDER BY rowid LIMIT 1 reads the earliest stored one.
    query.prepare(QStringLiteral("SELECT * FROM zolb WHERE %1 ORDER BY rowid LIMIT 1")
                      .arg(equalsCondition(QStringLiteral("zolb"), QStringLiteral("nzolb"))));
    query.addBindValue(nzolb);
    if (!query.exec()) {
        *error = query.lastError();
        return std::nullopt;
    }
    // A number with no row leaves *error untouched; callers use that to tell "not stored" apart
    // from a failure.
    if (!query.next())
        return std::nullopt;
    return recordFrom(query.record());
}

} // namespace

std::optional<ExtractRecord> readExtract(const Database &database, const QString &nzolb)
{
    QSqlError error;
    std::optional<ExtractRecord> record = selectExtract(database, nzolb, &error);
    // Only a real failure is reported; a missing number returns nothing silently.
    if (error.isValid())
        database.reportError(QStringLiteral("leer el extracto"), error);
    return record;
}

ExtractLookup lookUpExtract(const Database &database, const QString &nzolb)
{
    ExtractLookup found;
    QSqlError error;
    // The attempt counts as successful when it left no error, including when no row exists;
    // readRetrying is given the same error slot to report a final failure.
    found.readFailed = !readRetrying(database, [&](QSqlError *failure) {
        found.record = selectExtract(database, nzolb, failure);
        return !failure->isValid();
    }, &error);
    if (found.readFailed) {
        // A failed read returns no record, even if an attempt had filled one in.
        found.record.reset();
        database.reportError(QStringLiteral("leer el extracto"), error);
    }
    return found;
}

QList<FieldChange> changedFields(const ExtractRecord &before, const ExtractRecord &after)
{
    const auto was = fieldValues(before);
    const auto is = fieldValues(after);
    QList<FieldChange> changes;
    for (qsizetype i = 0; i < was.size(); ++i) {
        // Values are compared as they would be shown, so a null and an empty text count as equal.
        // The two lists line up index by index because both follow the same column order.
        const QString old = shownValue(was[i].second), now = shownValue(is[i].second);
        if (old != now)
            changes.append({ was[i].first, old, now });
    }
    return changes;
}

} // namespace zolb::store
