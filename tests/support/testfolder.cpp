#include "support/testfolder.h"

#include "app/defaultpictures.h"
#include "output/installationsettings.h"

#include <QDir>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace zolb::test {

namespace {
int g_connections = 0;
}

bool writeInstalledSettings(const QString &ruta)
{
    if (!output::InstallationSettings::writeDefaultsIfMissing(ruta))
        return false;
    QSettings ini(QDir(ruta).filePath(output::InstallationSettings::kFileName), QSettings::IniFormat);
    ini.setValue(QStringLiteral("verificacion/host"), kTestHost);
    ini.setValue(QStringLiteral("verificacion/host_www"), kTestHostWww);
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
    session.database = store::Database(m_connection, [this](const QString &message) {
        prompter.message(nullptr, message, MessageIcon::Critical, QString());
    });
    const store::OpenResult opened = store::openProgramDatabase(m_dir.path(), m_connection);
    m_valid = m_dir.isValid() && opened.usable() && writeInstalledSettings(m_dir.path());
    if (pictures == WithPictures)
        m_valid = m_valid && writeDefaultPictures(m_dir.path());
}

TestFolder::~TestFolder()
{
    store::closeDatabase(m_connection);
}

bool TestFolder::exec(const QString &statement, const QVariantList &values)
{
    QSqlQuery query(session.database.connection());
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
    if (!query.exec() || !query.next())
        return {};
    return query.value(0);
}

} // namespace zolb::test
