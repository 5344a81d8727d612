/*
 * Runs a throwaway PostgreSQL server for tests from a temporary folder. initdb creates a cluster
 * with password authentication, and pg_ctl starts it on a free loopback port. A password file
 * exported through PGPASSFILE then lets clients in this process log in without giving the
 * password. When tests run as root, every server program runs as the postgres user through
 * runuser, and that user owns the folder. exec opens a short-lived Qt SQL connection for
 * administrative statements, and shared keeps one server per process, stopped by a Qt post
 * routine.
 */
#include "support/loopback.h"
#include "support/pgserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zolb::test {

namespace {

QString binDir()
{
    // ZOLB_PG_BIN overrides the folder holding initdb and pg_ctl; otherwise a fixed path is used.
    const QByteArray configured = qgetenv("ZOLB_PG_BIN");
    return configured.isEmpty() ? QStringLiteral("/usr/lib/postgresql/15/bin") : QString::fromLocal8Bit(configured);
}

// Gives a path to the postgres user, which runs the server when the tests run as root.
bool handOver(const QString &path, const passwd *owner)
{
    return ::chown(QFile::encodeName(path).constData(), owner->pw_uid, owner->pw_gid) == 0;
}

} // namespace

PgServer::PgServer()
{
    const QString bin = binDir();
    if (!QFileInfo(bin + QStringLiteral("/initdb")).isExecutable()
        || !QFileInfo(bin + QStringLiteral("/pg_ctl")).isExecutable()) {
        m_error
            = QStringLiteral("PostgreSQL server programs not found in %1 (install the postgresql package)").arg(bin);
        return;
    }
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    m_data = m_dir.filePath(QStringLiteral("data"));
    // initdb reads the superuser's password from this file, so the password is never on a command
    // line.
    const QString passwordFile = m_dir.filePath(QStringLiteral("initdb-clave"));
    {
        QFile file(passwordFile);
        // Done in its own scope, so the file is closed and flushed before initdb reads it.
        if (!file.open(QIODevice::WriteOnly) || file.write(password().toUtf8() + '\n') < 0) {
            m_error = QStringLiteral("cannot write %1").arg(passwordFile);
            return;
        }
    }
    // initdb and the server refuse to run as root, so as root they run as postgres, who must own
    // the folder and be able to read the password file.
    m_asPostgres = ::geteuid() == 0;
    if (m_asPostgres) {
        const passwd *postgres = ::getpwnam("postgres");
        if (!postgres || !handOver(m_dir.path(), postgres) || !handOver(passwordFile, postgres)) {
            m_error = QStringLiteral("cannot hand the server folder to the postgres user");
            return;
        }
    }
    // With scram-sha-256 for every connection, clients need the password. --no-sync skips flushing
    // the new cluster to disk.
    if (!run(bin + QStringLiteral("/initdb"),
            { QStringLiteral("-D"), m_data, QStringLiteral("-U"), user(), QStringLiteral("--pwfile=") + passwordFile,
                QStringLiteral("-A"), QStringLiteral("scram-sha-256"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                QStringLiteral("--locale=C.UTF-8"), QStringLiteral("--no-sync") }))
        return;
    // The port is chosen only after initdb and is used by start and by the password file.
    m_port = freeLoopbackPort();
    if (!start())
        return;

    // Clients find the password the standard way: a PostgreSQL password file.
    const QString pgpass = m_dir.filePath(QStringLiteral("pgpass"));
    QFile file(pgpass);
    // A password-file line is host:port:database:user:password, where * matches any database.
    if (!file.open(QIODevice::WriteOnly)
        || file.write(QStringLiteral("%1:%2:*:%3:%4\n").arg(host()).arg(m_port).arg(user(), password()).toUtf8()) < 0) {
        m_error = QStringLiteral("cannot write %1").arg(pgpass);
        return;
    }
    // libpq ignores a password file that group or others can read, so it is limited to the owner.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.close();
    // Set only once the server runs. exec gives no password and relies on this file.
    qputenv("PGPASSFILE", QFile::encodeName(pgpass));
}

bool PgServer::start()
{
    // -k puts the Unix socket in the temporary folder. fsync, synchronous commit and full page
    // writes are off, trading crash safety for speed.
    const QString options = QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off "
                                           "-c synchronous_commit=off -c full_page_writes=off")
                                .arg(m_port)
                                .arg(m_dir.path());
    // With -w, pg_ctl returns only once the server accepts connections. m_running records the
    // outcome for the destructor.
    m_running = run(binDir() + QStringLiteral("/pg_ctl"),
        { QStringLiteral("-D"), m_data, QStringLiteral("-l"), m_dir.filePath(QStringLiteral("server.log")),
            QStringLiteral("-o"), options, QStringLiteral("-w"), QStringLiteral("start") });
    return m_running;
}

bool PgServer::stop()
{
    // "fast", as an administrator's restart: every session is ended and its client finds its connection gone.
    if (!run(binDir() + QStringLiteral("/pg_ctl"),
            { QStringLiteral("-D"), m_data, QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("-w"),
                QStringLiteral("stop") }))
        return false;
    // Reached only when pg_ctl stopped the server, so start can be called again afterwards.
    m_running = false;
    return true;
}

PgServer::~PgServer()
{
    // Immediate mode ends the server without a clean shutdown, and any failure is ignored because
    // there is nowhere to report it.
    if (m_running)
        run(binDir() + QStringLiteral("/pg_ctl"),
            { QStringLiteral("-D"), m_data, QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("-w"),
                QStringLiteral("stop") });
}

// Runs a server program in the temporary folder, as postgres via runuser when needed, with both
// output streams merged. A timeout, a crash or a nonzero exit puts the program's name, its output
// and the whole server log in m_error.
bool PgServer::run(const QString &program, const QStringList &arguments, int timeoutMs)
{
    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (m_asPostgres)
        process.start(QStringLiteral("runuser"),
            QStringList { QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), program }
                + arguments);
    else
        process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        m_error
            = QStringLiteral("%1 failed: %2%3")
                  .arg(QFileInfo(program).fileName(), process.errorString(), QString::fromLocal8Bit(process.readAll()));
        QFile log(m_dir.filePath(QStringLiteral("server.log")));
        if (log.open(QIODevice::ReadOnly))
            m_error += QString::fromLocal8Bit(log.readAll());
        return false;
    }
    return true;
}

bool PgServer::exec(const QString &database, const QString &statement)
{
    // The database object lives in an inner scope, so it is gone before removeDatabase, which
    // otherwise warns about a connection still in use.
    const QString name = QStringLiteral("pgserver-admin");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(host());
        db.setPort(m_port);
        db.setUserName(user());
        db.setDatabaseName(database);
        QSqlQuery query(db);
        // The query's error is preferred, and the connection's error is used when opening failed.
        ok = db.open() && query.exec(statement);
        if (!ok)
            m_error = query.lastError().isValid() ? query.lastError().text() : db.lastError().text();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

bool PgServer::createDatabase(const QString &name)
{
    // Run from the postgres database, because a database cannot be created or dropped while
    // connected to it.
    return exec(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE %1").arg(name));
}

bool PgServer::dropDatabase(const QString &name)
{
    // FORCE ends open sessions first, and IF EXISTS lets dropping a missing database succeed.
    return exec(QStringLiteral("postgres"), QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
}

PgServer &PgServer::shared()
{
    // Made on first use and kept even when it failed to start, so every later call sees the same
    // error.
    static PgServer *server = nullptr;
    if (!server) {
        server = new PgServer;
        // Stopped while the application still exists, also after failed tests.
        qAddPostRoutine([] {
            delete server;
            server = nullptr;
        });
    }
    return *server;
}

} // namespace zolb::test
