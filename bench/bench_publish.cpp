/*
 * Measures how fast queued PDFs are published to a loopback SFTP server, and how long the calling
 * thread's event loop stalls while that happens. The section writes an INI naming the server,
 * opens the configured database under one connection name, and runs three rounds. In each round,
 * kDocuments random 80 KiB files are written and their numbers queued in one transaction. The
 * publication service is then driven until it is no longer busy, and every uploaded file is
 * compared byte for byte with the buffer written. Each round's rate and longest stall are reported
 * as min, median and max over the three rounds.
 */
#include "bench/harness.h"
#include "delivery/publicationservice.h"
#include "delivery/publishservers.h"
#include "store/database.h"
#include "store/publicationqueue.h"
#include "store/serverdatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSettings>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace zolb::bench {

namespace {

// Documents in each round; it is also the numerator of the rate and the count printed in the
// result line.
constexpr int kDocuments = 1000;

// One round's result: its throughput and the longest gap between two ticks of the 5 ms timer, in
// milliseconds.
struct Round {
    double documentsPerSecond = 0;
    double longestStallMs = 0;
};

// One round: kDocuments PDFs queued and published; every upload compared with its file.
Round publishRound(const QString &ruta, const store::Database &database, const QString &uploads, int round)
{
    // Filled with random bytes each round; the one buffer is written to every file of the round
    // and is what each upload must equal.
    QByteArray bytes(80 * 1024, Qt::Uninitialized); // about an extract's PDF
    for (char &c : bytes)
        c = char(QRandomGenerator::global()->bounded(256));
    QSqlDatabase db = database.connection();
    store::ensurePublicationQueueTable(db);
    QStringList numbers;
    // One transaction around all the inserts, so the whole queue is committed before the service
    // starts.
    db.transaction();
    for (int i = 0; i < kDocuments; ++i) {
        // The fixed prefix, then 2026 + round, then i padded to 8 digits: round 1, i = 7 gives
        // prefix + "2027" + "00000007". Numbers never repeat across rounds, so each one names its
        // own PDF and its own upload.
        const QString number = QStringLiteral("208003414%1%2").arg(2026 + round).arg(i, 8, 10, QLatin1Char('0'));
        test::writeText(QDir(ruta).filePath(QStringLiteral("pdf/%1.pdf").arg(number)), bytes);
        store::queuePublication(db, number);
        numbers << number;
    }
    db.commit();

    delivery::PublicationService service(database, ruta);
    qint64 longest = 0;
    QElapsedTimer sinceTick;
    QTimer ticker;
    // Each tick stores the time since the previous tick and restarts the clock, so the maximum is
    // the longest stretch in which this thread could not run the timer.
    QObject::connect(&ticker, &QTimer::timeout, [&] { longest = std::max(longest, sinceTick.restart()); });
    ticker.start(5);
    sinceTick.start();
    QElapsedTimer clock;
    clock.start();
    // processEvents waits up to 50 ms per pass; it is what lets both the service and the ticker
    // run until isBusy turns false.
    service.retryNow();
    while (service.isBusy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double seconds = clock.elapsed() / 1000.0;
    expect(service.waitingCount() == 0, QStringLiteral("%1 documents were not published").arg(service.waitingCount()));
    for (const QString &number : std::as_const(numbers)) {
        QFile uploaded(QDir(uploads).filePath(number + QStringLiteral(".pdf")));
        expect(uploaded.open(QIODevice::ReadOnly) && uploaded.readAll() == bytes,
               QStringLiteral("the server's %1.pdf is not the document published").arg(number));
    }
    // For example, 1,000 documents in 4 s gives 250 doc/s.
    return { kDocuments / seconds, double(longest) };
}

// 1,000 queued PDFs go to a loopback SFTP server while the screen's thread keeps a 5 ms timer: the
// longest gap between its ticks is the longest stall the operator could feel.
Register publishSection("publish", [] {
    test::SshServer server;
    // Without a server the section prints the reason and reports nothing.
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
    std::vector<double> rates, stalls;
    for (int round = 0; round < 3; ++round) {
        // server.folder() is where the uploads land; publishRound reads them back from there.
        const Round r = publishRound(dir.path(), store::Database(connection), server.folder(), round);
        rates.push_back(r.documentsPerSecond);
        stalls.push_back(r.longestStallMs);
    }
    store::closeDatabase(connection);
    const Timing rate = spreadOf(rates);
    std::printf("%-60s min %9.1f  median %9.1f  max %9.1f doc/s (%d documents a round, 3 rounds, every upload compared)\n",
                "publishing queued PDFs to a loopback SFTP server", rate.min, rate.median, rate.max, kDocuments);
    report(QStringLiteral("longest event-loop stall while publishing"), spreadOf(stalls), QStringLiteral("ms"), 100);
});

} // namespace

} // namespace zolb::bench

