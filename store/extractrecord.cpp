#include "store/extractrecord.h"

#include "store/dialect.h"
#include "store/reconnect.h"
#include "store/values.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace zolb::store {

namespace {

QString text(const QSqlRecord &row, const QString &field)
{
    const QVariant v = row.value(field);
    return v.isNull() ? QString() : v.toString();
}

// Field names and values in the order the row is written.
QList<QPair<QString, QVariant>> fieldValues(const ExtractRecord &r)
{
    auto textOrNull = [](const QString &value) { return value.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(value); };
    QList<QPair<QString, QVariant>> fields = {
        { QStringLiteral("fecha_elab"), toIsoDate(r.fecha_elab) },
        { QStringLiteral("nzolb"), r.nzolb },
        { QStringLiteral("contratante"), r.contratante },
        { QStringLiteral("convenio_con"), r.convenio_con },
        { QStringLiteral("nit_ct"), r.nit_ct },
        { QStringLiteral("objeto_ct"), r.objeto_ct },
        { QStringLiteral("destino_ct"), r.destino_ct },
        { QStringLiteral("fecha_inicial"), toIsoDate(r.fecha_inicial) },
        { QStringLiteral("fecha_final"), toIsoDate(r.fecha_final) },
        { QStringLiteral("placa"), r.placa },
        { QStringLiteral("modelo"), r.modelo },
        { QStringLiteral("marca"), r.marca },
        { QStringLiteral("clase"), r.clase },
        { QStringLiteral("num_int"), r.num_int },
        { QStringLiteral("num_top"), r.num_top },
        { QStringLiteral("nom_resp"), r.nom_resp },
        { QStringLiteral("ced_resp"), r.ced_resp },
        { QStringLiteral("tel_resp"), r.tel_resp },
        { QStringLiteral("dir_resp"), r.dir_resp },
        { QStringLiteral("convenio"), r.convenio },
    };
    for (int k = 0; k < 3; ++k) {
        const QString n = QString::number(k + 1);
        const DriverGroup &g = r.conductores[k];
        const bool present = !g.isEmpty();
        fields.append({ QStringLiteral("conductor") + n, textOrNull(present ? g.cedula : QString()) });
        fields.append({ QStringLiteral("nombre_con") + n, textOrNull(present ? g.nombre : QString()) });
        fields.append({ QStringLiteral("licencia_con") + n, textOrNull(present ? g.licencia : QString()) });
        fields.append({ QStringLiteral("vigencia_con") + n, textOrNull(present ? g.vigencia : QString()) });
    }
    return fields;
}

QString shownValue(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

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
    query.prepare(QStringLiteral("INSERT INTO zolb (%1) VALUES (%2)").arg(names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
    return run(query, fields, error);
}

bool rewriteExtract(const Database &database, const QString &nzolb, const ExtractRecord &record, QSqlError *error)
{
    auto fields = fieldValues(record);
    QStringList assignments;
    for (const auto &field : fields)
        assignments << field.first + QStringLiteral(" = ?");
    fields.append({ QString(), nzolb });
    QSqlQuery query(database.connection());
    query.prepare(QStringLiteral("UPDATE zolb SET %1 WHERE %2")
                      .arg(assignments.join(QLatin1Char(',')), equalsCondition(QStringLiteral("zolb"), QStringLiteral("nzolb"))));
    if (!run(query, fields, error))
        return false;
    if (query.numRowsAffected() == 1)
        return true;
    if (error)
        *error = QSqlError(QStringLiteral("no existe el extracto %1").arg(nzolb), {}, QSqlError::StatementError);
    return false;
}

namespace {

ExtractRecord recordFrom(const QSqlRecord &row)
{
    auto t = [&row](const char *field) { return text(row, QLatin1String(field)); };

    ExtractRecord r;
    r.nzolb = t("nzolb");
    r.fecha_elab = fromIsoDate(t("fecha_elab"));
    r.nit_ct = t("nit_ct");
    r.contratante = t("contratante");
    bool ok = false;
    const int convenio = row.value(QStringLiteral("convenio")).toInt(&ok);
    r.convenio = ok && convenio >= 0 && convenio <= 2 ? convenio : 3;
    r.convenio_con = t("convenio_con");
    r.objeto_ct = t("objeto_ct");
    r.destino_ct = t("destino_ct");
    r.fecha_inicial = fromIsoDate(t("fecha_inicial"));
    r.fecha_final = fromIsoDate(t("fecha_final"));
    r.placa = t("placa");
    r.modelo = t("modelo");
    r.marca = t("marca");
    r.clase = t("clase");
    r.num_int = t("num_int");
    r.num_top = t("num_top");
    r.nom_resp = t("nom_resp");
    r.ced_resp = t("ced_resp");
    r.dir_resp = t("dir_resp");
    r.tel_resp = t("tel_resp");
    for (int k = 0; k < 3; ++k) {
        const QString n = QString::number(k + 1);
        r.conductores[k] = { text(row, QStringLiteral("conductor") + n), text(row, QStringLiteral("nombre_con") + n),
                             text(row, QStringLiteral("licencia_con") + n), text(row, QStringLiteral("vigencia_con") + n) };
    }
    return r;
}

// One attempt at the row: nothing and the error on a failure, nothing without an error when none is stored.
std::optional<ExtractRecord> selectExtract(const Database &database, const QString &nzolb, QSqlError *error)
{
    QSqlQuery query(database.connection());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT * FROM zolb WHERE %1 ORDER BY rowid LIMIT 1")
                      .arg(equalsCondition(QStringLiteral("zolb"), QStringLiteral("nzolb"))));
    query.addBindValue(nzolb);
    if (!query.exec()) {
        *error = query.lastError();
        return std::nullopt;
    }
    if (!query.next())
        return std::nullopt;
    return recordFrom(query.record());
}

} // namespace

std::optional<ExtractRecord> readExtract(const Database &database, const QString &nzolb)
{
    QSqlError error;
    std::optional<ExtractRecord> record = selectExtract(database, nzolb, &error);
    if (error.isValid())
        database.reportError(QStringLiteral("leer el extracto"), error);
    return record;
}

ExtractLookup lookUpExtract(const Database &database, const QString &nzolb)
{
    ExtractLookup found;
    QSqlError error;
    found.readFailed = !readRetrying(database, [&](QSqlError *failure) {
        found.record = selectExtract(database, nzolb, failure);
        return !failure->isValid();
    }, &error);
    if (found.readFailed) {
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
        const QString old = shownValue(was[i].second), now = shownValue(is[i].second);
        if (old != now)
            changes.append({ was[i].first, old, now });
    }
    return changes;
}

} // namespace zolb::store
