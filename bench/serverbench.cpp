/*
 * Measures several computers saving into one store at once, on SQLite and on a PostgreSQL server,
 * and builds PostgreSQL copies of the synthetic database for other sections. The "computers"
 * section sets up a temporary program folder and opens it in this process. It then starts four
 * copies of the benchmark executable in the "--guardar" child mode. Each child saves or issues
 * extracts and prints "saved refused", and the parent adds those counts up. The parent then counts
 * duplicate numbers, and stored documents for whole issues, through its own connection. Server
 * databases are named from the process id and a counter, so no two calls share one.
 */
#include "bench/serverbench.h"

#include "bench/harness.h"
#include "base/defaultpictures.h"
#include "issue/extractissuer.h"
#include "issue/extractstore.h"
#include "issue/numbering.h"
#include "store/migration.h"
#include "store/serverdatabase.h"
#include "support/pgserver.h"
#include "support/sampleextract.h"
#include "support/testfolder.h"
#include "support/sampleissue.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace zolb::bench {

using test::completeForm;
using test::QuietSteps;

namespace {

// Databases made on the server by this process so far; useNewServerDatabase puts it in each new
// name.
int g_databases = 0;

// The shared server only while it runs; otherwise the reason is printed and null returned, so
// callers skip their PostgreSQL figures rather than end the run.
test::PgServer *server()
{
    test::PgServer &server = test::PgServer::shared();
    if (!server.isRunning()) {
        std::printf("  (PostgreSQL not measured: %s)\n", qPrintable(server.error()));
        return nullptr;
    }
    return &server;
}

// Number of tries the issue screen gives a save before it refuses it.
constexpr int kTries = issue::ExtractStore::kNumberAttempts;

// The shared sample extract under another number, made today.
store::ExtractRecord extract(const QString &nzolb)
{
    // The number replaces the sample's, so each save stores a row of its own; the date is set to
    // today for every save.
    store::ExtractRecord r = test::sampleExtract();
    r.nzolb = nzolb;
    r.fecha_elab = QDate::currentDate();
    return r;
}

} // namespace

// Example: the second call in process 4321 asks the server for "bench_4321_2". False when there is
// no server, the database cannot be created or the settings cannot be written into ruta.
bool useNewServerDatabase(const QString &ruta)
{
    test::PgServer *pg = server();
    if (!pg)
        return false;
    const QString name = QStringLiteral("bench_%1_%2").arg(QCoreApplication::applicationPid()).arg(++g_databases);
    if (!pg->createDatabase(name))
        return false;
    return base::writeStoreSettings(ruta, pg->storeSettings(name));
}

// Built on the first call and kept in function statics: later calls return the same pointer, or
// null again when that first build failed, since the lambda is not run twice. The folder lives
// until exit, so the returned record's ruta stays valid.
const SyntheticDatabase *syntheticServerDatabase()
{
    static QTemporaryDir dir;
    static std::unique_ptr<SyntheticDatabase> synthetic = []() -> std::unique_ptr<SyntheticDatabase> {
        // The SQLite database is built (or reused) first, because the copy reads from it.
        const SyntheticDatabase &file = syntheticDatabase();
        if (!useNewServerDatabase(dir.path()))
            return nullptr;
        QElapsedTimer timer;
        timer.start();
        // Opens through the settings just written, so "bench-pg" reaches the new, empty server
        // database.
        const store::OpenResult opened = store::openConfiguredDatabase(dir.path(), QStringLiteral("bench-pg"));
        if (!opened.usable()) {
            std::printf("  (%s)\n", qPrintable(opened.message));
            return nullptr;
        }
        QSqlDatabase source = file.database.connection();
        QSqlDatabase target = QSqlDatabase::database(QStringLiteral("bench-pg"));
        const store::MigrationResult copied = store::migrateToServer(source, target);
        if (!copied.ok) {
            std::printf("  (%s)\n", qPrintable(copied.message));
            return nullptr;
        }
        // Refreshes the server's planner statistics after the bulk copy, so later timed queries
        // are planned with the copied row counts.
        QSqlQuery(target).exec(QStringLiteral("ANALYZE"));
        // Keeps the SQLite record's counts and points its folder and connection at the server copy
        // instead.
        auto s = std::make_unique<SyntheticDatabase>(file);
        s->ruta = dir.path();
        s->database = store::Database(QStringLiteral("bench-pg"));
        std::printf(
            "(synthetic database copied to PostgreSQL, tables compared, in %.1f s)\n", timer.elapsed() / 1000.0);
        return s;
    }();
    return synthetic.get();
}

namespace {

// The whole issue, document included, as the issue screen runs it: "saved refused" as below.
int issueAsOneComputer(const QString &ruta, int saves)
{
    // The braces end the issuer, its signer cache and steps before the counts are printed.
    int saved = 0, refused = 0;
    {
        QuietSteps steps;
        document::SignerCache signers;
        issue::ExtractIssuer issuer(store::Database(QStringLiteral("computer")), ruta, signers, steps);
        for (int i = 0; i < saves; ++i) {
            const issue::IssueResult result = issuer.issue(completeForm());
            // A save counts only when it ends Saved with no message; a Saved outcome that carries
            // a message is counted as refused.
            const bool done = result.outcome == issue::IssueResult::Outcome::Saved && result.message.isEmpty();
            if (!done)
                std::fprintf(stderr, "refused: %s\n", qPrintable(result.message));
            (done ? saved : refused) += 1;
        }
    }
    std::printf("%d %d\n", saved, refused);
    return 0;
}

// One computer saving extracts into the store of a program folder, as the issue screen does (a number
// taken meanwhile by another computer is tried again, within the screen's bound). Prints "saved refused"
// on its output and why each refused save was refused on its errors. With "documentos", the whole issue
// (document made, checked and stored) in a program folder of its own.
int saveAsOneComputer(const QStringList &arguments)
{
    // Arguments are the folder, the number of saves and an optional "documentos". A missing count
    // reads as 0 saves. A database that does not open ends the child with status 2 and no counts
    // printed.
    const QString ruta = arguments.value(0);
    const int saves = arguments.value(1).toInt();
    if (!store::openConfiguredDatabase(ruta, QStringLiteral("computer")).usable())
        return 2;
    if (arguments.value(2) == QLatin1String("documentos"))
        return issueAsOneComputer(ruta, saves);
    issue::ExtractStore saver(store::Database(QStringLiteral("computer")));
    int saved = 0, refused = 0;
    for (int i = 0; i < saves; ++i) {
        bool done = false;
        // Kept only when every attempt ended neither saved nor failed.
        QString why = QStringLiteral("every number tried was taken");
        // Each attempt rereads the counter, so a number another computer took meanwhile leads to
        // the next one; at most kTries attempts per save.
        for (int attempt = 0; attempt < kTries && !done; ++attempt) {
            const std::optional<QString> counter = saver.readCounter();
            if (!counter) {
                why = QStringLiteral("the counter could not be read");
                break;
            }
            // An unreadable counter value is taken as 0.
            const QString consecutivo = issue::consecutiveAfter(issue::counterValue(*counter).value_or(0));
            const auto outcome
                = saver.storeNew(extract(QStringLiteral("208003414202400120") + consecutivo), *counter, consecutivo);
            done = outcome == issue::ExtractStore::Outcome::Saved;
            // These two outcomes end the save at once with the store's own message; any other
            // unsaved outcome is tried again.
            if (outcome == issue::ExtractStore::Outcome::Failed || outcome == issue::ExtractStore::Outcome::CommitUnanswered) {
                why = saver.message();
                break;
            }
        }
        if (!done)
            std::fprintf(stderr, "refused: %s\n", qPrintable(why));
        (done ? saved : refused) += 1;
    }
    std::printf("%d %d\n", saved, refused);
    return 0;
}

// Runs saveAsOneComputer when the executable is started as "zolb-bench --guardar ...".
ChildMode computerMode("--guardar", saveAsOneComputer);

} // namespace

namespace {

// Several computers saving at once into one store: duplicates, refused saves, saves per second. With
// documents, each computer issues whole extracts from a program folder of its own, and the size the
// documents take in the database is printed.
void computersAtOnce(const QString &label, const std::function<bool(const QString &)> &configure,
                     bool documents = false)
{
    // 4 × 250 = 1,000 saves in all, the total checked against the children's counts below.
    constexpr int kComputers = 4, kSaves = 250;
    QTemporaryDir dir;
    // False when there is no server; the section is then skipped, with the reason already printed
    // by server().
    if (!configure(dir.path()))
        return;
    const QString connection = QStringLiteral("bench-computers");
    if (!store::openConfiguredDatabase(dir.path(), connection).usable())
        return;
    std::vector<std::unique_ptr<QTemporaryDir>> folders;
    // Only with documents: each folder gets a copy of dir's store settings, so every computer
    // reaches the same database.
    for (int c = 0; c < kComputers; ++c) {
        if (!documents)
            break;
        // Each computer's own folder: its settings, pictures and pdf/, on the one server.
        folders.push_back(std::make_unique<QTemporaryDir>());
        base::StoreSettings settings;
        QString problem;
        const QString ruta = folders.back()->path();
        if (!test::writeInstalledSettings(ruta) || !base::writeDefaultPictures(ruta)
            || !base::readStoreSettings(dir.path(), &settings, &problem) || !base::writeStoreSettings(ruta, settings)) {
            expect(false, QStringLiteral("the computers' folders were prepared [%1]").arg(label));
            return;
        }
    }
    if (documents) {
        // Inserted through the parent's connection before any child starts.
        QSqlQuery company(QSqlDatabase::database(connection));
        company.exec(QStringLiteral("INSERT INTO empresa (nit, razon, direccion_t, resolucion_t, Year) VALUES "
                                    "('900123', 'TRANSPORTES ANDINOS', 208, '0034', '2014')"));
    }
    // Started before the processes, so their start-up and opening count in the saves per second.
    QElapsedTimer timer;
    timer.start();
    std::vector<std::unique_ptr<QProcess>> computers;
    for (int c = 0; c < kComputers; ++c) {
        computers.push_back(std::make_unique<QProcess>());
        // The children's "refused: ..." lines go straight to the benchmark's error output, while
        // standard output is kept for their counts.
        computers.back()->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList arguments { QStringLiteral("--guardar"), documents ? folders[c]->path() : dir.path(),
                                QString::number(kSaves) };
        if (documents)
            arguments << QStringLiteral("documentos");
        computers.back()->start(QCoreApplication::applicationFilePath(), arguments);
    }
    int saved = 0, refused = 0;
    for (auto &computer : computers) {
        // Waits with no time limit. Output "250 0\n" splits into "250" and "0\n", hence the trim.
        // A child that printed nothing adds 0 and 0, which the total check catches.
        computer->waitForFinished(-1);
        const QStringList counts = QString::fromLatin1(computer->readAllStandardOutput()).split(QLatin1Char(' '));
        saved += counts.value(0).toInt();
        refused += counts.value(1).trimmed().toInt();
    }
    const double seconds = timer.elapsed() / 1000.0;
    // -1 stays when a query fails; the duplicate count is checked below.
    int duplicates = -1;
    qint64 documentBytes = -1, documentsStored = -1, withoutDocument = -1;
    {
        QSqlQuery query(QSqlDatabase::database(connection));
        // Rows minus distinct numbers: 1,000 rows with 998 distinct numbers give 2 duplicates.
        if (query.exec(QStringLiteral("SELECT count(*) - count(DISTINCT nzolb) FROM zolb")) && query.next())
            duplicates = query.value(0).toInt();
        // PostgreSQL-only query, run only for the whole-issue case, which configures a server
        // database. It reads the table's total size with its indexes, the documents stored and the
        // extracts with no document row.
        if (documents && query.exec(QStringLiteral("SELECT pg_total_relation_size('documento'), count(*), "
                                                   "(SELECT count(*) FROM zolb z WHERE NOT EXISTS (SELECT 1 FROM "
                                                   "documento d WHERE d.nzolb = z.nzolb)) FROM documento"))
            && query.next()) {
            documentBytes = query.value(0).toLongLong();
            documentsStored = query.value(1).toLongLong();
            withoutDocument = query.value(2).toLongLong();
        }
    }
    store::closeDatabase(connection);
    if (documents) {
        expect(documentsStored == saved && withoutDocument == 0,
               QStringLiteral("every extract stored has its document in the database [%1]").arg(label));
        if (documentsStored > 0)
            note(QStringLiteral("  documents table per 1,000 documents (pg_total_relation_size)"),
                 documentBytes * 1000.0 / documentsStored / (1024.0 * 1024.0), QStringLiteral("MiB"));
    }
    expect(saved + refused == kComputers * kSaves, QStringLiteral("every computer reported its saves [%1]").arg(label));
    expect(duplicates >= 0, QStringLiteral("the stored numbers were counted [%1]").arg(label));
    const QString name = QStringLiteral("%1 computers x %2 saves [%3]").arg(kComputers).arg(kSaves).arg(label);
    report(name + QStringLiteral(": duplicate numbers"), duplicates, QString(), 0);
    report(name + QStringLiteral(": saves refused"), refused, QString(), 0);
    // Seconds include the children's start-up, so this is a rate for the whole run, not for saving
    // alone.
    note(QStringLiteral("  saves per second, all computers together"), saved / seconds, QStringLiteral("/s"));
}

// SQLite keeps the folder's default configuration, since configure does nothing. The two
// PostgreSQL runs each get a new, empty database.
Register computersSection("computers", [] {
    computersAtOnce(QStringLiteral("SQLite"), [](const QString &) { return true; });
    computersAtOnce(QStringLiteral("PostgreSQL"), useNewServerDatabase);
    computersAtOnce(QStringLiteral("PostgreSQL, whole issues with their documents"), useNewServerDatabase, true);
});

} // namespace
} // namespace zolb::bench
