/*
 * Sets up and tears down test program folders. The constructor writes zolb.ini as an installer
 * would, on the PostgreSQL backend points it at a fresh database on the shared test server, opens
 * the configured database on a connection name unique in the process, and writes the default
 * pictures if asked; a failing step leaves the folder invalid. The destructor closes that
 * connection and drops the server database. exec and scalar run prepared statements with
 * positional bindings on the session's connection.
 */
#include "support/testfolder.h"

#include "base/defaultpictures.h"
#include "base/installationsettings.h"
#include "store/serverdatabase.h"
#include "support/pgserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace zolb::test {

namespace {
// Counts folders made in this process; each folder takes the next number (test1, test2, ...) for
// its connection and server database, and it never goes down, so names are not reused.
int g_connections = 0;
}

QVariant scalarOn(const QString &connection, const QString &statement)
{
    // Needs a connection already open under that name; a failed statement or an empty result gives
    // an invalid QVariant.
    QSqlQuery query(QSqlDatabase::database(connection));
    if (!query.exec(statement) || !query.next())
        return {};
    return query.value(0);
}

bool writeInstalledSettings(const QString &ruta)
{
    // The defaults are written first, so the file holds every key before the host and contacts are
    // overwritten.
    if (!base::InstallationSettings::writeDefaultsIfMissing(ruta))
        return false;
    QSettings ini(QDir(ruta).filePath(base::InstallationSettings::kFileName), QSettings::IniFormat);
    ini.setValue(QStringLiteral("verificacion/host"), kTestHost);
    ini.setValue(QStringLiteral("verificacion/host_www"), kTestHostWww);
    // The office's own contact sets, as Qt's settings writer leaves them (the address in quotes, for its comma).
    const QStringList issue = { QStringLiteral("Carrera 7 # 45-10, Oficina 301"),
                                QStringLiteral("Tel. 601 7654321 Cel 310 7654321"),
                                QStringLiteral("contacto@transportes-prueba.co"),
                                QStringLiteral("gerencia@transportes-prueba.co"), QStringLiteral("310 7654321") };
    const QStringList reprint = { QStringLiteral("Carrera 7 # 45-10, Oficina 301"),
                                  QStringLiteral("Tel. 601 7654321 601 7654322"),
                                  QStringLiteral("contacto@transportes-prueba.co"),
                                  QStringLiteral("gerencia@transportes-prueba.co"), QStringLiteral("310 7654322") };
    // Key k takes entry k of each list; both lists hold five entries.
    for (int k = 0; k < base::InstallationSettings::kContactKeys.size(); ++k) {
        const QString &key = base::InstallationSettings::kContactKeys.at(k);
        ini.setValue(base::InstallationSettings::kIssueContactsSection + u'/' + key, issue.at(k));
        ini.setValue(base::InstallationSettings::kReprintContactsSection + u'/' + key, reprint.at(k));
    }
    // sync writes to disk now, so status reports a failed write.
    ini.sync();
    return ini.status() == QSettings::NoError;
}

TestFolder::TestFolder(Option pictures, const QString &parent)
    : m_dir(parent.isEmpty() ? QDir::tempPath() + QStringLiteral("/zolb-XXXXXX")
                             : QDir(parent).filePath(QStringLiteral("zolb-XXXXXX")))
    , m_connection(QStringLiteral("test%1").arg(++g_connections))
{
    session.ruta = m_dir.path();
    session.prompter = &prompter;
    // Database errors surface as critical messages through the scripted prompter, where tests can
    // read them in shown().
    session.database = store::Database(m_connection, [this](const QString &message) {
        prompter.message(nullptr, message, ui::MessageIcon::Critical, QString());
    });
    // Returning here leaves m_valid false.
    if (!writeInstalledSettings(m_dir.path()))
        return;
    if (onServer()) {
        PgServer &server = PgServer::shared();
        // E.g. process 4321's third folder gets zolb_4321_3; g_connections already holds this
        // folder's number.
        m_serverDatabase = QStringLiteral("zolb_%1_%2").arg(QCoreApplication::applicationPid()).arg(g_connections);
        if (!server.isRunning() || !server.createDatabase(m_serverDatabase)) {
            qWarning("PostgreSQL test server: %s", qPrintable(server.error()));
            // Clearing the name keeps the destructor from dropping a database that was never made.
            m_serverDatabase.clear();
            return;
        }
        // The server entry goes into zolb.ini before the open below, which reads it.
        base::writeStoreSettings(m_dir.path(), server.storeSettings(m_serverDatabase));
    }
    const store::OpenResult opened = store::openConfiguredDatabase(m_dir.path(), m_connection);
    if (!opened.usable())
        qWarning("%s", qPrintable(opened.message));
    // Valid only with the temporary folder made and the database usable; pictures are written only
    // when asked for.
    m_valid = m_dir.isValid() && opened.usable();
    if (pictures == WithPictures)
        m_valid = m_valid && base::writeDefaultPictures(m_dir.path());
}

TestFolder::~TestFolder()
{
    store::closeDatabase(m_connection);
    // Only a folder that made a server database drops one.
    if (!m_serverDatabase.isEmpty())
        PgServer::shared().dropDatabase(m_serverDatabase);
}

bool TestFolder::onServer()
{
    // Only the exact value postgresql selects the server; unset or any other value keeps the file
    // store.
    return qgetenv("ZOLB_TEST_BACKEND") == "postgresql";
}

bool TestFolder::exec(const QString &statement, const QVariantList &values)
{
    QSqlQuery query(session.database.connection());
    // Values bind in order to positional placeholders.
    query.prepare(statement);
    for (const QVariant &v : values)
        query.addBindValue(v);
    if (!query.exec()) {
        qWarning("%s: %s", qPrintable(statement), qPrintable(query.lastError().text()));
        return false;
    }
    return true;
}

QVariant TestFolder::scalar(const QString &statement, const QVariantList &values)
{
    QSqlQuery query(session.database.connection());
    query.prepare(statement);
    for (const QVariant &v : values)
        query.addBindValue(v);
    // An error and an empty result both give an invalid QVariant, so the caller cannot tell them
    // apart.
    if (!query.exec() || !query.next())
        return {};
    return query.value(0);
}

} // namespace zolb::test
