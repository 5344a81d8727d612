#include "reference/paperwatch.h"

#include "store/values.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace zolb::reference {

namespace {

// "dd/mm/yyyy" as "yyyymmdd" in SQL, so the store leaves out what lies beyond the limit.
QString sortableSql(const QString &column)
{
    return QStringLiteral("(substr(%1,7,4) || substr(%1,4,2) || substr(%1,1,2))").arg(column);
}

QString limitText(const QDate &limit)
{
    return limit.toString(QStringLiteral("yyyyMMdd"));
}

int paperOrder(Paper paper)
{
    return int(paper);
}

} // namespace

bool hasLapsed(int daysLeft)
{
    return daysLeft <= 0;
}

Urgency urgencyOf(int daysLeft)
{
    if (hasLapsed(daysLeft))
        return Urgency::Lapsed;
    return daysLeft <= 7 ? Urgency::ThisWeek : Urgency::Later;
}

void sortSoonestFirst(QList<LapsingPaper> &papers)
{
    // A total order (a plate or cédula holds each paper once), so the plain sort gives the same list.
    std::sort(papers.begin(), papers.end(), [](const LapsingPaper &a, const LapsingPaper &b) {
        if (a.date != b.date)
            return a.date < b.date;
        if (a.holder != b.holder)
            return a.holder == Holder::Vehicle;
        if (a.key != b.key)
            return a.key < b.key;
        return paperOrder(a.paper) < paperOrder(b.paper);
    });
}

bool matches(const LapsingPaper &paper, const WatchFilter &filter)
{
    if (filter.holder && paper.holder != *filter.holder)
        return false;
    if (filter.paper && paper.paper != *filter.paper)
        return false;
    return paper.daysLeft <= filter.days;
}

WatchResult readLapsingPapers(const store::Database &database, const QDate &today, int days)
{
    WatchResult result;
    QSqlDatabase db = database.connection();
    const QString limit = limitText(today.addDays(std::max(days, 0)));
    const auto add = [&](Holder holder, const QString &key, const QString &name, Paper paper, const QString &text) {
        const QDate date = store::parseDmy(text);
        if (!date.isValid())
            return;
        const int left = int(today.daysTo(date));
        if (left <= days)
            result.papers.append({ holder, key, name, paper, date, left });
    };
    const auto failed = [&](const QSqlQuery &query) {
        result.error = QStringLiteral("No se pudieron leer los vencimientos: %1").arg(query.lastError().text());
        return result;
    };

    // A store opened read-only before it was upgraded may lack some of the vehicle's columns.
    const QSqlRecord columns = db.record(QStringLiteral("vehiculos"));
    QStringList kept;
    QList<Paper> keptPapers;
    QStringList conditions;
    for (const VehiclePaper &p : vehiclePapers()) {
        const QString column = QLatin1String(p.column);
        if (columns.indexOf(column) < 0)
            continue;
        kept << column;
        keptPapers << p.paper;
        conditions << QStringLiteral("(length(%1) = 10 AND %2 <= ?)").arg(column, sortableSql(column));
    }
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!kept.isEmpty()) {
        query.prepare(QStringLiteral("SELECT placa, marca, clase, %1 FROM vehiculos WHERE %2")
                          .arg(kept.join(QLatin1Char(',')), conditions.join(QStringLiteral(" OR "))));
        for (int i = 0; i < kept.size(); ++i)
            query.addBindValue(limit);
        if (!query.exec())
            return failed(query);
        result.papers.reserve(4096);
        while (query.next()) {
            const QString plate = query.value(0).toString();
            const QString name = (query.value(1).toString() + QLatin1Char(' ') + query.value(2).toString()).simplified();
            for (int i = 0; i < kept.size(); ++i)
                add(Holder::Vehicle, plate, name, keptPapers.at(i), query.value(3 + i).toString());
        }
    }
    query.finish();
    query.prepare(QStringLiteral("SELECT cedula, nombre, fecha_v FROM conductores WHERE length(fecha_v) = 10 AND %1 <= ?")
                      .arg(sortableSql(QStringLiteral("fecha_v"))));
    query.addBindValue(limit);
    if (!query.exec())
        return failed(query);
    while (query.next())
        add(Holder::Driver, query.value(0).toString(), query.value(1).toString(), Paper::DrivingLicence,
            query.value(2).toString());
    sortSoonestFirst(result.papers);
    result.ok = true;
    return result;
}

} // namespace zolb::reference
