#include "store/schema.h"

#include "store/collation.h"

#include <QSqlError>
#include <QSqlQuery>

namespace zolb::store {

namespace {

struct Column {
    const char *name;
    const char *type; // "TEXT" columns take the case-ignoring collation
};

struct Table {
    const char *name;
    std::vector<Column> columns;
};

const std::vector<Table> &tables()
{
    static const std::vector<Table> all = {
        { "empresa",
          { { "nit", "TEXT" }, { "razon", "TEXT" }, { "direccion_t", "INTEGER" }, { "resolucion_t", "TEXT" },
            { "Year", "TEXT" } } },
        { "cextracto", { { "consecutivo", "TEXT" } } },
        { "contratante",
          { { "nit", "TEXT" }, { "razon", "TEXT" }, { "direccion", "TEXT" }, { "telefonos", "TEXT" },
            { "rep_legal", "TEXT" }, { "ced_rep", "TEXT" }, { "contrato", "TEXT" } } },
        { "vehiculos",
          { { "placa", "TEXT" }, { "modelo", "TEXT" }, { "marca", "TEXT" }, { "clase", "TEXT" },
            { "num_int", "TEXT" }, { "tarjeta_op", "TEXT" }, { "fecha_op", "TEXT" } } },
        { "conductores",
          { { "cedula", "TEXT" }, { "nombre", "TEXT" }, { "licencia", "TEXT" }, { "fecha_v", "TEXT" } } },
        { "zolb",
          { { "nzolb", "TEXT" },          { "fecha_elab", "DATE" },      { "nit_ct", "TEXT" },
            { "contratante", "TEXT" },    { "convenio", "INTEGER" },     { "convenio_con", "TEXT" },
            { "objeto_ct", "TEXT" },      { "destino_ct", "TEXT" },      { "fecha_inicial", "DATE" },
            { "fecha_final", "DATE" },    { "placa", "TEXT" },           { "modelo", "TEXT" },
            { "marca", "TEXT" },          { "clase", "TEXT" },           { "num_int", "TEXT" },
            { "num_top", "TEXT" },        { "nom_resp", "TEXT" },        { "ced_resp", "TEXT" },
            { "dir_resp", "TEXT" },       { "tel_resp", "TEXT" },        { "conductor1", "TEXT" },
            { "nombre_con1", "TEXT" },    { "licencia_con1", "TEXT" },   { "vigencia_con1", "TEXT" },
            { "conductor2", "TEXT" },     { "nombre_con2", "TEXT" },     { "licencia_con2", "TEXT" },
            { "vigencia_con2", "TEXT" },  { "conductor3", "TEXT" },      { "nombre_con3", "TEXT" },
            { "licencia_con3", "TEXT" },  { "vigencia_con3", "TEXT" } } },
    };
    return all;
}

// Keys, names and the extract searches; extract numbers are unique.
const char *const kIndexes[] = {
    "CREATE INDEX contratante_nit ON contratante(nit)",
    "CREATE INDEX contratante_razon ON contratante(razon)",
    "CREATE INDEX vehiculos_placa ON vehiculos(placa)",
    "CREATE INDEX vehiculos_num_int ON vehiculos(num_int)",
    "CREATE INDEX conductores_cedula ON conductores(cedula)",
    "CREATE INDEX conductores_nombre ON conductores(nombre)",
    "CREATE UNIQUE INDEX zolb_nzolb ON zolb(nzolb)",
    "CREATE INDEX zolb_placa ON zolb(placa)",
    "CREATE INDEX zolb_fecha_elab ON zolb(fecha_elab)",
    "CREATE INDEX zolb_contratante ON zolb(contratante)",
    "CREATE INDEX zolb_nombre_con1 ON zolb(nombre_con1)",
    "CREATE INDEX zolb_nombre_con2 ON zolb(nombre_con2)",
};

QString createStatement(const Table &table)
{
    QStringList columns;
    for (const Column &c : table.columns) {
        QString column = QStringLiteral("%1 %2").arg(QLatin1String(c.name), QLatin1String(c.type));
        if (qstrcmp(c.type, "TEXT") == 0)
            column += QStringLiteral(" COLLATE ") + QLatin1String(kTextCollation);
        columns << column;
    }
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(QLatin1String(table.name), columns.join(QStringLiteral(", ")));
}

} // namespace

QStringList tableNames()
{
    QStringList names;
    for (const Table &t : tables())
        names << QLatin1String(t.name);
    return names;
}

QStringList columnNames(const QString &table)
{
    for (const Table &t : tables()) {
        if (table.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0) {
            QStringList names;
            for (const Column &c : t.columns)
                names << QLatin1String(c.name);
            return names;
        }
    }
    return {};
}

bool createSchema(QSqlDatabase &db, QString *error)
{
    QStringList statements;
    statements << QStringLiteral("PRAGMA application_id = %1").arg(kApplicationId)
               << QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion);
    for (const Table &t : tables())
        statements << createStatement(t);
    for (const char *index : kIndexes)
        statements << QLatin1String(index);
    statements << QStringLiteral("INSERT INTO cextracto (consecutivo) VALUES ('0000')");

    if (!db.transaction()) {
        *error = db.lastError().text();
        return false;
    }
    QSqlQuery query(db);
    for (const QString &statement : std::as_const(statements)) {
        if (!query.exec(statement)) {
            *error = query.lastError().text();
            db.rollback();
            return false;
        }
    }
    if (!db.commit()) {
        *error = db.lastError().text();
        db.rollback();
        return false;
    }
    return true;
}

} // namespace zolb::store
