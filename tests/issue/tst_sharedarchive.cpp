// Several computers, one server: the documents of record live in the database with their rows, and
// each computer's pdf/ holds copies of them.
#include "../issue/issuedesk.h"
#include "support/fakeprinters.h"

#include "base/defaultpictures.h"
#include "base/installationsettings.h"
#include "delivery/printers.h"
#include "delivery/publicationservice.h"
#include "document/documentarchive.h"
#include "issue/documentremake.h"
#include "issue/extractissuer.h"
#include "issue/extractstore.h"
#include "screens/query/consulta.h"
#include "screens/query/impresion.h"
#include "store/actlog.h"
#include "store/documenttable.h"
#include "store/pendingdocuments.h"
#include "store/reconnect.h"
#include "store/schema.h"
#include "store/serverdatabase.h"
#include "support/issuingcomputer.h"
#include "support/sampleextract.h"
#include "support/sampleissue.h"
#include "support/viewerdriving.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QUrl>

#include <signal.h>

using namespace zolb;
using Outcome = issue::IssueResult::Outcome;

using test::completeForm;
using test::QuietSteps;

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Two computers, each with its own program folder, on one database of the test run's server.
struct Office {
    test::TestFolder a { test::TestFolder::WithPictures };
    test::TestFolder b { test::TestFolder::WithPictures };

    Office()
    {
        a.exec(QStringLiteral("INSERT INTO empresa (nit, razon, direccion_t, resolucion_t, Year) VALUES "
                              "('900123', 'TRANSPORTES ANDINOS', 208, '0034', '2014')"));
        base::StoreSettings settings;
        QString problem;
        if (!base::readStoreSettings(a.path(), &settings, &problem) || !base::writeStoreSettings(b.path(), settings)
            || !store::openConfiguredDatabase(b.path(), b.session.database.connectionName()).usable())
            qWarning("the second computer could not join the first one's database");
    }

    QVariant scalar(const QString &statement, const QVariantList &values = {}) { return a.scalar(statement, values); }
    // A statement the server cannot prepare (the definition of a table, a function, a trigger).
    bool run(const QString &statement)
    {
        QSqlQuery query(a.session.database.connection());
        if (query.exec(statement))
            return true;
        qWarning("%s: %s", qPrintable(statement), qPrintable(query.lastError().text()));
        return false;
    }
    int count(const char *table) { return scalar(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))).toInt(); }
    QByteArray stored(const QString &nzolb)
    {
        return store::readStoredDocument(a.session.database.connection(), nzolb).bytes;
    }
    QString pdf(test::TestFolder &computer, const QString &nzolb)
    {
        return document::DocumentArchive(computer.session.database, computer.path()).localPath(nzolb);
    }
    QStringList numbers()
    {
        QStringList found;
        QSqlQuery query(a.session.database.connection());
        query.exec(QStringLiteral("SELECT nzolb FROM zolb ORDER BY nzolb"));
        while (query.next())
            found.append(query.value(0).toString());
        return found;
    }
    // Issues count extracts on the computer whose folder is given, in a process of its own.
    std::unique_ptr<QProcess> startIssuing(test::TestFolder &computer, int count)
    {
        auto child = std::make_unique<QProcess>();
        child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child->start(QCoreApplication::applicationFilePath(),
                     { QStringLiteral("--expedir"), computer.path(), QString::number(count) });
        return child;
    }
    QStringList issue(test::TestFolder &computer, int count)
    {
        std::unique_ptr<QProcess> child = startIssuing(computer, count);
        if (!child->waitForFinished(120000) || child->exitCode() != 0)
            return {};
        return QString::fromLatin1(child->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // The connections of the program to this database besides the two computers' own (those of the
    // programs started here), as the server sees them.
    int otherSessions()
    {
        const QVariant second = b.scalar(QStringLiteral("SELECT pg_backend_pid()"));
        return scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND "
                                     "application_name = 'zolb' AND pid <> pg_backend_pid() AND pid <> ?"),
                      { second })
            .toInt();
    }
};

// Every stored extract has its document in the database, the very bytes its last act recorded, and none
// is marked as lacking it.
void everyRowHasItsDocument(Office &office)
{
    const QSqlDatabase db = office.a.session.database.connection();
    const QStringList numbers = office.numbers();
    QCOMPARE(office.count("documento"), numbers.size());
    for (const QString &nzolb : numbers) {
        const store::StoredDocument document = store::readStoredDocument(db, nzolb);
        QVERIFY2(document.found(), qPrintable(nzolb));
        QCOMPARE(store::sha256Of(document.bytes), document.sha256);
        QCOMPARE(document.sha256, store::lastDocumentHash(db, nzolb));
    }
    QCOMPARE(office.count("documento_pendiente"), 0);
}

} // namespace

class TestSharedArchive : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!test::TestFolder::onServer())
            QSKIP("the file keeps its documents in pdf/ beside it");
        qunsetenv("ZOLB_CLAVE_CERTIFICADO");
    }

    void twoComputersIssuingAtOnceEachStoreRowAndDocumentTogether()
    {
        Office office;
        constexpr int each = 6;
        std::unique_ptr<QProcess> first = office.startIssuing(office.a, each);
        std::unique_ptr<QProcess> second = office.startIssuing(office.b, each);
        QStringList byA, byB;
        for (auto [child, numbers] : { std::pair { first.get(), &byA }, std::pair { second.get(), &byB } }) {
            QVERIFY(child->waitForFinished(240000));
            QCOMPARE(child->exitCode(), 0);
            *numbers = QString::fromLatin1(child->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            QCOMPARE(numbers->size(), each);
        }
        QCOMPARE(office.scalar(QStringLiteral("SELECT count(DISTINCT nzolb) FROM zolb")).toInt(), 2 * each);
        everyRowHasItsDocument(office);
        // Each computer's copies are the database's bytes.
        for (auto [computer, numbers] : { std::pair { &office.a, &byA }, std::pair { &office.b, &byB } }) {
            for (const QString &nzolb : *numbers)
                QCOMPARE(fileBytes(office.pdf(*computer, nzolb)), office.stored(nzolb));
        }
    }

    // What a start on one computer does to the other's documents: nothing is made and nothing recorded,
    // also for a mark an older program left beside a document the database holds.
    void aStartNeverRemakesOrRecordsTheOtherComputersDocuments()
    {
        Office office;
        const QStringList byA = office.issue(office.a, 2);
        QCOMPARE(byA.size(), 2);
        QSqlError error;
        QVERIFY(store::markDocumentPending(office.a.session.database.connection(), byA.first(), &error));
        const QByteArray before = fileBytes(office.pdf(office.a, byA.first()));
        const int acts = office.count("registro_actos");

        QCOMPARE(issue::remakeDocumentsAtStart(office.b.session.database, office.b.path()), QString());
        QCOMPARE(office.count("registro_actos"), acts);
        QCOMPARE(office.count("documento_pendiente"), 0);
        QCOMPARE(fileBytes(office.pdf(office.b, byA.first())), office.stored(byA.first()));
        QCOMPARE(fileBytes(office.pdf(office.a, byA.first())), before);
        everyRowHasItsDocument(office);
    }

    // A modification on the other computer replaces the document for both: the database holds the new
    // one, recorded with the modification, and the first computer's copy follows it when next needed.
    void aModificationOnOneComputerReplacesTheDocumentForBoth()
    {
        Office office;
        const QStringList byA = office.issue(office.a, 1);
        QCOMPARE(byA.size(), 1);
        const QString number = byA.first();
        const QByteArray issued = office.stored(number);
        issue::IssueForm form = completeForm();
        form.values.destino_ct = QStringLiteral("BOGOTA - VILLA DE LEYVA");
        QuietSteps steps;
        document::SignerCache signers;
        {
            issue::ExtractIssuer issuer(office.b.session.database, office.b.path(), signers, steps);
            const issue::IssueResult result = issuer.issue(form, nullptr, number);
            QCOMPARE(int(result.outcome), int(Outcome::Saved));
            QVERIFY2(result.message.isEmpty(), qPrintable(result.message));
        }
        QVERIFY(office.stored(number) != issued);
        everyRowHasItsDocument(office);
        QCOMPARE(fileBytes(office.pdf(office.b, number)), office.stored(number));
        QCOMPARE(fileBytes(office.pdf(office.a, number)), issued);
        const document::DocumentArchive archive(office.a.session.database, office.a.path());
        QCOMPARE(archive.ensureLocalCopy(number).status, document::DocumentArchive::Copy::Status::Rewritten);
        QCOMPARE(fileBytes(office.pdf(office.a, number)), office.stored(number));
    }

    // A document an older program never made is made once, by the program that claims it, and recorded
    // once; a start while another program holds the claim leaves it alone.
    void aDocumentNeverMadeIsMadeOnceUnderTheClaim()
    {
        Office office;
        issue::ExtractStore older(office.a.session.database);
        store::ExtractRecord record = test::sampleExtract();
        record.nzolb = QStringLiteral("208003414202400120001");
        QCOMPARE(older.storeNew(record, QStringLiteral("0000"), QStringLiteral("0001")), issue::ExtractStore::Outcome::Saved);
        QCOMPARE(office.count("documento_pendiente"), 1);
        const int acts = office.count("registro_actos");

        {
            // A third program at work on it.
            QVERIFY(store::openConfiguredDatabase(office.a.path(), QStringLiteral("holder")).usable());
            store::DocumentClaim held(QSqlDatabase::database(QStringLiteral("holder")), record.nzolb);
            QVERIFY(held.held());
            QCOMPARE(issue::remakeDocumentsAtStart(office.a.session.database, office.a.path()), QString());
            QCOMPARE(office.count("registro_actos"), acts);
            QCOMPARE(office.count("documento"), 0);
            QCOMPARE(office.count("documento_pendiente"), 1);
        }
        store::closeDatabase(QStringLiteral("holder"));

        QCOMPARE(issue::remakeDocumentsAtStart(office.b.session.database, office.b.path()), QString());
        QCOMPARE(issue::remakeDocumentsAtStart(office.a.session.database, office.a.path()), QString());
        QCOMPARE(office.count("registro_actos"), acts + 1);
        QCOMPARE(office.scalar(QStringLiteral("SELECT acto FROM registro_actos ORDER BY seq DESC LIMIT 1")).toString(),
                 QStringLiteral("PUBLICACION"));
        everyRowHasItsDocument(office);
        QCOMPARE(fileBytes(office.pdf(office.b, record.nzolb)), office.stored(record.nzolb));
    }

    // The viewer opening an extract, a reprint and a publication each put a missing or altered copy back,
    // byte for byte, and record nothing for it.
    void aLostCopyIsWrittenAgainFromTheDatabase_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("deleted"); // or edited
        for (const char *how : { "open", "print", "publish" }) {
            QTest::addRow("%s, deleted", how) << QString::fromLatin1(how) << true;
            QTest::addRow("%s, edited", how) << QString::fromLatin1(how) << false;
        }
    }
    void aLostCopyIsWrittenAgainFromTheDatabase()
    {
        QFETCH(QString, how);
        QFETCH(bool, deleted);
        Office office;
        const QStringList byA = office.issue(office.a, 1);
        QCOMPARE(byA.size(), 1);
        const QString number = byA.first();
        const QString copy = office.pdf(office.b, number);
        QDir().mkpath(QFileInfo(copy).absolutePath());
        if (!deleted) {
            QFile edited(copy);
            QVERIFY(edited.open(QIODevice::WriteOnly));
            edited.write(office.stored(number).replace("TRANSPORTES", "TRANSPORTEZ"));
        }
        const int acts = office.count("registro_actos");

        QTemporaryDir site;
        if (how == QLatin1String("publish")) {
            QSettings ini(office.b.file(QStringLiteral("zolb.ini")), QSettings::IniFormat);
            ini.setValue(QStringLiteral("publicacion/destino"), QUrl::fromLocalFile(site.path()).toString());
            ini.sync();
            delivery::PublicationService publication(office.b.session.database, office.b.path());
            QSignalSpy published(&publication, &delivery::PublicationService::published);
            publication.publish(number);
            QVERIFY(published.wait(20000));
            QCOMPARE(fileBytes(QDir(site.path()).filePath(number + QStringLiteral(".pdf"))), office.stored(number));
        } else {
            test::FakePrinters fakes { { QStringLiteral("OFICINA") }, QStringLiteral("OFICINA") };
            delivery::Printers printers(office.b.path(), fakes.installed());
            office.b.session.printers = &printers;
            shell::MainWindow window(office.b.session);
            office.b.session.screens = &window;
            window.registerScreen(ui::ScreenId::Consulta, [](ui::Session &s) { return new screens::Consulta(s); });
            window.registerScreen(ui::ScreenId::Impresion, [](ui::Session &s) { return new screens::Impresion(s); });
            window.show();
            screens::Impresion *viewer = test::openInViewer(window, number);
            QVERIFY(viewer);
            if (how == QLatin1String("print")) {
                // Lost again while the viewer stood open; the reprint puts it back.
                QVERIFY(QFile::remove(copy));
                test::reprint(viewer);
                QCOMPARE(fakes.documents(QStringLiteral("OFICINA")), 1);
                QCOMPARE(office.count("registro_actos"), acts + 1); // the reprint's own act, and no other
                QCOMPARE(office.scalar(QStringLiteral("SELECT acto FROM registro_actos ORDER BY seq DESC LIMIT 1"))
                             .toString(),
                         QStringLiteral("REIMPRESION"));
            }
            office.b.session.screens = nullptr;
            office.b.session.printers = nullptr;
        }
        QCOMPARE(fileBytes(copy), office.stored(number));
        if (how != QLatin1String("print"))
            QCOMPARE(office.count("registro_actos"), acts);
        QCOMPARE(fileBytes(office.pdf(office.a, number)), office.stored(number));
    }

    // A computer that publishes queues each document in its save's own commit: a program that stops right
    // after the commit (here one with no publication service at all) leaves the document waiting, and a
    // service then publishes the database's bytes. A queue that refuses the document stores nothing.
    void aDocumentWaitsForPublicationFromItsSavesCommit()
    {
        Office office;
        QTemporaryDir site;
        QSettings(office.a.file(QStringLiteral("zolb.ini")), QSettings::IniFormat)
            .setValue(QStringLiteral("publicacion/destino"), QUrl::fromLocalFile(site.path()).toString());
        const QStringList byA = office.issue(office.a, 1);
        QCOMPARE(byA.size(), 1);
        QCOMPARE(office.issue(office.b, 1).size(), 1); // the other computer does not publish
        QCOMPARE(office.scalar(QStringLiteral("SELECT string_agg(nzolb, ',') FROM publicacion_pendiente")).toString(),
                 byA.first());

        delivery::PublicationService publication(office.a.session.database, office.a.path());
        QSignalSpy published(&publication, &delivery::PublicationService::published);
        publication.retryNow();
        QVERIFY(published.wait(20000));
        QCOMPARE(fileBytes(QDir(site.path()).filePath(byA.first() + QStringLiteral(".pdf"))), office.stored(byA.first()));
        QTRY_COMPARE(office.count("publicacion_pendiente"), 0);

        QVERIFY(office.run(QStringLiteral("CREATE FUNCTION cola_cerrada() RETURNS trigger LANGUAGE plpgsql AS "
                                          "$$ BEGIN RAISE EXCEPTION 'cola cerrada'; END $$")));
        QVERIFY(office.run(QStringLiteral("CREATE TRIGGER cola_cerrada BEFORE INSERT ON publicacion_pendiente "
                                          "FOR EACH ROW EXECUTE FUNCTION cola_cerrada()")));
        const QVariant counter = office.scalar(QStringLiteral("SELECT consecutivo FROM cextracto"));
        const int rows = office.count("zolb"), acts = office.count("registro_actos"), documents = office.count("documento");
        QVERIFY(office.issue(office.a, 1).isEmpty());
        QCOMPARE(office.scalar(QStringLiteral("SELECT consecutivo FROM cextracto")), counter);
        QCOMPARE(office.count("zolb"), rows);
        QCOMPARE(office.count("registro_actos"), acts);
        QCOMPARE(office.count("documento"), documents);
        QVERIFY(office.run(QStringLiteral("DROP TRIGGER cola_cerrada ON publicacion_pendiente")));

        // A document made again from its row is queued in the remake's own commit too.
        const QString lost = byA.first();
        QVERIFY(office.run(QStringLiteral("DELETE FROM documento WHERE nzolb = '%1'").arg(lost)));
        QSqlError error;
        QVERIFY(store::markDocumentPending(office.a.session.database.connection(), lost, &error));
        QCOMPARE(issue::remakeDocumentsAtStart(office.a.session.database, office.a.path()), QString());
        QCOMPARE(office.scalar(QStringLiteral("SELECT string_agg(nzolb, ',') FROM publicacion_pendiente")).toString(), lost);
    }

    // The program is killed while the server holds its save at the document's bytes, after the row, the
    // counter and the act were written: nothing of it stays.
    void killedWhileStoringTheDocumentLeavesNothing()
    {
        Office office;
        QVERIFY(office.run(QStringLiteral("CREATE FUNCTION espera() RETURNS trigger LANGUAGE plpgsql AS "
                                             "$$ BEGIN PERFORM pg_sleep(1); RETURN NEW; END $$")));
        QVERIFY(office.run(QStringLiteral("CREATE TRIGGER espera BEFORE INSERT ON documento FOR EACH ROW "
                                             "EXECUTE FUNCTION espera()")));
        std::unique_ptr<QProcess> child = office.startIssuing(office.a, 1);
        QTRY_COMPARE_WITH_TIMEOUT(office.scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE "
                                                               "datname = current_database() AND wait_event = 'PgSleep'"))
                                      .toInt(),
                                  1, 60000);
        ::kill(pid_t(child->processId()), SIGKILL);
        QVERIFY(child->waitForFinished(10000));
        QTRY_COMPARE_WITH_TIMEOUT(office.otherSessions(), 0, 20000);
        QCOMPARE(office.count("zolb"), 0);
        QCOMPARE(office.count("registro_actos"), 0);
        QCOMPARE(office.count("documento"), 0);
        QCOMPARE(office.count("documento_pendiente"), 0);
        QCOMPARE(office.scalar(QStringLiteral("SELECT consecutivo FROM cextracto")).toString(), QStringLiteral("0000"));

        QVERIFY(office.run(QStringLiteral("DROP TRIGGER espera ON documento")));
        QCOMPARE(office.issue(office.a, 1).size(), 1);
        everyRowHasItsDocument(office);
    }

    // Killed at any moment of its saves, a program leaves each extract stored with its document or not at
    // all; a copy it never placed is written again from the database, and nothing is recorded for it.
    void killedAtRandomEachExtractHasItsDocumentOrNothing()
    {
        Office office;
        for (int round = 0; round < 10; ++round) {
            std::unique_ptr<QProcess> child = office.startIssuing(office.a, 0);
            QVERIFY2(child->waitForReadyRead(120000), "the program stored no extract");
            QTest::qWait(QRandomGenerator::global()->bounded(150));
            ::kill(pid_t(child->processId()), SIGKILL);
            QVERIFY(child->waitForFinished(10000));
        }
        QTRY_COMPARE_WITH_TIMEOUT(office.otherSessions(), 0, 20000);
        QVERIFY(office.count("zolb") >= 10);
        everyRowHasItsDocument(office);
        const int acts = office.count("registro_actos");
        QCOMPARE(acts, office.count("zolb"));
        QCOMPARE(issue::remakeDocumentsAtStart(office.a.session.database, office.a.path()), QString());
        const document::DocumentArchive archive(office.a.session.database, office.a.path());
        for (const QString &nzolb : office.numbers()) {
            QVERIFY(archive.ensureLocalCopy(nzolb).ok());
            QCOMPARE(fileBytes(office.pdf(office.a, nzolb)), office.stored(nzolb));
        }
        QCOMPARE(office.count("registro_actos"), acts);
    }

    // A copy that cannot be written here does not make the saved extract a failure: it is stored with its
    // document, and the operator is told about the copy.
    void aCopyThatCannotBeWrittenStillSavesTheExtractWithItsDocument()
    {
        Office office;
        const QString number = QStringLiteral("208003414202400120001");
        QVERIFY(QDir().mkpath(office.pdf(office.a, number))); // a folder where the copy goes
        QuietSteps steps;
        document::SignerCache signers;
        issue::ExtractIssuer issuer(office.a.session.database, office.a.path(), signers, steps);
        const issue::IssueResult result = issuer.issue(completeForm());
        QCOMPARE(int(result.outcome), int(Outcome::Saved));
        QCOMPARE(result.number, number);
        QVERIFY2(result.message.startsWith(QStringLiteral("El extracto %1 quedó guardado con su documento PDF en la base "
                                                          "de datos, pero la copia de este equipo no se pudo escribir")
                                               .arg(number)),
                 qPrintable(result.message));
        everyRowHasItsDocument(office);
        QVERIFY(QDir(office.pdf(office.a, number)).removeRecursively());
        QVERIFY(document::DocumentArchive(office.a.session.database, office.a.path()).ensureLocalCopy(number).ok());
        QCOMPARE(fileBytes(office.pdf(office.a, number)), office.stored(number));
    }

    // A COMMIT whose answer was lost counts as stored only with the document beside the act.
    void aLostCommitIsConfirmedByTheActAndTheDocument()
    {
        Office office;
        issue::ExtractStore older(office.a.session.database);
        store::ExtractRecord record = test::sampleExtract();
        record.nzolb = QStringLiteral("208003414202400120001");
        const QString sha = store::sha256Of("%PDF-1.4 documento");
        QCOMPARE(older.storeNew(record, QStringLiteral("0000"), QStringLiteral("0001"), sha),
                 issue::ExtractStore::Outcome::Saved);
        QCOMPARE(store::checkCommitted(office.a.session.database, store::ActKind::Issue, record.nzolb, sha).committed,
                 store::Committed::Yes);
        QCOMPARE(store::checkCommitted(office.a.session.database, store::ActKind::Issue, record.nzolb, sha, true).committed,
                 store::Committed::Unknown);
        QVERIFY(office.a.exec(QStringLiteral("INSERT INTO documento (nzolb, sha256, datos) VALUES (?, ?, ?)"),
                              { record.nzolb, sha, QByteArray("%PDF-1.4 documento") }));
        QCOMPARE(store::checkCommitted(office.a.session.database, store::ActKind::Issue, record.nzolb, sha, true).committed,
                 store::Committed::Yes);
    }

    // A server store made before the documents were kept in it gains their table when a program opens it.
    void aServerStoreWithoutTheDocumentTableGainsIt()
    {
        Office office;
        QVERIFY(office.run(QStringLiteral("DROP TABLE documento")));
        QVERIFY(store::openConfiguredDatabase(office.b.path(), office.b.session.database.connectionName()).usable());
        QCOMPARE(office.count("documento"), 0);
        QCOMPARE(office.issue(office.a, 1).size(), 1);
        everyRowHasItsDocument(office);
    }
};

int main(int argc, char *argv[])
{
    if (const std::optional<int> child = test::runAsIssuingComputer(argc, argv))
        return *child;
    QApplication application(argc, argv);
    TestSharedArchive test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sharedarchive.moc"
