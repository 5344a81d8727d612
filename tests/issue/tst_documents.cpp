/*
 * Tests how extract PDFs are made, placed, checked and repaired, and how the chained record of
 * acts and its head file expose tampering, mostly by running real processes. With "--guardar
 * folder count" main runs saveExtracts offscreen, which issues extracts the way the issue screen
 * does and prints "guardado" after each one; Office::startSaving starts that child. Other slots
 * run the program itself with --verificar and --reparar, the stock sqlite3 shell to tamper with
 * the database file, and zolb-migrar to move a folder onto a server. They then judge the result by
 * exit codes and printed lines. Each slot builds its own Office, so slots share no state.
 */
#include "document/documentcheck.h"
#include "document/documentsettings.h"
#include "document/extractdocument.h"
#include "document/qrrun.h"
#include "document/scratchpdf.h"
#include "issue/archivecheck.h"
#include "issue/documentremake.h"
#include "issue/company.h"
#include "issue/extractstore.h"
#include "issue/numbering.h"
#include "issue/pagevalues.h"
#include "store/actlog.h"
#include "store/documenttable.h"
#include "store/pendingdocuments.h"
#include "store/publicationqueue.h"
#include "store/serverdatabase.h"
#include "support/pgserver.h"
#include "support/sampleextract.h"
#include "support/tamper.h"
#include "support/testfolder.h"

#include "base/defaultpictures.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QSettings>
#include <QSqlError>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <cstdio>

using namespace zolb;
using namespace zolb::issue;

namespace {

// Each number is this prefix followed by a four-digit consecutive.
const QString kPrefix = QStringLiteral("208003414") + QStringLiteral("2024") + QStringLiteral("0012");

// The extract of the given consecutive, elaborated today.
store::ExtractRecord extractNumbered(const QString &consecutive)
{
    store::ExtractRecord record = test::sampleExtract();
    record.nzolb = kPrefix + consecutive;
    record.fecha_elab = QDate::currentDate();
    return record;
}

// Saves extracts the way the issue screen does: the next number, its QR code, its document under a
// scratch name, the row and counter together, then the document in its place. count 0: until killed.
int saveExtracts(const QString &ruta, int count)
{
    const QString connection = QStringLiteral("saver");
    // Each exit code names the step that failed: 2 opening the store, 3 loading document settings,
    // 4 the QR code or document, 5 placing it, 6 the store refusing the save. The tests expect 0.
    if (!store::openProgramDatabase(ruta, connection).usable())
        return 2;
    const store::Database database(connection);
    const document::DocumentSettings settings = document::loadDocumentSettings(ruta, document::QrHost::Save);
    if (!settings)
        return 3;
    ExtractStore saver(database);
    // saved grows only when a save succeeds, so NumberTaken starts the loop again with a fresh
    // counter; with count 0 the loop never ends.
    for (int saved = 0; count == 0 || saved < count;) {
        // A counter that cannot be read becomes an empty string, which toLongLong reads as 0.
        const QString counter = saver.readCounter().value_or(QString());
        const QString consecutive = consecutiveAfter(counter.toLongLong());
        const store::ExtractRecord record = extractNumbered(consecutive);
        const document::QrResult qr = document::QrRun(ruta, *settings.settings).run(record.nzolb, document::QrHost::Save);
        document::DatosExtracto page = pageValues(record, readCompany(database).value_or(Company {}));
        page.qrCode = qr.image;
        document::ExtractDocument document(ruta, *settings.settings);
        document.followRecordOf(database);
        // The document is prepared under a scratch name before the row is stored, and its sha256
        // goes into the same save as the row and counter.
        if (!qr || !document.prepare(page, qr.address))
            return 4;
        switch (saver.storeNew(record, counter, consecutive, document.sha256())) {
        case ExtractStore::Outcome::Saved:
            // Only after the row and counter are committed is the document moved into its place;
            // documentPlaced then reports it as placed.
            if (!document.place())
                return 5;
            saver.documentPlaced(record.nzolb);
            ++saved;
            // Tells a watching test that one whole extract is stored, so its kill lands mid-work.
            std::fputs("guardado\n", stdout);
            std::fflush(stdout);
            break;
        case ExtractStore::Outcome::NumberTaken:
            break; // the other program took it: the next one
        case ExtractStore::Outcome::Failed:
            return 6;
        }
    }
    return 0;
}

// A program folder as an office has it: company, pictures, settings.
struct Office {
    // A folder with pictures and a company row, the things pageValues and the QR code use.
    test::TestFolder folder { test::TestFolder::WithPictures };
    Office()
    {
        folder.exec(QStringLiteral("INSERT INTO empresa (nit, razon, direccion_t, resolucion_t, Year) VALUES "
                                   "('900123', 'TRANSPORTES ANDINOS', 208, '0034', '2014')"));
    }
    const store::Database &database() { return folder.session.database; }
    base::InstallationSettings settings() { return base::InstallationSettings::load(folder.path()); }
    QString pdfFolder() { return folder.file(QStringLiteral("pdf")); }
    QStringList scratchFiles()
    {
        // Lists hidden files too, so that a scratch file left behind cannot hide from the checks.
        return QDir(document::scratchFolder(pdfFolder())).entryList(QDir::Files | QDir::Hidden);
    }
    // A check that only reports and never repairs.
    ArchiveReport check() { return checkArchive(database(), folder.path(), settings(), false); }
    QProcess *startSaving(int count)
    {
        // The caller takes ownership and wraps the process in a unique_ptr.
        auto *child = new QProcess;
        child->start(QCoreApplication::applicationFilePath(),
                     { QStringLiteral("--guardar"), folder.path(), QString::number(count) });
        return child;
    }
};

// "zolb --verificar ..." on the office's folder: its exit code and what it printed.
int runZolb(Office &office, const QStringList &arguments, QString *output)
{
    QProcess zolb;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZOLB_RUTA"), office.folder.path());
    zolb.setProcessEnvironment(environment);
    zolb.start(QStringLiteral(ZOLB_EXECUTABLE), arguments);
    // Waits up to 120 seconds. Only stdout goes into output; the exit code tells whether faults
    // were found.
    zolb.waitForFinished(120000);
    *output = QString::fromUtf8(zolb.readAllStandardOutput());
    return zolb.exitCode();
}

// The office's folder pointed at the new database on the server, then "zolb-migrar" run on its file:
// its exit code and what it printed.
int moveToServer(Office &office, test::PgServer &server, const QString &database, QString *output)
{
    // Points zolb.ini at the server first, so that both zolb-migrar and later runs of the program
    // use the server. Returns -1 if the file could not be written.
    if (!base::writeStoreSettings(office.folder.path(), server.storeSettings(database))) {
        *output = QStringLiteral("zolb.ini could not be written");
        return -1;
    }
    QProcess migrate;
    // Merged channels, so output holds both what the migration printed and its errors.
    migrate.setProcessChannelMode(QProcess::MergedChannels);
    migrate.start(QStringLiteral(ZOLB_MIGRAR), { office.folder.file(QStringLiteral("zolb.mdb")) });
    migrate.waitForFinished(120000);
    *output = QString::fromUtf8(migrate.readAll());
    return migrate.exitCode();
}

// The stock sqlite3 shell on the office's database file, as someone tampering with it would use it.
int sqliteShell(Office &office, const QString &statements)
{
    return QProcess::execute(QStringLiteral("sqlite3"), { office.folder.file(QStringLiteral("zolb.mdb")), statements });
}

// The document of the extract of the given consecutive, as the check names it.
QString documentOf(Office &office, const char *consecutive)
{
    return QDir::toNativeSeparators(office.pdfFolder() + QStringLiteral("/") + kPrefix + QLatin1String(consecutive)
                                    + QStringLiteral(".pdf"));
}

QString headFileOf(Office &office)
{
    // The head file sits beside the database file, under its name plus store::kHeadFileSuffix.
    return office.folder.file(QStringLiteral("zolb.mdb") + QLatin1String(store::kHeadFileSuffix));
}

QStringList problemsOf(const ArchiveReport &report)
{
    // One line per finding, used in failure messages.
    QStringList found;
    for (const ArchiveFinding &f : report.findings)
        found.append(f.nzolb + QStringLiteral(": ") + f.problem);
    return found;
}

} // namespace

class TestDocuments : public QObject
{
    Q_OBJECT

private slots:
    // The commit waits for a whole document that shows its number; its QR code is decoded meanwhile,
    // and a code found wanting then keeps the document from its place, leaving no file behind.
    void aDocumentWhoseCodeIsWantingIsNeverPlaced()
    {
        Office office;
        const store::ExtractRecord record = extractNumbered(QStringLiteral("0001"));
        const base::InstallationSettings settings = office.settings();
        // The code of extract 0002, which is put on extract 0001's page below.
        const document::QrResult other = document::QrRun(office.folder.path(), settings)
                                           .run(kPrefix + QStringLiteral("0002"), document::QrHost::Save);
        const document::QrResult own = document::QrRun(office.folder.path(), settings).run(record.nzolb, document::QrHost::Save);
        QVERIFY(other && own);
        document::DatosExtracto page = pageValues(record, *readCompany(office.database()));
        page.qrCode = other.image; // the code of another extract

        document::ExtractDocument document(office.folder.path(), settings);
        // begin and complete both succeed: only place, which checks the decoded code, refuses the
        // document.
        QVERIFY(document.begin(page, own.address));
        QVERIFY2(document.complete(), qPrintable(document.message()));
        QVERIFY(!document.place());
        QVERIFY(document.foundDefective());
        // The message must say the document came out defective and name the address the foreign
        // code leads to.
        QVERIFY2(document.message().contains(QStringLiteral("salió defectuoso")) && document.message().contains(other.address),
                 qPrintable(document.message()));
        QVERIFY(!QFile::exists(document::ExtractDocument::documentPath(office.folder.path(), record.nzolb)));
        // Nothing is left at the final path or among the scratch files.
        QVERIFY(office.scratchFiles().isEmpty());

        // prepare(), which the remaking at start and the archive repair use, waits for both halves.
        document::ExtractDocument remade(office.folder.path(), settings);
        // The same page with the foreign code is refused by prepare as well.
        QVERIFY(!remade.prepare(page, own.address));
        QVERIFY(remade.foundDefective());
        page.qrCode = own.image;
        // With the extract's own code the same page prepares and places.
        QVERIFY2(remade.prepare(page, own.address), qPrintable(remade.message()));
        QVERIFY(remade.place());
        QVERIFY(QFile::exists(document::ExtractDocument::documentPath(office.folder.path(), record.nzolb)));
    }

    void aStoredExtractWithoutItsDocumentIsMadeAtStart()
    {
        Office office;
        // What a program stopped between the commit and the rename leaves: the row and its mark.
        ExtractStore saver(office.database());
        // Stores the row with no document, so the check reports exactly one extract without its
        // document.
        QCOMPARE(saver.storeNew(extractNumbered(QStringLiteral("0001")), QStringLiteral("0000"), QStringLiteral("0001")),
                 ExtractStore::Outcome::Saved);
        QCOMPARE(office.check().findings.size(), 1);

        // An empty string from remakeDocumentsAtStart means it made every pending document.
        QCOMPARE(remakeDocumentsAtStart(office.database(), office.folder.path()), QString());
        const ArchiveReport after = office.check();
        QVERIFY2(after.sound(), qPrintable(problemsOf(after).join(QLatin1Char('\n'))));
        // Once its document is made, the extract is no longer marked pending.
        QVERIFY(store::pendingDocuments(office.database().connection()).isEmpty());
    }

    void killedWhileSavingLeavesOnlyWholeDocumentsOnceRestarted()
    {
        Office office;
        // Twelve rounds, each killing a child that saves without end.
        for (int round = 0; round < 12; ++round) {
            std::unique_ptr<QProcess> child(office.startSaving(0));
            QVERIFY(child->waitForStarted());
            // Killed at a random moment after its first whole extract, however loaded the machine is.
            QVERIFY2(child->waitForReadyRead(120000), "the child stored no extract");
            // Waits a random 0 to 119 milliseconds, so the kill lands at varying points of a later
            // save.
            QTest::qWait(QRandomGenerator::global()->bounded(120));
            child->kill();
            child->waitForFinished();
        }
        const int stored = office.folder.scalar(QStringLiteral("SELECT count(*) FROM zolb")).toInt();
        QVERIFY2(stored > 0, "the children stored nothing before they were killed");
        QTest::qWait(2100); // scratch files of the dead become old enough to be told from a new one's
        // The restart's remaking must succeed before the archive is judged.
        QCOMPARE(remakeDocumentsAtStart(office.database(), office.folder.path()), QString());
        const ArchiveReport report = office.check();
        QCOMPARE(report.checked, stored);
        QVERIFY2(report.sound(), qPrintable(problemsOf(report).join(QLatin1Char('\n'))));
        QCOMPARE(office.scratchFiles(), QStringList());
        // One file per stored row in the pdf folder: no document is missing and none is extra.
        QCOMPARE(QDir(office.pdfFolder()).entryList(QDir::Files).size(), stored);
    }

    void twoProgramsSaveIntoOneFolder()
    {
        Office office;
        // 25 saves each from two children: 50 distinct numbers.
        constexpr int each = 25;
        std::unique_ptr<QProcess> first(office.startSaving(each));
        std::unique_ptr<QProcess> second(office.startSaving(each));
        for (QProcess *child : { first.get(), second.get() }) {
            QVERIFY(child->waitForFinished(240000));
            QCOMPARE(child->exitStatus(), QProcess::NormalExit);
            // A NumberTaken outcome is retried inside saveExtracts; only a failure would change
            // the exit code.
            QCOMPARE(child->exitCode(), 0); // no save refused because of the other program
        }
        QCOMPARE(office.folder.scalar(QStringLiteral("SELECT count(DISTINCT nzolb) FROM zolb")).toInt(), 2 * each);
        // "00%1" with 50 gives "0050"; this form holds only for a two-digit total.
        QCOMPARE(office.folder.scalar(QStringLiteral("SELECT consecutivo FROM cextracto")).toString(),
                 QStringLiteral("00%1").arg(2 * each));
        // Every document shows its own number and carries its own code, read from the PDF itself.
        const ArchiveReport report = office.check();
        QCOMPARE(report.checked, 2 * each);
        QVERIFY2(report.sound(), qPrintable(problemsOf(report).join(QLatin1Char('\n'))));
        QCOMPARE(office.scratchFiles(), QStringList());
    }

    void archiveCheckFindsAndRepairsEveryFault()
    {
        Office office;
        std::unique_ptr<QProcess> child(office.startSaving(4));
        QVERIFY(child->waitForFinished(120000));
        QCOMPARE(child->exitCode(), 0);
        // The three documents to damage; 0004 stays whole and is the source of the copy.
        const QString first = office.pdfFolder() + QStringLiteral("/") + kPrefix + QStringLiteral("0001.pdf");
        const QString second = office.pdfFolder() + QStringLiteral("/") + kPrefix + QStringLiteral("0002.pdf");
        const QString third = office.pdfFolder() + QStringLiteral("/") + kPrefix + QStringLiteral("0003.pdf");
        QVERIFY(QFile::remove(first));
        QFile cut(second); // as a full disk leaves it
        QVERIFY(cut.open(QIODevice::ReadWrite));
        QVERIFY(cut.resize(cut.size() / 3));
        cut.close();
        QVERIFY(QFile::remove(third)); // another extract's document under its name
        QVERIFY(QFile::copy(office.pdfFolder() + QStringLiteral("/") + kPrefix + QStringLiteral("0004.pdf"), third));

        auto run = [&office](const QStringList &arguments, QString *output) { return runZolb(office, arguments, output); };
        QString output;
        // Exit code 1 means faults were found; all three numbers appear, and 0004 does not.
        QCOMPARE(run({ QStringLiteral("--verificar") }, &output), 1);
        for (const char *consecutive : { "0001", "0002", "0003" })
            QVERIFY2(output.contains(kPrefix + QLatin1String(consecutive) + QStringLiteral(": ")), qPrintable(output));
        QVERIFY2(!output.contains(kPrefix + QStringLiteral("0004: ")), qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("4 extractos revisados, 3 con documento defectuoso o ausente.")),
                 qPrintable(output));

        // A repairing run ends with 0 and reports three documents remade; a plain run afterwards
        // finds nothing.
        QCOMPARE(run({ QStringLiteral("--verificar"), QStringLiteral("--reparar") }, &output), 0);
        QVERIFY2(output.contains(QStringLiteral(", 3 rehechos.")), qPrintable(output));
        QCOMPARE(run({ QStringLiteral("--verificar") }, &output), 0);
        QVERIFY2(output.contains(QStringLiteral("4 extractos revisados, 0 con documento defectuoso o ausente.")),
                 qPrintable(output));
    }

    // The shipped program opens its PDF-reading, QR-reading and upload libraries only when first used:
    // at start it remakes a document left unmade, checks it and uploads it to the verification site.
    void theProgramRemakesAndPublishesAnUnmadeDocumentAtStart()
    {
        Office office;
        std::unique_ptr<QProcess> child(office.startSaving(1));
        QVERIFY(child->waitForFinished(120000));
        QCOMPARE(child->exitCode(), 0);
        const QString number = kPrefix + QStringLiteral("0001");
        const QString document = office.pdfFolder() + QStringLiteral("/") + number + QStringLiteral(".pdf");
        // Removes the document and marks it pending, the state a save stopped before placing
        // leaves behind.
        QVERIFY(QFile::remove(document));
        QSqlError error;
        QVERIFY(store::markDocumentPending(office.database().connection(), number, &error));
        QTemporaryDir site;
        {
            QSettings ini(office.folder.file(QStringLiteral("zolb.ini")), QSettings::IniFormat);
            // Publishing goes to a local folder through a file URL, so the upload can be checked
            // on disk.
            ini.setValue(QStringLiteral("publicacion/destino"), QUrl::fromLocalFile(site.path()).toString());
        }

        QProcess zolb;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ZOLB_RUTA"), office.folder.path());
        // The offscreen platform lets the program with no arguments start without a display.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        zolb.setProcessEnvironment(environment);
        zolb.start(QStringLiteral(ZOLB_EXECUTABLE), {});
        QVERIFY(zolb.waitForStarted());
        const QString published = QDir(site.path()).filePath(number + QStringLiteral(".pdf"));
        // Waits up to 60 seconds for the published file, and up to 60 more for the publication
        // queue to empty.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(published), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(office.folder.scalar(QStringLiteral("SELECT count(*) FROM publicacion_pendiente")).toInt() == 0,
                                 60000);
        // The program must still be running, so the remaking and publishing did not end it.
        QCOMPARE(zolb.state(), QProcess::Running);
        zolb.kill();
        zolb.waitForFinished();

        QVERIFY(store::pendingDocuments(office.database().connection()).isEmpty());
        QFile made(document), copy(published);
        QVERIFY(made.open(QIODevice::ReadOnly) && copy.open(QIODevice::ReadOnly));
        // The published copy has the same bytes as the document the program remade.
        QCOMPARE(copy.readAll(), made.readAll());
        const ArchiveReport report = office.check();
        QCOMPARE(report.checked, 1);
        QVERIFY2(report.sound(), qPrintable(problemsOf(report).join(QLatin1Char('\n'))));
    }

    void aDocumentEditedOutsideTheProgramIsReportedAsAltered()
    {
        // This slot edits the database file directly, so it has nothing to do on a server.
        if (test::TestFolder::onServer())
            QSKIP("the sqlite3 shell works on the file");
        Office office;
        std::unique_ptr<QProcess> child(office.startSaving(2));
        QVERIFY(child->waitForFinished(120000));
        QCOMPARE(child->exitCode(), 0);
        QString output;
        QCOMPARE(runZolb(office, { QStringLiteral("--verificar") }, &output), 0);
        QVERIFY2(output.contains(QStringLiteral("Registro de actos íntegro: 2 entradas encadenadas.")), qPrintable(output));
        // zolb.ini names no certificate here, so both documents are unsigned.
        QVERIFY2(output.contains(QStringLiteral("2 extractos sin firma digital (zolb.ini no nombra un certificado")),
                 qPrintable(output));

        // A changed byte in 0002 gives exactly one finding, while 0001 is left whole.
        test::flipOneByte(office.pdfFolder() + QStringLiteral("/") + kPrefix + QStringLiteral("0002.pdf"));
        QVERIFY(office.check().findings.size() == 1);

        QCOMPARE(runZolb(office, { QStringLiteral("--verificar") }, &output), 1);
        QVERIFY2(output.contains(kPrefix + QStringLiteral("0002: el PDF fue alterado fuera del programa")), qPrintable(output));
        QVERIFY2(!output.contains(kPrefix + QStringLiteral("0001: ")), qPrintable(output));

        // The repair publishes the document anew, and the record says so.
        QCOMPARE(runZolb(office, { QStringLiteral("--verificar"), QStringLiteral("--reparar") }, &output), 0);
        QCOMPARE(runZolb(office, { QStringLiteral("--verificar") }, &output), 0);
        QVERIFY2(output.contains(QStringLiteral("Registro de actos íntegro: 3 entradas encadenadas.")), qPrintable(output));
        // The repair's publication is the third entry in the chain.
        QCOMPARE(office.folder.scalar(QStringLiteral("SELECT acto FROM registro_actos WHERE seq = 3")).toString(),
                 QStringLiteral("PUBLICACION"));
    }

    void anEditedRecordOfActsShowsWhereTheChainBreaks_data()
    {
        QTest::addColumn<QString>("statements");
        QTest::addColumn<QString>("expected");
        // Each row pairs a tampering statement with the start of the break the check must report.
        QTest::newRow("entry edited") << QStringLiteral("UPDATE registro_actos SET usuario = 'otro' WHERE seq = 2;")
                                      << QStringLiteral("la cadena se rompe en la entrada 2 (su contenido fue modificado");
        QTest::newRow("entry removed") << QStringLiteral("DELETE FROM registro_actos WHERE seq = 2;")
                                       << QStringLiteral("la cadena se rompe en la entrada 3 (falta la entrada 2");
        QTest::newRow("entry rewritten whole")
            << QStringLiteral("UPDATE registro_actos SET hash_anterior = '', hash = 'x' WHERE seq = 3;")
            << QStringLiteral("la cadena se rompe en la entrada 3 (no enlaza con la entrada anterior");
    }

    void anEditedRecordOfActsShowsWhereTheChainBreaks()
    {
        QFETCH(QString, statements);
        QFETCH(QString, expected);
        if (test::TestFolder::onServer())
            QSKIP("the sqlite3 shell works on the file");
        Office office;
        std::unique_ptr<QProcess> child(office.startSaving(4));
        QVERIFY(child->waitForFinished(120000));
        QCOMPARE(child->exitCode(), 0);
        // The store itself refuses the edit; only dropping its guards gets it through.
        QVERIFY(sqliteShell(office, statements) != 0);
        // Dropping both guard triggers in the same shell run lets the edit through.
        QCOMPARE(sqliteShell(office, QStringLiteral("DROP TRIGGER registro_actos_sin_update; "
                                                    "DROP TRIGGER registro_actos_sin_delete; ")
                                         + statements),
                 0);

        QString output;
        QCOMPARE(runZolb(office, { QStringLiteral("--verificar") }, &output), 1);
        // Exit code 1 and the break, named in words.
        QVERIFY2(output.contains(QStringLiteral("Registro de actos ALTERADO: ") + expected), qPrintable(output));
        // Evidence is not repaired away.
        QCOMPARE(runZolb(office, { QStringLiteral("--verificar"), QStringLiteral("--reparar") }, &output), 1);
        QVERIFY2(output.contains(expected), qPrintable(output));
    }

    // The chain cannot show acts cut from its end; the documents and the head file, outside the
    // store, still name them. Four extracts issued: acts 1 to 4, each document naming the act
    // before its own, the head file naming act 4.
    void actsCutFromTheEndOfTheRecordAreNamed_data()
    {
        // Each row gives statements for the sqlite3 shell, whether the head file is removed too,
        // and lines expected after "Registro de actos INCOMPLETO: ".
        QTest::addColumn<QString>("statements");
        QTest::addColumn<bool>("headFileRemoved");
        QTest::addColumn<QStringList>("expected"); // "%1": the document of the extract named after it
        // The head file still names entry 4 while the record ends at 3, and document 0004 is left
        // with no act that made it.
        QTest::newRow("the newest act")
            << QStringLiteral("DELETE FROM registro_actos WHERE seq = 4;") << false
            << QStringList { QStringLiteral("el archivo de cabeza %head nombra la entrada 4, pero el registro termina en "
                                            "la entrada 3: falta la entrada 4"),
                             QStringLiteral("el documento %0004 se hizo después de la entrada 3, pero el registro ya no "
                                            "tiene el acto que lo hizo") };
        // Without the head file only the documents speak: 0004 names entry 3, which is gone, and
        // 0003 was made after entry 2, which is the last one kept.
        QTest::newRow("the two newest acts and the head file")
            << QStringLiteral("DELETE FROM registro_actos WHERE seq >= 3;") << true
            << QStringList { QStringLiteral("el documento %0004 nombra la entrada 3, que el registro ya no tiene"),
                             QStringLiteral("el documento %0004 se hizo después de la entrada 3"),
                             QStringLiteral("el documento %0003 se hizo después de la entrada 2") };
        // The extract's row is gone and the counter is set back to "0003", yet its document in the
        // pdf folder still names entry 3.
        QTest::newRow("the newest extract with its act and the head file")
            << QStringLiteral("DELETE FROM registro_actos WHERE seq = 4; DELETE FROM zolb WHERE nzolb LIKE '%0004'; "
                              "UPDATE cextracto SET consecutivo = '0003';")
            << true
            << QStringList { QStringLiteral("el documento %0004 se hizo después de la entrada 3, pero el registro ya no "
                                            "tiene el acto que lo hizo") };
        // Every act is gone: the head file names entry 4 of an empty record, 0002 names entry 1
        // and 0001 was made when the record was empty.
        QTest::newRow("every act")
            << QStringLiteral("DELETE FROM registro_actos;") << false
            << QStringList { QStringLiteral("el archivo de cabeza %head nombra la entrada 4, pero el registro está vacío: "
                                            "faltan las entradas 1 a 4"),
                             QStringLiteral("el documento %0002 nombra la entrada 1, que el registro ya no tiene"),
                             QStringLiteral("el documento %0001 se hizo cuando el registro estaba vacío, pero el "
                                            "registro ya no tiene el acto que lo hizo") };
    }

    void actsCutFromTheEndOfTheRecordAreNamed()
    {
        QFETCH(QString, statements);
        QFETCH(bool, headFileRemoved);
        QFETCH(QStringList, expected);
        Office office;
        std::unique_ptr<QProcess> child(office.startSaving(4));
        QVERIFY(child->waitForFinished(120000));
        QCOMPARE(child->exitCode(), 0);
        QString output;
        // Before the cut, four issues give four chained entries.
        QCOMPARE(runZolb(office, { QStringLiteral("--verificar") }, &output), 0);
        QVERIFY2(output.contains(QStringLiteral("Registro de actos íntegro: 4 entradas encadenadas.")), qPrintable(output));

        // Only the delete trigger is dropped, since every row here only deletes.
        QCOMPARE(sqliteShell(office, QStringLiteral("DROP TRIGGER registro_actos_sin_delete; ") + statements), 0);
        if (headFileRemoved)
            QVERIFY(QFile::remove(headFileOf(office)));

        QCOMPARE(runZolb(office, { QStringLiteral("--verificar") }, &output), 1);
        // Swaps "%head" for the head file's path and "%0001" to "%0004" for the documents' paths,
        // as the check prints them.
        for (QString line : std::as_const(expected)) {
            line.replace(QStringLiteral("%head"), QDir::toNativeSeparators(headFileOf(office)));
            for (const char *consecutive : { "0001", "0002", "0003", "0004" })
                line.replace(QLatin1Char('%') + QLatin1String(consecutive), documentOf(office, consecutive));
            QVERIFY2(output.contains(QStringLiteral("Registro de actos INCOMPLETO: ") + line), qPrintable(output));
        }
        // No run may also call the record whole.
        QVERIFY2(!output.contains(QStringLiteral("Registro de actos íntegro")), qPrintable(output));
        // Evidence is not repaired away.
        QCOMPARE(runZolb(office, { QStringLiteral("--verificar"), QStringLiteral("--reparar") }, &output), 1);
        QVERIFY2(output.contains(QStringLiteral("Registro de actos INCOMPLETO: ")), qPrintable(output));
    }

    // An installation from before the head file was kept is told so, not alarmed; the next act writes it.
    void aMissingHeadFileIsNotedUntilTheNextAct()
    {
        Office office;
        std::unique_ptr<QProcess> child(office.startSaving(1));
        QVERIFY(child->waitForFinished(120000));
        QCOMPARE(child->exitCode(), 0);
        // Without a head file the check exits 0 and only notes its absence.
        QVERIFY(QFile::remove(headFileOf(office)));
        QString output;
        QCOMPARE(runZolb(office, { QStringLiteral("--verificar") }, &output), 0);
        QVERIFY2(output.contains(QStringLiteral("Todavía no hay archivo de cabeza del registro de actos")), qPrintable(output));

        child.reset(office.startSaving(1));
        QVERIFY(child->waitForFinished(120000));
        QCOMPARE(child->exitCode(), 0);
        QCOMPARE(runZolb(office, { QStringLiteral("--verificar") }, &output), 0);
        // The next save writes the head file, and the note no longer appears.
        QVERIFY2(!output.contains(QStringLiteral("archivo de cabeza")), qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("Registro de actos íntegro: 2 entradas encadenadas.")), qPrintable(output));
    }

    // An office moving to a server takes its whole history along: every table is copied, the record's
    // chain holds there, and the archive check on the server finds every document's act.
    void movingToAServerKeepsTheRecordOfActs()
    {
        test::PgServer &server = test::PgServer::shared();
        QVERIFY2(server.isRunning(), qPrintable(server.error()));
        Office office;
        std::unique_ptr<QProcess> child(office.startSaving(3));
        QVERIFY(child->waitForFinished(120000));
        QCOMPARE(child->exitCode(), 0);
        QSqlError error;
        // One pending document and one queued publication make sure the migration has rows of
        // those kinds to copy and count, one in each table.
        QVERIFY(store::markDocumentPending(office.database().connection(), kPrefix + QStringLiteral("0003"), &error));
        QVERIFY(store::ensurePublicationQueueTable(office.database().connection()));
        QVERIFY(office.folder.exec(QStringLiteral("INSERT INTO publicacion_pendiente (nzolb, intentos, ultimo_error, "
                                                  "encolado) VALUES (?, 2, 'sin conexión', '2024-03-05T10:00:00')"),
                                   { kPrefix + QStringLiteral("0002") }));

        const QString database = QStringLiteral("mudanza");
        QVERIFY(server.createDatabase(database));
        // The server database is dropped when the slot ends, whether it passes or fails.
        const auto dropped = qScopeGuard([&] { server.dropDatabase(database); });
        QString output;
        QVERIFY2(moveToServer(office, server, database, &output) == 0, qPrintable(output));
        // Each table's row count and checksum must agree between file and server, and the check
        // run on the server must find the chain and the archive whole.
        for (const QString &line :
             { QStringLiteral("registro_actos: 3 registros en el archivo, 3 en el servidor, suma de control igual"),
               QStringLiteral("publicacion_pendiente: 1 registros en el archivo, 1 en el servidor, suma de control igual"),
               QStringLiteral("documento_pendiente: 1 registros en el archivo, 1 en el servidor, suma de control igual"),
               QStringLiteral("Registro de actos íntegro en el servidor: 3 entradas encadenadas."),
               QStringLiteral("3 extractos revisados, 0 con documento defectuoso o ausente."),
               QStringLiteral("Registro de actos íntegro: 3 entradas encadenadas.") })
            QVERIFY2(output.contains(line), qPrintable(output));

        // The documents moved with their rows, the very bytes of the folder's files.
        QVERIFY(output.contains(QStringLiteral("Documentos PDF guardados en el servidor: 3.")));
        QVERIFY(store::openConfiguredDatabase(office.folder.path(), QStringLiteral("mudado")).usable());
        // Closes the connection when the slot ends, before its database is dropped.
        const auto closed = qScopeGuard([] { store::closeDatabase(QStringLiteral("mudado")); });
        for (const char *consecutive : { "0001", "0002", "0003" }) {
            const QString number = kPrefix + QLatin1String(consecutive);
            const store::StoredDocument moved =
                store::readStoredDocument(QSqlDatabase::database(QStringLiteral("mudado")), number);
            QVERIFY2(moved.found(), qPrintable(number));
            // Each stored document's sha256 equals the hash of the folder's file.
            QCOMPARE(moved.sha256, store::fileSha256(office.pdfFolder() + QStringLiteral("/") + number + QStringLiteral(".pdf")));
        }

        // The program on the server finds the same history, its documents' acts and its head.
        QString checked;
        // zolb.ini now points at the server, so this run checks the server's store.
        QCOMPARE(runZolb(office, { QStringLiteral("--verificar") }, &checked), 0);
        QVERIFY2(checked.contains(QStringLiteral("Registro de actos íntegro: 3 entradas encadenadas.")), qPrintable(checked));
        QVERIFY2(!checked.contains(QStringLiteral("archivo de cabeza")) && !checked.contains(QStringLiteral("no tienen actos")),
                 qPrintable(checked));
    }

    // A document that is not the one its last act recorded stays behind, named, and the copy says so.
    void movingToAServerRefusesADocumentThatIsNotItsActs()
    {
        test::PgServer &server = test::PgServer::shared();
        QVERIFY2(server.isRunning(), qPrintable(server.error()));
        Office office;
        std::unique_ptr<QProcess> child(office.startSaving(2));
        QVERIFY(child->waitForFinished(120000));
        QCOMPARE(child->exitCode(), 0);
        const QString altered = kPrefix + QStringLiteral("0002");
        QFile edited(office.pdfFolder() + QStringLiteral("/") + altered + QStringLiteral(".pdf"));
        // Appends a line to 0002's document, so its bytes no longer match what its last act
        // recorded.
        QVERIFY(edited.open(QIODevice::Append));
        edited.write("\n% editado\n");
        edited.close();

        const QString database = QStringLiteral("mudanza_rechazo");
        QVERIFY(server.createDatabase(database));
        const auto dropped = qScopeGuard([&] { server.dropDatabase(database); });
        QString output;
        // Exit code 3: the migration finished but left a document behind.
        QVERIFY2(moveToServer(office, server, database, &output) == 3, qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("Documentos PDF guardados en el servidor: 1.")), qPrintable(output));
        QVERIFY2(output.contains(altered + QStringLiteral(": el PDF no es el documento que registra su último acto")),
                 qPrintable(output));
        QVERIFY(store::openConfiguredDatabase(office.folder.path(), QStringLiteral("mudado")).usable());
        const auto closed = qScopeGuard([] { store::closeDatabase(QStringLiteral("mudado")); });
        const QSqlDatabase moved = QSqlDatabase::database(QStringLiteral("mudado"));
        QVERIFY(store::readStoredDocument(moved, kPrefix + QStringLiteral("0001")).found());
        // On the server 0002 has no document, while both extract rows were copied.
        QCOMPARE(store::readStoredDocument(moved, altered).status, store::StoredDocument::Status::Missing);
        QCOMPARE(test::scalarOn(QStringLiteral("mudado"), QStringLiteral("SELECT count(*) FROM zolb")).toInt(), 2);
    }
};

int main(int argc, char *argv[])
{
    // With exactly "--guardar folder count" the process is a saver child and never runs the tests.
    if (argc == 4 && qstrcmp(argv[1], "--guardar") == 0) {
        // Set before QGuiApplication is created, so the child needs no display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication application(argc, argv);
        return saveExtracts(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]).toInt());
    }
    QGuiApplication application(argc, argv);
    TestDocuments test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_documents.moc"
