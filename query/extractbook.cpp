#include "query/extractbook.h"

#include "store/actlog.h"
#include "store/dialect.h"
#include "store/values.h"

#include <QSqlError>
#include <QSqlQuery>

namespace zolb::query {

namespace {

QString condition(const char *column)
{
    return store::equalsCondition(QStringLiteral("zolb"), QLatin1String(column));
}

QString actCount(store::ActKind kind)
{
    return QStringLiteral("(SELECT count(*) FROM registro_actos a WHERE a.nzolb = zolb.nzolb AND a.acto = '%1')")
        .arg(store::actKindName(kind));
}

// Characters 14 to 17 of a full extract number.
QString contractOf(const QString &nzolb)
{
    return nzolb.size() >= 17 ? nzolb.mid(13, 4) : QString();
}

} // namespace

QString bookStatement(const BookFilter &filter)
{
    // The span is a range of the stored "yyyy-MM-dd" text, which the index on fecha_elab serves.
    QStringList where { QStringLiteral("fecha_elab >= ? AND fecha_elab < ?") };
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
    if (!filter.from.isValid() || !filter.to.isValid() || filter.to < filter.from) {
        book.error = QStringLiteral("La fecha final del libro debe ser igual o posterior a la inicial.");
        return book;
    }
    QSqlQuery query(database.connection());
    query.setForwardOnly(true);
    query.prepare(bookStatement(filter));
    for (const QVariant &v : bookValues(filter))
        query.addBindValue(v);
    if (!query.exec()) {
        book.error = QStringLiteral("No se pudo leer el libro de extractos: %1").arg(query.lastError().text());
        return book;
    }
    // A month's book repeats each day's text a thousand times: each column keeps its last text and date.
    struct LastDate {
        QString text;
        QDate date;
        QDate read(const QVariant &value)
        {
            const QString now = value.toString();
            if (now != text) {
                text = now;
                date = store::fromIsoDate(now);
            }
            return date;
        }
    } elaborated, firstDay, lastDay;
    while (query.next()) {
        BookLine line;
        line.nzolb = query.value(0).toString();
        line.elaborated = elaborated.read(query.value(1));
        line.contratante = query.value(2).toString();
        line.contrato = contractOf(line.nzolb);
        line.placa = query.value(3).toString();
        for (int c = 4; c <= 6; ++c)
            if (const QString name = query.value(c).toString(); !name.trimmed().isEmpty())
                line.drivers << name;
        line.firstDay = firstDay.read(query.value(7));
        line.lastDay = lastDay.read(query.value(8));
        line.modifications = query.value(9).toInt();
        line.reprints = query.value(10).toInt();
        if (book.days.isEmpty() || book.days.last().day != line.elaborated)
            book.days.append({ line.elaborated, 0 });
        ++book.days.last().extracts;
        book.lines.append(std::move(line));
    }
    book.ok = true;
    return book;
}

} // namespace zolb::query
