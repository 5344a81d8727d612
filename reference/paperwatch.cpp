#include "reference/paperwatch.h"

#include "store/dialect.h"
#include "store/rowreader.h"

#include <QSqlError>
#include <QSqlRecord>

#include <algorithm>
#include <optional>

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

// A stored "dd/mm/yyyy", exactly as the mask writes it; anything else (blanks around it too) is no date.
QDate dmyDate(QByteArrayView text)
{
    if (text.size() != 10 || text.at(2) != '/' || text.at(5) != '/')
        return {};
    const auto number = [&](int at, int count) {
        int value = 0;
        for (int i = at; i < at + count; ++i) {
            if (text.at(i) < '0' || text.at(i) > '9')
                return -1;
            value = value * 10 + (text.at(i) - '0');
        }
        return value;
    };
    const int day = number(0, 2), month = number(3, 2), year = number(6, 4);
    if (day < 0 || month < 0 || year < 0)
        return {};
    return QDate(year, month, day);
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
    // The file is read whole and its dates compared here, cheaper than the store rearranging every date
    // to compare it; a server leaves out what lies beyond the limit before it sends anything.
    const bool narrowInStore = store::backendOf(db) != store::Backend::Sqlite;
    const QString limit = limitText(today.addDays(std::max(days, 0)));
    const auto failed = [&](const QSqlError &error) {
        result.error = QStringLiteral("No se pudieron leer los vencimientos: %1").arg(error.text());
        return result;
    };
    const auto daysLeft = [&](QByteArrayView text) -> std::optional<int> {
        const QDate date = dmyDate(text);
        if (!date.isValid())
            return std::nullopt;
        const int left = int(today.daysTo(date));
        return left <= days ? std::optional<int>(left) : std::nullopt;
    };

    // A store opened read-only before it was upgraded may lack some of the vehicle's columns.
    const QSqlRecord columns = db.record(QStringLiteral("vehiculos"));
    QStringList kept;
    QList<Paper> keptPapers;
    QStringList conditions;
    QVariantList limits;
    for (const VehiclePaper &p : vehiclePapers()) {
        const QString column = QLatin1String(p.column);
        if (columns.indexOf(column) < 0)
            continue;
        kept << column;
        keptPapers << p.paper;
        conditions << QStringLiteral("(length(%1) = 10 AND %2 <= ?)").arg(column, sortableSql(column));
        limits << limit;
    }
    QSqlError error;
    result.papers.reserve(4096);
    if (!kept.isEmpty()) {
        QString statement = QStringLiteral("SELECT placa, marca, clase, %1 FROM vehiculos").arg(kept.join(QLatin1Char(',')));
        if (narrowInStore)
            statement += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" OR "));
        const bool read = store::readRows(database, statement, narrowInStore ? limits : QVariantList(),
                                          [&](const store::RowView &row) {
            QString plate, name;
            for (int i = 0; i < kept.size(); ++i) {
                const std::optional<int> left = daysLeft(row.utf8(3 + i));
                if (!left)
                    continue;
                // Most vehicles have nothing lapsing: their texts are never made.
                if (plate.isNull()) {
                    plate = row.text(0);
                    name = (row.text(1) + QLatin1Char(' ') + row.text(2)).simplified();
                }
                result.papers.append({ Holder::Vehicle, plate, name, keptPapers.at(i), today.addDays(*left), *left });
            }
        }, &error);
        if (!read)
            return failed(error);
    }
    QString statement = QStringLiteral("SELECT cedula, nombre, fecha_v FROM conductores");
    if (narrowInStore)
        statement += QStringLiteral(" WHERE length(fecha_v) = 10 AND %1 <= ?").arg(sortableSql(QStringLiteral("fecha_v")));
    const bool read = store::readRows(database, statement, narrowInStore ? QVariantList { limit } : QVariantList(),
                                      [&](const store::RowView &row) {
        if (const std::optional<int> left = daysLeft(row.utf8(2)))
            result.papers.append({ Holder::Driver, row.text(0), row.text(1), Paper::DrivingLicence, today.addDays(*left), *left });
    }, &error);
    if (!read)
        return failed(error);
    sortSoonestFirst(result.papers);
    result.ok = true;
    return result;
}

} // namespace zolb::reference
