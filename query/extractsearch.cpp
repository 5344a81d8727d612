/*
 * ExtractSearch turns each criterion into one statement and its values, and select runs them
 * through readRetrying. A failure is reported to the database and gives nullopt. The plate and
 * date searches re-sort their hits by number, highest first, using compareCells.
 * resetElaborationDates updates every row and records one act, committing both only when both
 * succeed.
 */
#include "query/extractsearch.h"

#include "store/actlog.h"
#include "store/dialect.h"
#include "store/keptstatements.h"
#include "store/reconnect.h"
#include "store/values.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace zolb::query {

ExtractSearch::ExtractSearch(store::Database database)
    : m_database(std::move(database))
{
}

namespace {

QString condition(const char *column)
{
    return store::equalsCondition(QStringLiteral("zolb"), QLatin1String(column));
}

} // namespace

QString ExtractSearch::statement(Criterion criterion)
{
    QString where;
    switch (criterion) {
    case Criterion::Number: where = condition("nzolb"); break;
    case Criterion::Plate: where = condition("placa"); break;
    case Criterion::ElaborationDate: where = condition("fecha_elab"); break;
    case Criterion::Contratante: where = condition("contratante"); break;
    // Two conditions, so values binds the typed text twice for this criterion.
    case Criterion::Driver: where = condition("nombre_con1") + QStringLiteral(" OR ") + condition("nombre_con2"); break;
    }
    return QStringLiteral("SELECT nzolb, contratante, fecha_inicial, placa, nombre_con1, nombre_con2 "
                          "FROM zolb WHERE %1 ORDER BY rowid")
        .arg(where);
}

QVariantList ExtractSearch::values(Criterion criterion, const QString &typed)
{
    return criterion == Criterion::Driver ? QVariantList { typed, typed } : QVariantList { typed };
}

std::optional<QList<ExtractHit>> ExtractSearch::select(Criterion criterion, const QString &typed) const
{
    QList<ExtractHit> hits;
    QSqlError error;
    const bool read = store::readRetrying(m_database, [&](QSqlError *failure) {
        // Cleared on each attempt, so a retried read does not add the same rows a second time.
        hits.clear();
        store::ReadStatement read(m_database.connection(), statement(criterion));
        if (!read.exec(values(criterion, typed), failure))
            return false;
        QSqlQuery &query = read.query();
        while (query.next()) {
            // A NULL column becomes an empty string rather than a null-variant conversion.
            auto text = [&query](int column) { return query.value(column).isNull() ? QString() : query.value(column).toString(); };
            // fecha_inicial is stored as ISO text and shown as day/month/year.
            hits.append({ text(0), text(1), store::toDmy(store::fromIsoDate(text(2))), text(3), text(4), text(5) });
        }
        return true;
    }, &error);
    if (!read) {
        m_database.reportError(QStringLiteral("buscar los extractos"), error);
        return std::nullopt;
    }
    return hits;
}

std::optional<QList<ExtractHit>> ExtractSearch::byNumber(const QString &nzolb) const
{
    return select(Criterion::Number, nzolb);
}

std::optional<QList<ExtractHit>> ExtractSearch::byPlate(const QString &placa) const
{
    auto hits = select(Criterion::Plate, placa);
    if (hits)
        sortByNumberDescending(*hits);
    return hits;
}

std::optional<QList<ExtractHit>> ExtractSearch::byElaborationDate(const QDate &day) const
{
    auto hits = select(Criterion::ElaborationDate, store::toIsoDate(day));
    if (hits)
        sortByNumberDescending(*hits);
    return hits;
}

std::optional<QList<ExtractHit>> ExtractSearch::byContratante(const QString &name) const
{
    return select(Criterion::Contratante, name);
}

std::optional<QList<ExtractHit>> ExtractSearch::byDriver(const QString &name) const
{
    return select(Criterion::Driver, name);
}

bool ExtractSearch::resetElaborationDates(const QDate &today) const
{
    // The connection is revived before the write begins, so an idle connection does not fail the
    // transaction.
    store::reviveIdleConnection(m_database);
    QSqlDatabase db = m_database.connection();
    QSqlError error;
    // From here on, every failure ends in ROLLBACK below.
    if (!store::beginCounterWrite(db, &error)) {
        m_database.reportError(QStringLiteral("cambiar las fechas de elaboración"), error);
        return false;
    }
    // The change and its act are stored together or not at all.
    const QDate date = today.addDays(-5);
    QSqlQuery query(db);
    query.prepare(QStringLiteral("UPDATE zolb SET fecha_elab = ?"));
    query.addBindValue(store::toIsoDate(date));
    bool done = query.exec();
    error = query.lastError();
    // The act records the new date and the number of rows changed. It is not written at all when
    // the UPDATE failed.
    done = done && store::appendAct(db, store::ActKind::DateReset, QString(),
                                    store::dateResetDetail(date, query.numRowsAffected()), QString(), &error);
    QSqlQuery end(db);
    // COMMIT runs only when both the update and the act succeeded.
    if (done && !end.exec(QStringLiteral("COMMIT"))) {
        error = end.lastError();
        done = false;
    }
    if (!done) {
        // The rollback undoes the date change and the act together.
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        m_database.reportError(QStringLiteral("cambiar las fechas de elaboración"), error);
    } else {
        // The head file is written only after a successful commit.
        store::writeHeadFile(db);
    }
    return done;
}

namespace {

bool isWholeNumber(QStringView text)
{
    // Only ASCII digits count, so a cell with other Unicode digits is compared as text.
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit() && c.unicode() < 128; });
}

} // namespace

int compareCells(const QString &a, const QString &b)
{
    const QStringView x = QStringView(a).trimmed();
    const QStringView y = QStringView(b).trimmed();
    if (isWholeNumber(x) && isWholeNumber(y)) {
        auto significant = [](QStringView digits) {
            qsizetype first = 0;
            // Leading zeros are skipped but the last digit is kept: "0042" becomes "42" and "000"
            // becomes "0".
            while (first < digits.size() - 1 && digits.at(first) == QLatin1Char('0'))
                ++first;
            return digits.mid(first);
        };
        const QStringView p = significant(x), q = significant(y);
        // More significant digits means a larger number: "42" against "100" gives -1 with no
        // conversion, so numbers of any length compare exactly.
        if (p.size() != q.size())
            return p.size() < q.size() ? -1 : 1;
        return p.compare(q);
    }
    // When either cell is not a whole number, the untrimmed original texts are compared.
    return a.compare(b);
}

void sortByNumberDescending(QList<ExtractHit> &hits)
{
    // The stable sort keeps equal numbers in the table's rowid order.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const ExtractHit &a, const ExtractHit &b) { return compareCells(a.nzolb, b.nzolb) > 0; });
}

} // namespace zolb::query
