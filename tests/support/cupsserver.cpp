/*
 * Runs a private cupsd for tests in a temporary folder and drives it through the CUPS command-line
 * clients. The constructor writes the server's two configuration files, a pass-through filter
 * script and a printer description. It then forks and execs cupsd in the foreground and polls the
 * loopback port until the server accepts connections, and only then exports CUPS_SERVER. The queue
 * methods all go through run, which calls a client program against this server's address and puts
 * any failure, with the tail of the error log, in m_error. The destructor sends SIGTERM, and
 * SIGKILL if the server is still there after ten seconds.
 */
#include "support/cupsserver.h"
#include "support/loopback.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zolb::test {

namespace {

const QString kCupsd = QStringLiteral("/usr/sbin/cupsd");


bool answers(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(quint16(port));
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// Writes all of contents and only then sets the permissions. A failed open, a short write or a
// failed permission change gives false, which the constructor turns into an error.
bool writeFile(const QString &path, const QByteArray &contents, QFileDevice::Permissions permissions)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size()
        && file.setPermissions(permissions);
}

// Owner read-write and read for everyone else, because as root the server drops to the lp user,
// who must still read these files.
constexpr QFileDevice::Permissions kReadable
    = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
// The readable set plus execute for all, for the filter script and for the root folder that lp
// must pass through.
constexpr QFileDevice::Permissions kRunnable
    = kReadable | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;

// A printer description that hands PDF documents to one filter: ours, which passes them on unchanged.
// Letter and legal paper with a printable area, as an office laser printer has.
QByteArray ppd(const QString &filter)
{
    // The cupsFilter entry gives a MIME type, a cost and the filter program, so cupsd runs the
    // pass-through script on each PDF job. Sizes are in points: Letter is 612 by 792, or 8.5 by 11
    // inches at 72 points an inch.
    return QByteArrayLiteral("*PPD-Adobe: \"4.3\"\n"
                             "*FormatVersion: \"4.3\"\n"
                             "*FileVersion: \"1.0\"\n"
                             "*LanguageVersion: English\n"
                             "*LanguageEncoding: ISOLatin1\n"
                             "*PCFileName: \"ZOLBTEST.PPD\"\n"
                             "*Manufacturer: \"ZOLB\"\n"
                             "*Product: \"(Prueba)\"\n"
                             "*ModelName: \"ZOLB prueba\"\n"
                             "*ShortNickName: \"ZOLB prueba\"\n"
                             "*NickName: \"ZOLB prueba\"\n"
                             "*PSVersion: \"(3010.000) 0\"\n"
                             "*LanguageLevel: \"3\"\n"
                             "*ColorDevice: False\n"
                             "*DefaultColorSpace: Gray\n"
                             "*FileSystem: False\n"
                             "*Throughput: \"1\"\n"
                             "*LandscapeOrientation: Plus90\n"
                             "*TTRasterizer: Type42\n"
                             "*cupsFilter: \"application/pdf 0 ")
        + QFile::encodeName(filter)
        + QByteArrayLiteral("\"\n"
                            "*OpenUI *PageSize/Media Size: PickOne\n"
                            "*OrderDependency: 10 AnySetup *PageSize\n"
                            "*DefaultPageSize: Letter\n"
                            "*PageSize Letter/US Letter: \"<</PageSize[612 792]>>setpagedevice\"\n"
                            "*PageSize Legal/US Legal: \"<</PageSize[612 1008]>>setpagedevice\"\n"
                            "*CloseUI: *PageSize\n"
                            "*OpenUI *PageRegion: PickOne\n"
                            "*OrderDependency: 10 AnySetup *PageRegion\n"
                            "*DefaultPageRegion: Letter\n"
                            "*PageRegion Letter/US Letter: \"<</PageSize[612 792]>>setpagedevice\"\n"
                            "*PageRegion Legal/US Legal: \"<</PageSize[612 1008]>>setpagedevice\"\n"
                            "*CloseUI: *PageRegion\n"
                            "*DefaultImageableArea: Letter\n"
                            "*ImageableArea Letter/US Letter: \"18 36 594 756\"\n"
                            "*ImageableArea Legal/US Legal: \"18 36 594 972\"\n"
                            "*DefaultPaperDimension: Letter\n"
                            "*PaperDimension Letter/US Letter: \"612 792\"\n"
                            "*PaperDimension Legal/US Legal: \"612 1008\"\n");
}

} // namespace

CupsServer::CupsServer()
{
    // Without the daemon the object stays unstarted: isRunning is false and error() says what to
    // install.
    if (!QFileInfo(kCupsd).isExecutable()) {
        m_error = QStringLiteral("%1 not found (install the cups-daemon and cups-client packages)").arg(kCupsd);
        return;
    }
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    const QString root = m_dir.path();
    // The server runs filters as the lp user, who must reach the filter and the spool.
    QFile::setPermissions(root, kRunnable);
    for (const char *folder : { "spool/tmp", "cache", "state", "log", "out" })
        QDir(root).mkpath(QString::fromLatin1(folder));

    m_port = freeLoopbackPort();
    const QByteArray conf = QStringLiteral("LogLevel info\n"
                                           "Listen 127.0.0.1:%1\n"
                                           "Browsing No\n"
                                           "BrowseLocalProtocols none\n"
                                           "DefaultAuthType None\n"
                                           "DefaultEncryption Never\n"
                                           "WebInterface No\n"
                                           "PreserveJobHistory Yes\n"
                                           "<Location />\n  Order allow,deny\n  Allow 127.0.0.1\n</Location>\n"
                                           "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                                           "</Policy>\n")
                                .arg(m_port)
                                .toUtf8();
    QByteArray files = QStringLiteral("ServerRoot %1\n"
                                      "RequestRoot %1/spool\n"
                                      "TempDir %1/spool/tmp\n"
                                      "CacheDir %1/cache\n"
                                      "StateDir %1/state\n"
                                      "AccessLog %1/log/access_log\n"
                                      "ErrorLog %1/log/error_log\n"
                                      "PageLog %1/log/page_log\n"
                                      "FileDevice Yes\n")
                           .arg(root)
                           .toUtf8();
    // Only when started as root does cupsd switch users. SystemGroup root counts root's group
    // among the administrators, so lpadmin run as root is accepted.
    if (::geteuid() == 0)
        files += "User lp\nGroup lp\nSystemGroup root\n";
    const QString filter = m_dir.filePath(QStringLiteral("passthrough"));
    // The filter's path is written into the printer description, so the script must be at that
    // path. ${6:+"$6"} makes cat read the job file when CUPS passes one as the sixth argument, and
    // standard input otherwise.
    if (!writeFile(m_dir.filePath(QStringLiteral("cupsd.conf")), conf, kReadable)
        || !writeFile(m_dir.filePath(QStringLiteral("cups-files.conf")), files, kReadable)
        || !writeFile(filter, "#!/bin/sh\nexec cat ${6:+\"$6\"}\n", kRunnable)
        || !writeFile(m_dir.filePath(QStringLiteral("queue.ppd")), ppd(filter), kReadable)) {
        m_error = QStringLiteral("cannot write the server's configuration in %1").arg(root);
        return;
    }

    const pid_t pid = ::fork();
    if (pid == 0) {
        // Its own process group, so that stopping it reaches nothing else of this run; it goes with
        // the test when that ends without stopping it, and holds none of the test's output open.
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // Standard input, output and error all go to /dev/null, so the server's messages are only
        // in its log files.
        const int nowhere = ::open("/dev/null", O_RDWR);
        for (int fd = 0; fd <= 2; ++fd)
            ::dup2(nowhere, fd);
        // -f keeps cupsd in the foreground, so this pid is the server itself and waitpid sees it
        // stop. If exec fails, the child exits with 127, which waitUntilListening reports as a
        // stop at start.
        const QByteArray program = QFile::encodeName(kCupsd);
        const QByteArray confPath = QFile::encodeName(m_dir.filePath(QStringLiteral("cupsd.conf")));
        const QByteArray filesPath = QFile::encodeName(m_dir.filePath(QStringLiteral("cups-files.conf")));
        ::execl(program.constData(), program.constData(), "-f", "-c", confPath.constData(), "-s", filesPath.constData(),
            static_cast<char *>(nullptr));
        ::_exit(127);
    }
    // fork failed, so m_pid stays 0 and the destructor has nothing to stop.
    if (pid < 0) {
        m_error = QStringLiteral("cannot start cupsd");
        return;
    }
    m_pid = pid;
    if (!waitUntilListening())
        return;
    // Set only once the server answers, so that libcups and Qt print support in this process find
    // it.
    qputenv("CUPS_SERVER", address().toLatin1());
}

CupsServer::~CupsServer()
{
    // Nothing to stop when the server never started or stopped at start, where waitUntilListening
    // cleared m_pid.
    if (m_pid <= 0)
        return;
    ::kill(pid_t(m_pid), SIGTERM);
    int status = 0;
    // Polls every 20 ms, for up to ten seconds, for the server to exit after SIGTERM and reaps it.
    // After that it is killed and waited for without a limit.
    const QDeadlineTimer deadline(10000);
    while (::waitpid(pid_t(m_pid), &status, WNOHANG) == 0) {
        if (deadline.hasExpired()) {
            ::kill(pid_t(m_pid), SIGKILL);
            ::waitpid(pid_t(m_pid), &status, 0);
            break;
        }
        QThread::msleep(20);
    }
}

// Before each connection attempt, checks whether cupsd has already exited. On exit m_pid is
// cleared, so the destructor sends no signal, and m_error carries the error log. After 30 seconds
// it gives up but keeps m_pid, so the destructor still stops the server.
bool CupsServer::waitUntilListening()
{
    const QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        int status = 0;
        if (::waitpid(pid_t(m_pid), &status, WNOHANG) == pid_t(m_pid)) {
            m_pid = 0;
            m_error = QStringLiteral("cupsd stopped at start:\n%1").arg(log());
            return false;
        }
        if (answers(m_port))
            return true;
        QThread::msleep(50);
    }
    m_error = QStringLiteral("cupsd did not answer on %1:\n%2").arg(address(), log());
    return false;
}

// Runs a CUPS client with -h set to this server, in the C locale so its output is untranslated,
// and waits up to 30 seconds. A timeout, a crash or a nonzero exit counts as failure: m_error gets
// the command, Qt's error text, both output streams and the server log.
bool CupsServer::run(const QString &program, const QStringList &arguments, QString *output)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    environment.insert(QStringLiteral("CUPS_SERVER"), address());
    process.setProcessEnvironment(environment);
    process.start(program, QStringList { QStringLiteral("-h"), address() } + arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        m_error = QStringLiteral("%1 %2 failed: %3 %4%5\n%6")
                      .arg(program, arguments.join(u' '), process.errorString(),
                          QString::fromLocal8Bit(process.readAllStandardOutput()),
                          QString::fromLocal8Bit(process.readAllStandardError()), log());
        return false;
    }
    // Standard output is handed back only on success.
    if (output)
        *output = QString::fromLocal8Bit(process.readAllStandardOutput());
    return true;
}

bool CupsServer::addQueue(const QString &name)
{
    // -v sends each job to the file outputFile(name), -P uses the description the constructor
    // wrote, and -E enables the queue and lets it accept jobs.
    return run(QStringLiteral("lpadmin"),
        { QStringLiteral("-p"), name, QStringLiteral("-v"), QStringLiteral("file://") + outputFile(name),
            QStringLiteral("-P"), m_dir.filePath(QStringLiteral("queue.ppd")), QStringLiteral("-E") });
}

bool CupsServer::rejectJobs(const QString &name, const QString &reason)
{
    return run(QStringLiteral("cupsreject"), { QStringLiteral("-r"), reason, name });
}

bool CupsServer::removeQueue(const QString &name)
{
    return run(QStringLiteral("lpadmin"), { QStringLiteral("-x"), name });
}

QString CupsServer::outputFile(const QString &name) const
{
    return m_dir.filePath(QStringLiteral("out/") + name);
}

// Counts the non-empty lines of lpstat's completed-job listing, one line per job, so a queue with
// no finished jobs gives 0. Gives -1 when lpstat fails.
int CupsServer::completedJobs(const QString &name)
{
    QString listing;
    if (!run(QStringLiteral("lpstat"),
            { QStringLiteral("-W"), QStringLiteral("completed"), QStringLiteral("-o"), name }, &listing))
        return -1;
    return int(listing.split(u'\n', Qt::SkipEmptyParts).size());
}

QString CupsServer::log() const
{
    QFile file(m_dir.filePath(QStringLiteral("log/error_log")));
    // Only the last 4000 bytes are kept, so failure messages stay short. Gives empty text while
    // the log does not exist yet.
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll().right(4000)) : QString();
}

} // namespace zolb::test
