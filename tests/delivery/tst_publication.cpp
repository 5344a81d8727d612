/*
 * Exercises PublicationService and Publisher against local FTP, SFTP and HTTPS servers and a plain
 * folder, each configured through the publicacion group of the test folder's zolb.ini. Servers and
 * credential files are made once in initTestCase and shared by all cases, so cases that leave
 * files on a site use distinct document numbers. Most cases write a pdf with writeDocument, call
 * publish() or start(), wait until the service is idle, then check the remote file, the waiting
 * queue and its recorded error. Failing cases then switch to a good configuration and a new
 * service, to show that the queued document is published whole on retry.
 */
#include "delivery/publicationservice.h"
#include "delivery/publisher.h"
#include "publishservers.h"
#include "store/documenttable.h"
#include "support/testfolder.h"

#include <QRandomGenerator>
#include <QSettings>
#include <QtTest>

#include <memory>

using namespace zolb;

namespace {

// Document number shared by the cases that do not need one of their own.
const QString kNumber = QStringLiteral("202612130000100012345");

// Returns an empty array when the file cannot be opened, so a missing remote file shows up as a
// content mismatch.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A document of its own bytes each time, large enough to need several writes.
QByteArray writeDocument(const test::TestFolder &folder, const QString &number)
{
    // Keeps the header and fills the rest of 300 KiB (307200 bytes) with random bytes, so each
    // call differs from the last and a replacement is visible in the comparison.
    QByteArray bytes("%PDF-1.4\n");
    bytes.resize(300 * 1024);
    // Starts at 9, the length of %PDF-1.4 plus its newline, leaving the header intact.
    for (qsizetype i = 9; i < bytes.size(); ++i)
        bytes[i] = char(QRandomGenerator::global()->bounded(256));
    QDir(folder.path()).mkpath(QStringLiteral("pdf"));
    test::writeText(folder.file(QStringLiteral("pdf/%1.pdf").arg(number)), bytes);
    // With a server the save stores the document in the database too, whence it is published.
    if (store::keepsDocuments(folder.session.database.connection()))
        store::putDocument(folder.session.database.connection(), number, bytes, nullptr);
    return bytes;
}

} // namespace

class tst_Publication : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void publishesAndReplaces_data();
    void publishesAndReplaces();
    void failureKeepsTheDocumentQueued_data();
    void failureKeepsTheDocumentQueued();
    void queuedDocumentsGoAtStart();
    void withoutDestinationNothingIsQueued();
    void onlyDigitsNameTheRemoteFile();
    void fetchBackCompares_data();
    void fetchBackCompares();

private:
    void configure(const test::TestFolder &folder, const QMap<QString, QString> &values);
    void configureGood(const test::TestFolder &folder, const QString &kind, QString *publishedFolder);
    void waitIdle(delivery::PublicationService &service);

    // Started once in initTestCase and shared by every case.
    std::unique_ptr<test::FtpServer> m_ftp;
    std::unique_ptr<test::SshServer> m_ssh;
    std::unique_ptr<test::HttpsServer> m_https;
    QTemporaryDir m_files;
};

void tst_Publication::initTestCase()
{
    m_ftp = std::make_unique<test::FtpServer>();
    QVERIFY2(m_ftp->isRunning(), "the FTP server (python3-pyftpdlib) did not start");
    m_ssh = std::make_unique<test::SshServer>();
    QVERIFY2(m_ssh->isRunning(), qPrintable(m_ssh->error()));
    m_https = std::make_unique<test::HttpsServer>();
    QVERIFY2(m_https->isRunning(), "the HTTPS server (python3, openssl) did not start");
    // netrc carries the real FTP login; netrc-mala has the same user with a wrong password, for
    // the login-refused row.
    test::writeText(m_files.filePath(QStringLiteral("netrc")),
                    QStringLiteral("machine 127.0.0.1 login %1 password %2\n")
                        .arg(m_ftp->user(), m_ftp->password())
                        .toUtf8());
    test::writeText(m_files.filePath(QStringLiteral("netrc-mala")),
                    QStringLiteral("machine 127.0.0.1 login %1 password otra\n").arg(m_ftp->user()).toUtf8());
    QDir(m_files.path()).mkpath(QStringLiteral("sitio"));
}

// Removes the whole publicacion group first, so keys from an earlier configure never linger, then
// always adds espera set to 2.
void tst_Publication::configure(const test::TestFolder &folder, const QMap<QString, QString> &values)
{
    QSettings ini(folder.file(QStringLiteral("zolb.ini")), QSettings::IniFormat);
    ini.remove(QStringLiteral("publicacion"));
    ini.beginGroup(QStringLiteral("publicacion"));
    for (auto it = values.begin(); it != values.end(); ++it)
        ini.setValue(it.key(), it.value());
    ini.setValue(QStringLiteral("espera"), 2);
    ini.endGroup();
}

// Writes a working configuration for kind and reports, through publishedFolder, the local folder
// where that site's files land. Any kind other than file, ftp and https is configured as SFTP.
void tst_Publication::configureGood(const test::TestFolder &folder, const QString &kind, QString *publishedFolder)
{
    if (kind == QLatin1String("file")) {
        configure(folder, { { QStringLiteral("destino"),
                              QUrl::fromLocalFile(m_files.filePath(QStringLiteral("sitio"))).toString() } });
        *publishedFolder = m_files.filePath(QStringLiteral("sitio"));
    } else if (kind == QLatin1String("ftp")) {
        configure(folder, { { QStringLiteral("destino"), m_ftp->destination() },
                            { QStringLiteral("netrc"), m_files.filePath(QStringLiteral("netrc")) } });
        *publishedFolder = m_ftp->folder();
    } else if (kind == QLatin1String("https")) {
        configure(folder, { { QStringLiteral("destino"), m_https->destination() },
                            { QStringLiteral("certificados"), m_https->certificate() } });
        *publishedFolder = m_https->folder();
    } else {
        configure(folder, { { QStringLiteral("destino"), m_ssh->destination() },
                            { QStringLiteral("usuario"), test::SshServer::user() },
                            { QStringLiteral("clave_ssh"), m_ssh->userKey() },
                            { QStringLiteral("hosts_conocidos"), m_ssh->knownHosts() } });
        *publishedFolder = m_ssh->folder();
    }
}

// Polls isBusy() for up to 30 seconds and fails the case if the service is still working by then.
void tst_Publication::waitIdle(delivery::PublicationService &service)
{
    QTRY_VERIFY_WITH_TIMEOUT(!service.isBusy(), 30000);
}

void tst_Publication::publishesAndReplaces_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("file:// folder") << QStringLiteral("file");
    QTest::newRow("ftp") << QStringLiteral("ftp");
    QTest::newRow("sftp") << QStringLiteral("sftp");
    QTest::newRow("https (WebDAV)") << QStringLiteral("https");
}

void tst_Publication::publishesAndReplaces()
{
    QFETCH(QString, kind);
    test::TestFolder folder;
    QVERIFY(folder.isValid());
    QString site;
    configureGood(folder, kind, &site);
    delivery::PublicationService service(folder.session.database, folder.path());
    QSignalSpy published(&service, &delivery::PublicationService::published);

    // The first publish creates the remote file and leaves nothing waiting.
    const QByteArray first = writeDocument(folder, kNumber);
    service.publish(kNumber);
    waitIdle(service);
    QCOMPARE(published.count(), 1);
    QCOMPARE(readAll(site + QStringLiteral("/") + kNumber + QStringLiteral(".pdf")), first);
    QCOMPARE(service.waitingCount(), 0);

    // A modification replaces the published document; nothing half-made stays beside it.
    const QByteArray second = writeDocument(folder, kNumber);
    service.publish(kNumber);
    waitIdle(service);
    QCOMPARE(readAll(site + QStringLiteral("/") + kNumber + QStringLiteral(".pdf")), second);
    // QDir::Hidden makes dot-files count too, so any leftover hidden file would add a second
    // entry.
    QCOMPARE(QDir(site).entryList(QDir::Files | QDir::Hidden), QStringList { kNumber + QStringLiteral(".pdf") });
    QCOMPARE(service.waitingCount(), 0);
}

// fault names what is broken, and hint is a word the recorded error must contain.
void tst_Publication::failureKeepsTheDocumentQueued_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("hint");
    QTest::newRow("ftp refuses the login") << QStringLiteral("ftp") << QStringLiteral("login") << QStringLiteral("credenciales");
    QTest::newRow("ftp hangs") << QStringLiteral("ftp") << QStringLiteral("hang") << QStringLiteral("dejó de responder");
    QTest::newRow("ftp drops halfway") << QStringLiteral("ftp") << QStringLiteral("drop") << QStringLiteral("se cortó");
    QTest::newRow("sftp refuses the key") << QStringLiteral("sftp") << QStringLiteral("login") << QStringLiteral("credenciales");
    QTest::newRow("sftp unknown host") << QStringLiteral("sftp") << QStringLiteral("unknown") << QStringLiteral("hosts_conocidos");
    QTest::newRow("sftp missing folder") << QStringLiteral("sftp") << QStringLiteral("folder") << QStringLiteral("carpeta");
    QTest::newRow("file missing folder") << QStringLiteral("file") << QStringLiteral("folder") << QStringLiteral("no existe");
    QTest::newRow("https unknown certificate") << QStringLiteral("https") << QStringLiteral("certificate") << QStringLiteral("certificado");
    QTest::newRow("password in zolb.ini") << QStringLiteral("ftp") << QStringLiteral("password") << QStringLiteral("contraseña");
}

void tst_Publication::failureKeepsTheDocumentQueued()
{
    QFETCH(QString, kind);
    QFETCH(QString, fault);
    QFETCH(QString, hint);
    test::TestFolder folder;
    QVERIFY(folder.isValid());
    std::unique_ptr<test::FtpServer> dropping;
    // Created for every row, though only the hang row uses its port as an FTP destination.
    QTcpServer silent; // listens, never answers
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    const QString netrc = m_files.filePath(QStringLiteral("netrc"));
    QString site;

    // Branches are tried in order, so fault picks the setup before kind does, except login, which
    // differs between ftp and sftp.
    if (fault == QLatin1String("login") && kind == QLatin1String("ftp")) {
        configure(folder, { { QStringLiteral("destino"), m_ftp->destination() },
                            { QStringLiteral("netrc"), m_files.filePath(QStringLiteral("netrc-mala")) } });
        site = m_ftp->folder();
    } else if (fault == QLatin1String("hang")) {
        // No site is set here, so the absence check below is skipped for this row.
        configure(folder, { { QStringLiteral("destino"), QStringLiteral("ftp://127.0.0.1:%1/zolb/").arg(silent.serverPort()) },
                            { QStringLiteral("netrc"), netrc } });
    } else if (fault == QLatin1String("drop")) {
        dropping = std::make_unique<test::FtpServer>(QStringLiteral("drop"));
        QVERIFY(dropping->isRunning());
        configure(folder, { { QStringLiteral("destino"), dropping->destination() }, { QStringLiteral("netrc"), netrc } });
        site = dropping->folder();
    } else if (fault == QLatin1String("password")) {
        // The password is given as clave in zolb.ini instead of through a netrc file, and the
        // error must mention contraseña.
        configure(folder, { { QStringLiteral("destino"), m_ftp->destination() },
                            { QStringLiteral("clave"), m_ftp->password() } });
        site = m_ftp->folder();
    } else if (fault == QLatin1String("certificate")) {
        // No certificados key is written, so the server's certificate is not supplied.
        configure(folder, { { QStringLiteral("destino"), m_https->destination() } });
        site = m_https->folder();
    } else if (kind == QLatin1String("sftp")) {
        QMap<QString, QString> values { { QStringLiteral("destino"), m_ssh->destination() },
                                        { QStringLiteral("usuario"), test::SshServer::user() },
                                        { QStringLiteral("clave_ssh"), m_ssh->userKey() },
                                        { QStringLiteral("hosts_conocidos"), m_ssh->knownHosts() } };
        // The SFTP rows start from the good values and break one key: the user key, the
        // known-hosts file, or the destination path.
        if (fault == QLatin1String("login"))
            values[QStringLiteral("clave_ssh")] = m_ssh->otherKey();
        else if (fault == QLatin1String("unknown"))
            values[QStringLiteral("hosts_conocidos")] = m_ssh->emptyKnownHosts();
        else
            values[QStringLiteral("destino")] = m_ssh->destination() + QStringLiteral("no-existe/");
        configure(folder, values);
        site = m_ssh->folder();
    } else {
        // Remaining row: a file destination whose folder does not exist; site stays empty.
        configure(folder, { { QStringLiteral("destino"),
                              QUrl::fromLocalFile(m_files.filePath(QStringLiteral("no-existe"))).toString() } });
    }

    // Each case its own number: the sites are shared by the cases.
    static int serial = 0;
    // serial is static, so each row gets its own number; the third row, for example, gives
    // 2026121300002000 followed by 00003.
    const QString number = QStringLiteral("2026121300002000%1").arg(++serial, 5, 10, QLatin1Char('0'));
    const QByteArray bytes = writeDocument(folder, number);
    {
        delivery::PublicationService service(folder.session.database, folder.path());
        QSignalSpy failed(&service, &delivery::PublicationService::failed);
        service.publish(number);
        waitIdle(service);
        QCOMPARE(failed.count(), 1);
        const QList<store::QueuedPublication> waiting = service.waiting();
        QCOMPARE(waiting.size(), 1);
        QCOMPARE(waiting.first().nzolb, number);
        // One failed try counts as one attempt.
        QCOMPARE(waiting.first().attempts, 1);
        QVERIFY2(waiting.first().lastError.contains(hint), qPrintable(waiting.first().lastError));
        // Rows without a reachable site leave site empty and skip this check.
        if (!site.isEmpty())
            QVERIFY(!QFileInfo::exists(site + QStringLiteral("/") + number + QStringLiteral(".pdf")));
    }
    // The document survives the failure: the pdf is untouched and a retry on a sound destination publishes it whole.
    QCOMPARE(readAll(folder.file(QStringLiteral("pdf/%1.pdf").arg(number))), bytes);
    // Also resets site, since the failing row may have pointed at another server or at none.
    configureGood(folder, kind, &site);
    delivery::PublicationService service(folder.session.database, folder.path());
    // The new service finds the document still queued but sends it only when retryNow() is called.
    QCOMPARE(service.waitingCount(), 1);
    service.retryNow();
    waitIdle(service);
    QCOMPARE(service.waitingCount(), 0);
    QCOMPARE(readAll(site + QStringLiteral("/") + number + QStringLiteral(".pdf")), bytes);
}

// Queues the number directly in the database before any service exists. start() must publish it,
// and the last waitingChanged must report zero.
void tst_Publication::queuedDocumentsGoAtStart()
{
    test::TestFolder folder;
    QVERIFY(folder.isValid());
    QString site;
    configureGood(folder, QStringLiteral("file"), &site);
    const QByteArray bytes = writeDocument(folder, kNumber);
    // The queue table is ensured before queuePublication is called.
    QVERIFY(store::ensurePublicationQueueTable(folder.session.database.connection()));
    QVERIFY(store::queuePublication(folder.session.database.connection(), kNumber));

    delivery::PublicationService service(folder.session.database, folder.path());
    QSignalSpy counts(&service, &delivery::PublicationService::waitingChanged);
    service.start();
    waitIdle(service);
    QCOMPARE(readAll(site + QStringLiteral("/") + kNumber + QStringLiteral(".pdf")), bytes);
    QCOMPARE(counts.last().first().toInt(), 0);
}

// With no publicacion group written, publish() does nothing: the service never becomes busy and
// nothing is queued.
void tst_Publication::withoutDestinationNothingIsQueued()
{
    test::TestFolder folder;
    QVERIFY(folder.isValid());
    writeDocument(folder, kNumber);
    delivery::PublicationService service(folder.session.database, folder.path());
    service.publish(kNumber);
    QVERIFY(!service.isBusy());
    QCOMPARE(service.waitingCount(), 0);
}

// Calls Publisher directly with a number that holds path parts; it must fail with a message and
// leave no file named like 1.pdf in sitio.
void tst_Publication::onlyDigitsNameTheRemoteFile()
{
    base::PublicationSettings settings;
    settings.destination = QUrl::fromLocalFile(m_files.filePath(QStringLiteral("sitio"))).toString();
    delivery::Publisher publisher(settings);
    test::writeText(m_files.filePath(QStringLiteral("x.pdf")), "%PDF");
    const delivery::PublishResult result = publisher.publish(QStringLiteral("../../etc/1"), m_files.filePath(QStringLiteral("x.pdf")));
    QVERIFY(!result.ok);
    QVERIFY(!result.message.isEmpty());
    // filter() matches substrings, so any name containing 1.pdf would fail the check.
    QVERIFY(QDir(m_files.filePath(QStringLiteral("sitio"))).entryList(QDir::Files).filter(QStringLiteral("1.pdf")).isEmpty());
}

void tst_Publication::fetchBackCompares_data()
{
    QTest::addColumn<bool>("sameFolder");
    QTest::newRow("the site serves what was sent") << true;
    QTest::newRow("the destination is not the site's folder") << false;
}

// comprobar=si: the document is read back from https://<host>/zolb/<number>.pdf; a mismatch is a failure.
void tst_Publication::fetchBackCompares()
{
    QFETCH(bool, sameFolder);
    test::TestFolder folder;
    QVERIFY(folder.isValid());
    // Publishing into the HTTPS server's own folder lets the read-back find the same bytes;
    // publishing into sitio leaves the server without the file.
    const QString target = sameFolder ? m_https->folder() : m_files.filePath(QStringLiteral("sitio"));
    configure(folder, { { QStringLiteral("destino"), QUrl::fromLocalFile(target).toString() },
                        { QStringLiteral("comprobar"), QStringLiteral("si") },
                        { QStringLiteral("certificados"), m_https->certificate() } });
    {
        QSettings ini(folder.file(QStringLiteral("zolb.ini")), QSettings::IniFormat);
        // Written in a separate verificacion group after configure, which removes only
        // publicacion, so this key survives.
        ini.setValue(QStringLiteral("verificacion/host"), m_https->host());
    }
    // This static is separate from the one in failureKeepsTheDocumentQueued, and the different
    // number prefix keeps the two cases' files apart.
    static int serial = 0;
    const QString number = QStringLiteral("2026121300003000%1").arg(++serial, 5, 10, QLatin1Char('0'));
    writeDocument(folder, number);
    delivery::PublicationService service(folder.session.database, folder.path());
    service.publish(number);
    waitIdle(service);
    if (sameFolder) {
        QCOMPARE(service.waitingCount(), 0);
    } else {
        QCOMPARE(service.waitingCount(), 1);
        QVERIFY2(service.waiting().first().lastError.contains(QStringLiteral("no entrega el mismo archivo")),
                 qPrintable(service.waiting().first().lastError));
    }
}

// QTEST_GUILESS_MAIN runs the cases without a widget application, which none of them needs.
QTEST_GUILESS_MAIN(tst_Publication)
#include "tst_publication.moc"
