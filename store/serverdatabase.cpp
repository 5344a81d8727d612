/*
 * Opens the PostgreSQL store under a named Qt connection and readies its tables, or opens the
 * local file when the settings choose no server. openServerDatabase connects, lets
 * prepareServerSchema find, create or refuse the schema, then adds the vehicle paper columns,
 * followed by the pending-document, act-log, document and publication-queue tables in that order.
 * A result that is not usable carries a Spanish message naming the server, and closeDatabase is
 * called on the name before returning.
 */
#include "store/serverdatabase.h"

#include "store/actlog.h"
#include "store/documenttable.h"
#include "store/pendingdocuments.h"
#include "store/publicationqueue.h"

#include "store/schema.h"


#include <QDir>
#include <QSqlError>

namespace zolb::store {

OpenResult openServerDatabase(const base::StoreSettings &settings, const QString &connectionName)
{
    // Any earlier connection under this name is closed before addDatabase reuses the name.
    closeDatabase(connectionName);
    OpenResult result;
    {
        // This handle lives only in this block, so no copy of it is alive when closeDatabase may
        // run at the end.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
        db.setHostName(settings.host);
        db.setPort(settings.port);
        db.setDatabaseName(settings.database);
        db.setUserName(settings.user);
        // These are libpq options: a server out of reach fails after about ten seconds instead of
        // waiting indefinitely, and the session is labelled zolb on the server.
        db.setConnectOptions(QStringLiteral("connect_timeout=10;application_name=zolb"));
        const QString where
            = QStringLiteral("el servidor de base de datos PostgreSQL %1 (base de datos «%2», usuario «%3»)")
                  .arg(settings.serverName(), settings.database, settings.user);
        QString error;
        // isValid is false when Qt could not load the QPSQL driver plugin.
        if (!db.isValid()) {
            result = { OpenStatus::Failed,
                QStringLiteral("No se pudo usar %1: falta el controlador de PostgreSQL de Qt "
                               "(paquete libqt6sql6-psql).")
                    .arg(where) };
        } else if (!db.open()) {
            result = { OpenStatus::Failed,
                QStringLiteral("No se pudo conectar con %1:\n%2\nRevise la red, el servidor y la sección [%3] "
                               "de zolb.ini. El programa no usa el archivo local zolb.mdb mientras esa sección "
                               "elija el servidor.")
                    .arg(where, db.lastError().text().trimmed(), QLatin1String(base::kStoreSection)) };
        } else {
            switch (prepareServerSchema(db, &error)) {
            case ServerSchema::Ready:
                result = { OpenStatus::Opened, {} };
                break;
            case ServerSchema::Created:
                result = { OpenStatus::Created, {} };
                break;
            case ServerSchema::NotOurs:
                result = { OpenStatus::NotOurs,
                    QStringLiteral("La base de datos de %1 ya tiene tablas que no son de este programa. "
                                   "No se ha modificado: indique en zolb.ini una base de datos vacía o la "
                                   "del programa.")
                        .arg(where) };
                break;
            case ServerSchema::Failed:
                result = { OpenStatus::Failed,
                    QStringLiteral("No se pudieron preparar las tablas en %1:\n%2").arg(where, error) };
                break;
            }
        }
    }
    if (result.usable()) {
        QSqlError error;
        const QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        QString columnsError;
        // ensureVehiclePaperColumns takes a non-const database; this copy shares the same
        // connection.
        QSqlDatabase writable = db;
        // The other tables are prepared only once the columns are in. The || chain stops at the
        // first one that fails, and its error is the one reported.
        if (!ensureVehiclePaperColumns(writable, &columnsError))
            result = { OpenStatus::Failed,
                       QStringLiteral("No se pudieron añadir a la tabla de vehículos las fechas de sus documentos:\n%1")
                           .arg(columnsError) };
        else if (!ensurePendingDocumentsTable(db, &error) || !ensureActLogTable(db, &error)
                 || !ensureDocumentTable(db, &error) || !ensurePublicationQueueTable(db, &error))
            result = { OpenStatus::Failed, QStringLiteral("No se pudieron preparar las tablas:\n%1").arg(error.text()) };
    }
    if (!result.usable())
        closeDatabase(connectionName);
    return result;
}

OpenResult openConfiguredDatabase(const QString &ruta, const QString &connectionName)
{
    base::StoreSettings settings;
    QString message;
    // An unreadable zolb.ini also closes the name and returns the reader's message.
    if (!base::readStoreSettings(ruta, &settings, &message)) {
        closeDatabase(connectionName);
        return { OpenStatus::Failed, message };
    }
    if (settings.server) {
        // The server's acts are noted in this program folder, beside its settings.
        setHeadFile(connectionName, QDir(ruta).filePath(QLatin1String(kServerHeadFileName)));
        return openServerDatabase(settings, connectionName);
    }
    // Without a server, the program folder's own file is opened; a failing server never reaches
    // this line.
    return openProgramDatabase(ruta, connectionName);
}

} // namespace zolb::store
