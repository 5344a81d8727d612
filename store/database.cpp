#include "store/database.h"

#include "store/collation.h"
#include "store/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace zolb::store {

Database::Database(QString connectionName, ErrorSink errorSink)
    : m_connectionName(std::move(connectionName))
    , m_errorSink(std::move(errorSink))
{
}

QSqlDatabase Database::connection() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

bool Database::isOpen() const
{
    return !m_connectionName.isEmpty() && connection().isOpen();
}

void Database::reportError(const QString &action, const QSqlError &error) const
{
    const QString message = QStringLiteral("Error de la base de datos al %1:\n%2").arg(action, error.text());
    if (m_errorSink)
        m_errorSink(message);
    else
        qWarning("%s", qPrintable(message));
}

QString databasePath(const QString &ruta)
{
    return QDir(ruta).filePath(QLatin1String(kDatabaseFileName));
}

namespace {

bool hasSqliteHeader(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.read(16) == QByteArray("SQLite format 3\0", 16);
}

QSqlDatabase addConnection(const QString &path, const QString &connectionName, bool readOnly)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    db.setDatabaseName(path);
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000");
    if (readOnly)
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    db.setConnectOptions(options);
    return db;
}

// A larger page cache (16 MB): walking a long name list or a day of extracts reads its pages once.
void tuneForReading(QSqlDatabase &db)
{
    QSqlQuery query(db);
    query.exec(QStringLiteral("PRAGMA cache_size = -16000"));
}

int applicationId(QSqlDatabase &db)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA application_id")) || !query.next())
        return 0;
    return query.value(0).toInt();
}

OpenResult failure(OpenStatus status, const QString &message, const QString &connectionName)
{
    closeDatabase(connectionName);
    return { status, message };
}

} // namespace

OpenResult openProgramDatabase(const QString &ruta, const QString &connectionName)
{
    const QString path = databasePath(ruta);
    const QString shownPath = QDir::toNativeSeparators(path);
    closeDatabase(connectionName);

    if (!QFileInfo::exists(path)) {
        QSqlDatabase db = addConnection(path, connectionName, false);
        QString error;
        if (!db.open() || !registerTextCollation(db) || !createSchema(db, &error)) {
            if (error.isEmpty())
                error = db.lastError().text();
            db.close();
            db = QSqlDatabase(); // let go before the connection is removed
            QFile::remove(path); // only the file we started a moment ago
            return failure(OpenStatus::Failed,
                           QStringLiteral("No se pudo crear la base de datos %1:\n%2").arg(shownPath, error),
                           connectionName);
        }
        tuneForReading(db);
        return { OpenStatus::Created, {} };
    }

    const QString notOurs = QStringLiteral("El archivo %1 no es una base de datos de este programa "
                                           "(formato antiguo o archivo dañado).\n"
                                           "No se ha modificado. Retírelo o reemplácelo por una base "
                                           "de datos válida y vuelva a iniciar el programa.")
                                .arg(shownPath);
    if (!hasSqliteHeader(path))
        return failure(OpenStatus::NotOurs, notOurs, connectionName);

    // Look before writing: the file is first opened read-only. A save cut short by a crash leaves
    // a journal that only a writing connection can roll back, so then the look is taken writing.
    const bool interruptedWrite = QFileInfo::exists(path + QStringLiteral("-journal"));
    bool ours = false;
    {
        QSqlDatabase probe = addConnection(path, connectionName, !interruptedWrite);
        ours = probe.open() && applicationId(probe) == kApplicationId;
        probe.close();
    }
    closeDatabase(connectionName);
    if (!ours)
        return failure(OpenStatus::NotOurs, notOurs, connectionName);

    const bool readOnly = !QFileInfo(path).isWritable();
    QSqlDatabase db = addConnection(path, connectionName, readOnly);
    if (!db.open() || !registerTextCollation(db)) {
        const QString error = db.lastError().text();
        db = QSqlDatabase();
        return failure(OpenStatus::Failed,
                       QStringLiteral("No se pudo abrir la base de datos %1:\n%2").arg(shownPath, error),
                       connectionName);
    }
    if (!readOnly && fileSchemaVersion(db) < kSchemaVersion) {
        QString error;
        if (!upgradeSchema(db, &error)) {
            db = QSqlDatabase();
            return failure(OpenStatus::Failed,
                           QStringLiteral("No se pudo actualizar la base de datos %1 a la versión actual del programa; "
                                          "el archivo quedó como estaba:\n%2")
                               .arg(shownPath, error),
                           connectionName);
        }
    }
    tuneForReading(db);
    if (readOnly)
        return { OpenStatus::ReadOnly,
                 QStringLiteral("La base de datos %1 es de solo lectura: puede consultarse, "
                                "pero no se guardará ningún cambio.")
                     .arg(shownPath) };
    return { OpenStatus::Opened, {} };
}

void closeDatabase(const QString &connectionName)
{
    if (!QSqlDatabase::contains(connectionName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

} // namespace zolb::store
