/*
 * Builds the book's SQL with '?' placeholders, and bookValues yields the matching values in the
 * same order. readBook checks the span, runs the statement through readRows, and turns each row
 * into a BookLine. Along the way it keeps a running total per elaboration day. The totals depend
 * on the ORDER BY fecha_elab, which keeps the rows of a day together.
 */
#include "query/extractbook.h"

#include "store/actlog.h"
#include "store/dialect.h"
#include "store/rowreader.h"
#include "store/values.h"

#include <QSqlError>

namespace zolb::query {

namespace {

QString condition(const char *column)
{
    return store::equalsCondition(QStringLiteral("zolb"), QLatin1String(column));
}

QString actCount(store::ActKind kind)
{
    // A correlated subquery counts, for each extract, the acts of the given kind recorded against
    // its nzolb.
    return QStringLiteral("(SELECT count(*) FROM registro_actos a WHERE a.nzolb = zolb.nzolb AND a.acto = '%1')")
        .arg(store::actKindName(kind));
}

// Characters 14 to 17 of a full extract number.
QString contractOf(const QString &nzolb)
{
    // For example, a 20-character number gives the 4 characters from index 13, and any number
    // shorter than 17 characters gives an empty contract.
    return nzolb.size() >= 17 ? nzolb.mid(13, 4) : QString();
}

} // namespace

QString bookStatement(const BookFilter &filter)
{
    // The span is a range of the stored "yyyy-MM-dd" text, which the index on fecha_elab serves.
    QStringList where { QStringLiteral("fecha_elab >= ? AND fecha_elab < ?") };
    // Conditions are added in the same order as bookValues adds values: the plate once, the party
    // twice and the driver six times. Both functions must change together.
    if (!filter.placa.trimmed().isEmpty())
        where << condition("placa");
    if (!filter.party.trimmed().isEmpty())
        where << QStringLiteral("(%1 OR %2)").arg(condition("contratante"), condition("nit_ct"));
    if (!filter.driver.trimmed().isEmpty()) {
        QStringList any;
        for (const char *column : { "nombre_con1", "nombre_con2", "nombre_con3", "conductor1", "conductor2", "conductor3" })
            any << condition(column);
        where << QLatin1Char('(') + any.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    }
    return QStringLiteral("SELECT nzolb, fecha_elab, contratante, placa, nombre_con1, nombre_con2, nombre_con3, "
                          "fecha_inicial, fecha_final, %1, %2 FROM zolb WHERE %3 ORDER BY fecha_elab, rowid")
        .arg(actCount(store::ActKind::Modification), actCount(store::ActKind::Reprint),
             where.join(QStringLiteral(" AND ")));
}

QVariantList bookValues(const BookFilter &filter)
{
    // The day after the last one, used with "<", makes the last day inclusive. A span ending on
    // the 31st binds "< the 1st" of the next month, so every time stamp of the 31st still counts.
    QVariantList values { store::toIsoDate(filter.from), store::toIsoDate(filter.to.addDays(1)) };
    if (const QString placa = filter.placa.trimmed(); !placa.isEmpty())
        values << placa;
    if (const QString party = filter.party.trimmed(); !party.isEmpty())
        values << party << party;
    if (const QString driver = filter.driver.trimmed(); !driver.isEmpty())
        for (int i = 0; i < 6; ++i)
            values << driver;
    return values;
}

Book readBook(const store::Database &database, const BookFilter &filter)
{
    Book book;
    // An invalid date or a reversed span never reaches the store.
    if (!filter.from.isValid() || !filter.to.isValid() || filter.to < filter.from) {
        book.error = QStringLiteral("La fecha final del libro debe ser igual o posterior a la inicial.");
        return book;
    }
    // A month's book repeats each day's text a thousand times: each column keeps its last text and date.
    struct LastDate {
        QByteArray text;
        QDate date;
        QDate read(QByteArrayView now)
        {
            // The date is parsed only when the stored text changes from the row before. For the
            // thousand rows of one day it is parsed once.
            if (now != text) {
                text = now.toByteArray();
                date = store::fromIsoDate(QString::fromUtf8(now));
            }
            return date;
        }
    } elaborated, firstDay, lastDay;
    QSqlError error;
    const bool read = store::readRows(database, bookStatement(filter), bookValues(filter), [&](const store::RowView &row) {
        BookLine line;
        line.nzolb = row.text(0);
        line.elaborated = elaborated.read(row.utf8(1));
        line.contratante = row.text(2);
        line.contrato = contractOf(line.nzolb);
        line.placa = row.text(3);
        // Columns 4 to 6 hold the three names, and blank ones are skipped, so drivers holds
        // between zero and three names.
        for (int c = 4; c <= 6; ++c)
            if (QString name = row.text(c); !name.trimmed().isEmpty())
                line.drivers << std::move(name);
        line.firstDay = firstDay.read(row.utf8(7));
        line.lastDay = lastDay.read(row.utf8(8));
        // Columns 9 and 10 are the modification and reprint subquery counts.
        line.modifications = int(row.integer(9));
        line.reprints = int(row.integer(10));
        // A new total starts whenever the day changes, which gives one entry per day only because
        // the rows arrive sorted by fecha_elab.
        if (book.days.isEmpty() || book.days.last().day != line.elaborated)
            book.days.append({ line.elaborated, 0 });
        ++book.days.last().extracts;
        book.lines.append(std::move(line));
    }, &error);
    if (!read) {
        book.error = QStringLiteral("No se pudo leer el libro de extractos: %1").arg(error.text());
        return book;
    }
    book.ok = true;
    return book;
}

} // namespace zolb::query
