#pragma once

// Real servers for the publication tests, each on 127.0.0.1 in a temporary folder, stopped with the object.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <pwd.h>
#include <unistd.h>

namespace zolb::test {

// Returns true only when the file opened and every byte of text was written. WriteOnly creates or
// truncates the file, so an empty text leaves an existing empty file.
inline bool writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// pyftpdlib serving <folder>/ftp with one user; "drop" cuts uploads halfway.
class FtpServer
{
public:
    // The mode is passed as the script's last argument. The script is given the ftp folder as its
    // root, and uploads to destination() land in the ftp/zolb subfolder that mkpath creates first.
    explicit FtpServer(const QString &mode = QStringLiteral("normal"))
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("ftp/zolb"));
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        { QStringLiteral(ZOLB_FTP_SERVER), m_dir.filePath(QStringLiteral("ftp")), user(),
                          password(), mode });
        // The script's first output line is taken as the port. If nothing arrives within 10 s, or
        // the line is not a number, toInt gives 0, so m_port stays 0 and isRunning() is false.
        if (m_process.waitForReadyRead(10000))
            m_port = m_process.readLine().trimmed().toInt();
    }
    // The body runs before the members are destroyed, and m_dir is destroyed last because it is
    // declared first. The process is therefore killed and reaped before the temporary folder is
    // deleted.
    ~FtpServer()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool isRunning() const { return m_port > 0; }
    int port() const { return m_port; }
    QString user() const { return QStringLiteral("zolb"); }
    QString password() const { return QStringLiteral("clave-ftp"); }
    QString folder() const { return m_dir.filePath(QStringLiteral("ftp/zolb")); }
    // Built from m_port as it stands, so a server that never started yields port 0 here.
    QString destination() const { return QStringLiteral("ftp://127.0.0.1:%1/zolb/").arg(m_port); }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
};

// Python's HTTPS server with a fresh self-signed certificate, serving <folder>/sitio (GET, PUT, MOVE).
class HttpsServer
{
public:
    HttpsServer()
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("sitio/zolb"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      { QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                        QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"),
                        QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                        QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"),
                        m_dir.filePath(QStringLiteral("key.pem")), QStringLiteral("-out"), certificate() });
        // If openssl fails or runs past 30 s, the server is never launched and m_port stays 0.
        if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
            return;
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        { QStringLiteral(ZOLB_HTTPS_SERVER), m_dir.filePath(QStringLiteral("sitio")), certificate(),
                          m_dir.filePath(QStringLiteral("key.pem")) });
        if (m_process.waitForReadyRead(10000))
            m_port = m_process.readLine().trimmed().toInt();
    }
    ~HttpsServer()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool isRunning() const { return m_port > 0; }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    QString certificate() const { return m_dir.filePath(QStringLiteral("cert.pem")); }
    // The folder the site serves as https://<host>/zolb/.
    QString folder() const { return m_dir.filePath(QStringLiteral("sitio/zolb")); }
    QString destination() const { return QStringLiteral("https://%1/zolb/").arg(host()); }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
};

// OpenSSH's sshd with a fresh host key and user key on a private port, serving SFTP to the
// user running the tests. known_hosts() names its host key; otherKey() is one it does not accept.
class SshServer
{
public:
    // Creates three ed25519 key pairs in the temporary folder: the host key sshd uses, the user
    // key whose public half becomes authorized_keys, and an "other" key that is never authorized.
    SshServer()
    {
        const QString d = m_dir.path();
        QDir(d).mkpath(QStringLiteral("sftp/zolb"));
        // A failed ssh-keygen returns with m_port 0 and m_error empty.
        if (!keygen(d + QStringLiteral("/host")) || !keygen(d + QStringLiteral("/user"))
            || !keygen(d + QStringLiteral("/other")))
            return;
        QFile::copy(d + QStringLiteral("/user.pub"), d + QStringLiteral("/authorized_keys"));
        // Listening on loopback without a port makes the OS pick a free one. The probe is closed
        // again so sshd can bind that port itself.
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost))
            return;
        const int port = probe.serverPort();
        probe.close();
        QFile hostKey(d + QStringLiteral("/host.pub"));
        hostKey.open(QIODevice::ReadOnly);
        // host.pub holds "type key comment". Only the first two fields go into known_hosts.
        const QList<QByteArray> parts = hostKey.readAll().split(' ');
        writeText(knownHosts(), QStringLiteral("[127.0.0.1]:%1 ").arg(port).toUtf8() + parts.value(0) + ' '
                                    + parts.value(1).trimmed() + '\n');
        // %2 is the temporary folder, so every file sshd reads lives there. StrictModes no stops
        // sshd from checking the ownership and modes of those files. With passwords,
        // keyboard-interactive and PAM off, only the authorized key can log in.
        const QString config = QStringLiteral("Port %1\nListenAddress 127.0.0.1\nHostKey %2/host\n"
                                              "PidFile %2/sshd.pid\nAuthorizedKeysFile %2/authorized_keys\n"
                                              "StrictModes no\nPasswordAuthentication no\n"
                                              "KbdInteractiveAuthentication no\nUsePAM no\n"
                                              "PermitRootLogin prohibit-password\nSubsystem sftp internal-sftp\n")
                                   .arg(port)
                                   .arg(d);
        writeText(d + QStringLiteral("/sshd_config"), config.toUtf8());
        if (geteuid() == 0)
            QDir().mkpath(QStringLiteral("/run/sshd")); // sshd's privilege separation needs it
        // Merging the channels lets the final readAll() capture what sshd logs to stderr under -e.
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        // -D keeps sshd in the foreground, so this QProcess owns it and can stop it. -f points it
        // at the generated config.
        m_process.start(QStringLiteral("/usr/sbin/sshd"),
                        { QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"),
                          d + QStringLiteral("/sshd_config") });
        QElapsedTimer clock;
        clock.start();
        // Tries to connect about every 100 ms for up to 10 s, and stops early if sshd exits. The
        // first successful connect marks the server running.
        while (clock.elapsed() < 10000 && m_process.state() != QProcess::NotRunning) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, quint16(port));
            if (socket.waitForConnected(500)) {
                m_port = port;
                return;
            }
            QThread::msleep(100);
        }
        // Reached only on timeout or when sshd has exited. error() then returns sshd's own log.
        m_error = QString::fromLocal8Bit(m_process.readAll());
    }
    ~SshServer()
    {
        // Asks sshd to exit with SIGTERM first, and kills it only if it is still running after 5
        // s.
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }
    bool isRunning() const { return m_port > 0; }
    QString error() const { return m_error; }
    int port() const { return m_port; }
    QString folder() const { return m_dir.filePath(QStringLiteral("sftp/zolb")); }
    QString destination() const
    {
        return QStringLiteral("sftp://127.0.0.1:%1%2/").arg(m_port).arg(folder());
    }
    // The login name of the effective user, which is the account the tests connect as.
    static QString user() { return QString::fromLocal8Bit(getpwuid(geteuid())->pw_name); }
    QString userKey() const { return m_dir.filePath(QStringLiteral("user")); }
    QString otherKey() const { return m_dir.filePath(QStringLiteral("other")); }
    QString knownHosts() const { return m_dir.filePath(QStringLiteral("known_hosts")); }
    // Rewrites the file as empty on every call and returns its path. A client given it has no host
    // key on record.
    QString emptyKnownHosts() const
    {
        const QString path = m_dir.filePath(QStringLiteral("known_hosts_vacio"));
        writeText(path, {});
        return path;
    }

private:
    // -N with an empty string means no passphrase, -q suppresses output, and -f writes path and
    // path.pub.
    static bool keygen(const QString &path)
    {
        QProcess p;
        p.start(QStringLiteral("ssh-keygen"), { QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                                                QStringLiteral("-N"), QString(), QStringLiteral("-f"), path });
        return p.waitForFinished(10000) && p.exitCode() == 0;
    }

    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
    QString m_error;
};

} // namespace zolb::test
