#include "store/schema.h"

#include "store/dialect.h"
#include "store/extractcolumns.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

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

// The extract table follows the one list of its columns.
std::vector<Column> extractTableColumns()
{
    std::vector<Column> columns;
    for (const ExtractColumn &column : extractColumns())
        columns.push_back({ column.name, column.sqlType() });
    return columns;
}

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
            { "num_int", "TEXT" }, { "tarjeta_op", "TEXT" }, { "fecha_op", "TEXT" }, { "fecha_soat", "TEXT" },
            { "fecha_tecnomecanica", "TEXT" }, { "fecha_rcc", "TEXT" }, { "fecha_rce", "TEXT" } } },
        { "conductores",
          { { "cedula", "TEXT" }, { "nombre", "TEXT" }, { "licencia", "TEXT" }, { "fecha_v", "TEXT" } } },
        { "zolb", extractTableColumns() },
    };
    return all;
}

struct Index {
    const char *name;
    const char *table;
    const char *column;
    bool unique;
};

// Keys, names and the extract searches; extract numbers are unique. Text keys are indexed folded,
// the way every search compares them.
const Index kIndexes[] = {
    { "contratante_nit", "contratante", "nit", false },
    { "contratante_razon", "contratante", "razon", false },
    { "vehiculos_placa", "vehiculos", "placa", false },
    { "vehiculos_num_int", "vehiculos", "num_int", false },
    { "conductores_cedula", "conductores", "cedula", false },
    { "conductores_nombre", "conductores", "nombre", false },
    { "zolb_nzolb", "zolb", "nzolb", true },
    { "zolb_placa", "zolb", "placa", false },
    { "zolb_fecha_elab", "zolb", "fecha_elab", false },
    { "zolb_contratante", "zolb", "contratante", false },
    { "zolb_nombre_con1", "zolb", "nombre_con1", false },
    { "zolb_nombre_con2", "zolb", "nombre_con2", false },
};

// The server keeps the same columns; dates stay "yyyy-MM-dd" text as in the file, text compares
// byte by byte as SQLite does (so prefix ranges hold whatever the server's locale), and the row
// identity that SQLite keeps by itself is a column named like SQLite's.
QString columnType(const Column &c, Backend backend)
{
    if (backend == Backend::Sqlite)
        return QLatin1String(c.type);
    if (qstrcmp(c.type, "INTEGER") == 0)
        return QStringLiteral("integer");
    return QStringLiteral("text COLLATE \"C\"");
}

QString createStatement(const Table &table, Backend backend, const QString &name)
{
    QStringList columns;
    for (const Column &c : table.columns)
        columns << QStringLiteral("%1 %2").arg(QLatin1String(c.name), columnType(c, backend));
    if (backend == Backend::Postgres)
        columns << QStringLiteral("rowid bigserial PRIMARY KEY");
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(name, columns.join(QStringLiteral(", ")));
}

QString indexStatement(const Index &index)
{
    const QString column = QLatin1String(index.column);
    const QString key = isTextColumn(QLatin1String(index.table), column) ? foldSql(column) : column;
    return QStringLiteral("CREATE %1INDEX %2 ON %3 ((%4))")
        .arg(index.unique ? QStringLiteral("UNIQUE ") : QString(), QLatin1String(index.name),
             QLatin1String(index.table), key);
}

QStringList indexStatements()
{
    QStringList statements;
    for (const Index &index : kIndexes)
        statements << indexStatement(index);
    return statements;
}

bool runAll(QSqlDatabase &db, const QStringList &statements, QString *error)
{
    if (!db.transaction()) {
        *error = db.lastError().text();
        return false;
    }
    QSqlQuery query(db);
    for (const QString &statement : statements) {
        if (!query.exec(statement)) {
            *error = query.lastError().text();
            query.finish();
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

QVariant scalar(QSqlDatabase &db, const QString &statement)
{
    QSqlQuery query(db);
    if (!query.exec(statement) || !query.next())
        return {};
    return query.value(0);
}

const QString kServerMark = QStringLiteral("ZOLB %1").arg(kSchemaVersion);

QStringList schemaStatements(Backend backend)
{
    QStringList statements;
    if (backend == Backend::Sqlite)
        statements << QStringLiteral("PRAGMA application_id = %1").arg(kApplicationId)
                   << QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion);
    else
        statements << QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(kApplicationId);
    for (const Table &t : tables())
        statements << createStatement(t, backend, QLatin1String(t.name));
    statements << indexStatements();
    statements << QStringLiteral("INSERT INTO cextracto (consecutivo) VALUES ('0000')");
    // The server's mark of ownership, as application_id is the file's.
    if (backend == Backend::Postgres)
        statements << QStringLiteral("COMMENT ON TABLE cextracto IS '%1'").arg(kServerMark);
    return statements;
}

} // namespace

QStringList tableNames()
{
    QStringList names;
    for (const Table &t : tables())
        names << QLatin1String(t.name);
    return names;
}

QList<StoredTable> storedTables()
{
    QList<StoredTable> stored;
    for (const Table &t : tables())
        stored.append({ QLatin1String(t.name), QStringLiteral("rowid"), true, false });
    stored.append({ QStringLiteral("registro_actos"), QStringLiteral("seq"), false, false });
    stored.append({ QStringLiteral("publicacion_pendiente"), QStringLiteral("nzolb"), false, true });
    stored.append({ QStringLiteral("documento_pendiente"), QStringLiteral("nzolb"), false, true });
    return stored;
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

bool isTextColumn(const QString &table, const QString &column)
{
    for (const Table &t : tables()) {
        if (table.compare(QLatin1String(t.name), Qt::CaseInsensitive) != 0)
            continue;
        for (const Column &c : t.columns)
            if (column.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
                return qstrcmp(c.type, "TEXT") == 0;
    }
    return false;
}

bool createSchema(QSqlDatabase &db, QString *error)
{
    return runAll(db, schemaStatements(backendOf(db)), error);
}

std::optional<int> fileSchemaVersion(QSqlDatabase &db)
{
    const QVariant version = scalar(db, QStringLiteral("PRAGMA user_version"));
    if (!version.isValid())
        return std::nullopt;
    return version.toInt();
}

bool upgradeSchema(QSqlDatabase &db, QString *error)
{
    // The first version declared every text column with a collation only this program knew, so
    // other tools could not compare or sort them. Each table is rebuilt with plain columns, keeping
    // its row identities (the natural order), and the indexes are made again on folded keys.
    QStringList statements;
    for (const Table &t : tables()) {
        const QString name = QLatin1String(t.name);
        const QString rebuilt = name + QStringLiteral("_nuevo");
        // Columns added since (the vehicle's papers) are not in that file: they start empty.
        const QSqlRecord existing = db.record(name);
        QStringList kept;
        for (const QString &column : columnNames(name))
            if (existing.indexOf(column) >= 0)
                kept << column;
        const QString columns = kept.join(QLatin1Char(','));
        statements << createStatement(t, Backend::Sqlite, rebuilt)
                   << QStringLiteral("INSERT INTO %1 (rowid,%2) SELECT rowid,%2 FROM %3").arg(rebuilt, columns, name)
                   << QStringLiteral("DROP TABLE %1").arg(name)
                   << QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(rebuilt, name);
    }
    statements << indexStatements();
    statements << QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion);
    return runAll(db, statements, error);
}

bool ensureVehiclePaperColumns(QSqlDatabase &db, QString *error)
{
    // Stores made before the vehicle kept the expiry of its papers gain the columns, empty (not recorded).
    const Backend backend = backendOf(db);
    const QSqlRecord existing = db.record(QStringLiteral("vehiculos"));
    QStringList statements;
    if (backend == Backend::Postgres)
        statements << QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(kApplicationId);
    for (const Table &t : tables()) {
        if (qstrcmp(t.name, "vehiculos") != 0)
            continue;
        for (const Column &c : t.columns) {
            const QString name = QLatin1String(c.name);
            if (existing.indexOf(name) >= 0)
                continue;
            // A second computer starting at once waits for the lock and then adds nothing.
            statements << QStringLiteral("ALTER TABLE vehiculos ADD COLUMN %1%2 %3")
                              .arg(backend == Backend::Postgres ? QStringLiteral("IF NOT EXISTS ") : QString(), name,
                                   columnType(c, backend));
        }
    }
    if (statements.size() == (backend == Backend::Postgres ? 1 : 0))
        return true;
    return runAll(db, statements, error);
}

ServerSchema prepareServerSchema(QSqlDatabase &db, QString *error)
{
    QSqlQuery query(db);
    // Two computers starting on an empty database at once: the second waits and finds the tables.
    if (!db.transaction() || !query.exec(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(kApplicationId))) {
        *error = query.lastError().isValid() ? query.lastError().text() : db.lastError().text();
        db.rollback();
        return ServerSchema::Failed;
    }
    const QVariant mark = scalar(db, QStringLiteral("SELECT obj_description(to_regclass('cextracto'), 'pg_class')"));
    const int existing = scalar(db, QStringLiteral("SELECT count(*) FROM pg_tables WHERE schemaname = current_schema() "
                                                   "AND tablename IN ('empresa','cextracto','contratante','vehiculos',"
                                                   "'conductores','zolb')")).toInt();
    query.finish();
    db.rollback();
    if (mark.toString() == kServerMark)
        return ServerSchema::Ready;
    if (existing > 0)
        return ServerSchema::NotOurs;
    const QStringList statements = schemaStatements(Backend::Postgres);
    if (!runAll(db, statements, error)) {
        // Made meanwhile by another computer that held the lock first.
        if (scalar(db, QStringLiteral("SELECT obj_description(to_regclass('cextracto'), 'pg_class')")).toString() == kServerMark)
            return ServerSchema::Ready;
        return ServerSchema::Failed;
    }
    return ServerSchema::Created;
}

} // namespace zolb::store
