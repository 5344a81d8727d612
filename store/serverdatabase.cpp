#include "store/serverdatabase.h"

#include "store/actlog.h"
#include "store/pendingdocuments.h"

#include "store/schema.h"

#include "app/settingsfile.h"

#include <QDir>
#include <QSettings>
#include <QSqlError>

namespace zolb::store {

namespace {

QString iniPath(const QString &ruta)
{
    return SettingsFile::pathIn(ruta);
}

QString key(const char *name)
{
    return QLatin1String(kStoreSection) + QLatin1Char('/') + QLatin1String(name);
}

} // namespace

QString StoreSettings::server() const
{
    return QStringLiteral("%1:%2").arg(host).arg(port);
}

bool readStoreSettings(const QString &ruta, StoreSettings *settings, QString *message)
{
    *settings = {};
    const SettingsFile file(iniPath(ruta));
    if (file.state() == SettingsFile::State::Missing)
        return true;
    // A section that cannot be read might have chosen the server: the local file is never assumed.
    const SettingsSection section = file.section(QLatin1String(kStoreSection));
    if (!section.problem().isEmpty()) {
        *message = section.problem();
        return false;
    }
    const QString motor = section.value(QStringLiteral("motor")).trimmed().toLower();
    if (motor.isEmpty() || motor == QLatin1String("sqlite"))
        return true;
    if (motor != QLatin1String("postgresql")) {
        *message = QStringLiteral("En zolb.ini, [%1] motor=%2 no es un motor conocido: escriba sqlite o postgresql.")
                       .arg(QLatin1String(kStoreSection), motor);
        return false;
    }
    for (const char *secret : { "clave", "contrasena", "password" }) {
        if (section.contains(QLatin1String(secret))) {
            *message = QStringLiteral("zolb.ini no debe guardar la contraseña del servidor ([%1] %2). Bórrela de ahí "
                                      "y póngala en el archivo de contraseñas de PostgreSQL (~/.pgpass) o en la "
                                      "variable de entorno PGPASSWORD.")
                           .arg(QLatin1String(kStoreSection), QLatin1String(secret));
            return false;
        }
    }
    settings->backend = Backend::Postgres;
    settings->host = section.value(QStringLiteral("host"), QStringLiteral("localhost")).trimmed();
    settings->database = section.value(QStringLiteral("base"), QStringLiteral("zolb")).trimmed();
    settings->user = section.value(QStringLiteral("usuario")).trimmed();
    const QString port = section.value(QStringLiteral("puerto"), QStringLiteral("5432")).trimmed();
    bool ok = false;
    settings->port = port.toInt(&ok);
    if (!ok || settings->port <= 0 || settings->port > 65535) {
        *message = QStringLiteral("En zolb.ini, [%1] puerto=%2 no es un puerto válido (por ejemplo, 5432).")
                       .arg(QLatin1String(kStoreSection), port);
        return false;
    }
    return true;
}

bool writeStoreSettings(const QString &ruta, const StoreSettings &settings)
{
    QSettings ini(iniPath(ruta), QSettings::IniFormat);
    ini.setValue(
        key("motor"), settings.backend == Backend::Postgres ? QStringLiteral("postgresql") : QStringLiteral("sqlite"));
    if (settings.backend == Backend::Postgres) {
        ini.setValue(key("host"), settings.host);
        ini.setValue(key("puerto"), settings.port);
        ini.setValue(key("base"), settings.database);
        ini.setValue(key("usuario"), settings.user);
    }
    ini.sync();
    return ini.status() == QSettings::NoError;
}

OpenResult openServerDatabase(const StoreSettings &settings, const QString &connectionName)
{
    closeDatabase(connectionName);
    OpenResult result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
        db.setHostName(settings.host);
        db.setPort(settings.port);
        db.setDatabaseName(settings.database);
        db.setUserName(settings.user);
        db.setConnectOptions(QStringLiteral("connect_timeout=10;application_name=zolb"));
        const QString where
            = QStringLiteral("el servidor de base de datos PostgreSQL %1 (base de datos «%2», usuario «%3»)")
                  .arg(settings.server(), settings.database, settings.user);
        QString error;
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
                    .arg(where, db.lastError().text().trimmed(), QLatin1String(kStoreSection)) };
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
        if (!ensurePendingDocumentsTable(db, &error) || !ensureActLogTable(db, &error))
            result = { OpenStatus::Failed, QStringLiteral("No se pudieron preparar las tablas:\n%1").arg(error.text()) };
    }
    if (!result.usable())
        closeDatabase(connectionName);
    return result;
}

OpenResult openConfiguredDatabase(const QString &ruta, const QString &connectionName)
{
    StoreSettings settings;
    QString message;
    if (!readStoreSettings(ruta, &settings, &message)) {
        closeDatabase(connectionName);
        return { OpenStatus::Failed, message };
    }
    if (settings.backend == Backend::Postgres) {
        // The server's acts are noted in this program folder, beside its settings.
        setHeadFile(connectionName, QDir(ruta).filePath(QLatin1String(kServerHeadFileName)));
        return openServerDatabase(settings, connectionName);
    }
    return openProgramDatabase(ruta, connectionName);
}

} // namespace zolb::store
