#pragma once

#include "base/installationsettings.h"

#include <QString>
#include <QTemporaryDir>

namespace zolb::test {

// A private PostgreSQL server for one test run: initdb into a temporary folder, started with
// pg_ctl on a free port of 127.0.0.1 and a socket in that folder, stopped and removed when the
// object goes. The server refuses to run as root, so under root it runs as the postgres user.
// Clients log in with a password that a PostgreSQL password file (PGPASSFILE) gives them.
class PgServer
{
public:
    PgServer();
    ~PgServer();
    PgServer(const PgServer &) = delete;
    PgServer &operator=(const PgServer &) = delete;

    bool isRunning() const { return m_running; }
    QString error() const { return m_error; }

    QString host() const { return QStringLiteral("127.0.0.1"); }
    int port() const { return m_port; }
    QString user() const { return QStringLiteral("zolb"); }
    QString password() const { return QStringLiteral("clave-de-prueba"); }
    // What a program folder's zolb.ini says to keep its store in database on this server.
    base::StoreSettings storeSettings(const QString &database) const
    {
        base::StoreSettings settings;
        settings.server = true;
        settings.host = host();
        settings.port = port();
        settings.database = database;
        settings.user = user();
        return settings;
    }

    // Stops the server as an administrator's restart does (connected clients are cut off), and starts it
    // again on the same port with the same data.
    bool stop();
    bool start();

    // Makes a new empty database, or drops one (also while clients are connected).
    bool createDatabase(const QString &name);
    bool dropDatabase(const QString &name);
    // Runs one statement as the server's administrator on the given database.
    bool exec(const QString &database, const QString &statement);

    // The server of this test process, started at first use and stopped at exit.
    static PgServer &shared();

private:
    bool run(const QString &program, const QStringList &arguments, int timeoutMs = 60000);

    QTemporaryDir m_dir;
    QString m_data;
    int m_port = 0;
    bool m_running = false;
    bool m_asPostgres = false;
    QString m_error;
};

} // namespace zolb::test
