#include "bench/harness.h"
#include "output/publicationservice.h"
#include "output/publishservers.h"
#include "store/database.h"
#include "store/publicationqueue.h"
#include "store/serverdatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSettings>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace zolb::bench {

namespace {

constexpr int kDocuments = 1000;

void run(const QString &ruta, const store::Database &database)
{
    QByteArray bytes(80 * 1024, Qt::Uninitialized); // about an extract's PDF
    for (char &c : bytes)
        c = char(QRandomGenerator::global()->bounded(256));
    QSqlDatabase db = database.connection();
    store::ensurePublicationQueueTable(db);
    db.transaction();
    for (int i = 0; i < kDocuments; ++i) {
        const QString number = QStringLiteral("2080034142026%1").arg(i, 8, 10, QLatin1Char('0'));
        test::writeText(QDir(ruta).filePath(QStringLiteral("pdf/%1.pdf").arg(number)), bytes);
        store::queuePublication(db, number);
    }
    db.commit();

    {
        output::PublicationService service(database, ruta);
        qint64 longest = 0;
        QElapsedTimer sinceTick;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longest = std::max(longest, sinceTick.restart());
        });
        ticker.start(5);
        sinceTick.start();
        QElapsedTimer clock;
        clock.start();
        service.retryNow();
        while (service.isBusy())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        const double seconds = clock.elapsed() / 1000.0;
        const int left = service.waitingCount();
        std::printf("%-60s %10.1f doc/s (%d of %d published)\n", "publishing queued PDFs to a loopback SFTP server",
                    (kDocuments - left) / seconds, kDocuments - left, kDocuments);
        report(QStringLiteral("longest event-loop stall while publishing"), double(longest), QStringLiteral("ms"), 100);
    }
}

// 1,000 queued PDFs go to a loopback SFTP server while the screen's thread keeps a 5 ms timer: the
// longest gap between its ticks is the longest stall the operator could feel.
Register publishSection("publish", [] {
    test::SshServer server;
    if (!server.isRunning()) {
        std::printf("  (no SFTP server: %s)\n", qPrintable(server.error()));
        return;
    }
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("pdf"));
    {
        QSettings ini(QDir(dir.path()).filePath(QStringLiteral("zolb.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("publicacion/destino"), server.destination());
        ini.setValue(QStringLiteral("publicacion/usuario"), test::SshServer::user());
        ini.setValue(QStringLiteral("publicacion/clave_ssh"), server.userKey());
        ini.setValue(QStringLiteral("publicacion/hosts_conocidos"), server.knownHosts());
    }
    const QString connection = QStringLiteral("bench-publish");
    store::openConfiguredDatabase(dir.path(), connection);
    run(dir.path(), store::Database(connection));
    store::closeDatabase(connection);
});

} // namespace

} // namespace zolb::bench

