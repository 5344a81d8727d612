/*
 * Tests the archive check, which walks every stored extract, looks at its PDF document and reports
 * findings, signatures and progress through callbacks. initTestCase builds one office with a
 * self-signed certificate and issues eight signed extracts. It confirms that a first check finds
 * nothing, then damages six documents in six different ways and keeps a one-worker check of that
 * state in m_serial. The slots that follow compare against m_serial: each planted fault must be
 * named, several worker counts must reproduce the same calls and report, and a repairing check
 * must remake each fault once. Because slots run in declaration order, the repair slot leaves the
 * archive sound for the command-line slot after it, while the large-archive slot uses a folder of
 * its own.
 */
#include "document/extractdocument.h"
#include "document/qrrun.h"
#include "issue/archivecheck.h"
#include "issue/company.h"
#include "issue/documentremake.h"
#include "issue/extractstore.h"
#include "issue/pagevalues.h"
#include "support/sampleextract.h"
#include "support/tamper.h"
#include "support/testfolder.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace zolb;
using namespace zolb::issue;

namespace {

// Every number in this test is kPrefix followed by a four-digit consecutive.
const QString kPrefix = QStringLiteral("20800341420240012");
const QString kPassword = QStringLiteral("clave de prueba");

// Pads the consecutive to four digits with zeros, so numberOf(3) is kPrefix followed by "0003".
QString numberOf(int consecutive)
{
    return kPrefix + QStringLiteral("%1").arg(consecutive, 4, 10, QLatin1Char('0'));
}

// The faults planted in a signing office's archive of eight extracts, and how the check names each.
enum class Fault { Missing, Truncated, ForeignCode, ChangedByte, SignatureStripped, OtherExtract };
// One planted fault. Before problem is compared with startsWith, "%1" is replaced by where the
// check says the document lies and "%2" by the number of extract 1.
struct Planted {
    int consecutive;
    Fault fault;
    const char *problem; // the start of the finding
};
// Consecutives 1 and 7 stay whole because extract 4's foreign code leads to extract 1 and extract
// 8 gets a copy of extract 7's document. The check must therefore report exactly these six
// findings.
const Planted kPlanted[] = {
    { 2, Fault::Missing, "No existe el archivo " },
    { 3, Fault::Truncated, "El archivo %1 no es un PDF completo: le falta la marca de fin" },
    { 4, Fault::ForeignCode, "El código QR del archivo %1 lleva a https://verifica.transportes-prueba.co/zolb/%2" },
    { 5, Fault::ChangedByte, "su firma digital no vale: el documento cambió después de firmarse" },
    { 6, Fault::SignatureStripped, "el PDF fue alterado fuera del programa" },
    { 8, Fault::OtherExtract, "El archivo %1 no muestra el número de extracto" },
};
// Must match both the issue loop in initTestCase and the report's checked count.
constexpr int kExtracts = 8;

// Everything a check reports, in the order it reported it.
struct Seen {
    ArchiveReport report;
    QStringList calls; // findings, signatures and progress, as the command would print them

    // Formats each finding as "number: problem | repaired repairProblem", so two reports can be
    // compared line by line and printed whole when a check fails.
    QStringList findings() const
    {
        QStringList lines;
        for (const ArchiveFinding &f : report.findings)
            lines << QStringLiteral("%1: %2 | %3 %4").arg(f.nzolb, f.problem).arg(f.repaired).arg(f.repairProblem);
        return lines;
    }
};

// A self-signed certificate of the office, made with the openssl tool.
QString makeCertificate(const QTemporaryDir &dir)
{
    const QString d = dir.path() + QLatin1Char('/');
    // Runs openssl twice, in order: first a 2048-bit key and a self-signed certificate for the
    // office, then a PKCS#12 bundle of both locked with kPassword. A run that fails or takes over
    // 60 seconds makes the function return an empty string, which initTestCase turns into a
    // failure.
    for (const QStringList &arguments :
         { QStringList { "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", d + "k.pem", "-out", d + "c.pem",
                         "-days", "30", "-subj", "/CN=TRANSPORTES ANDINOS" },
           QStringList { "pkcs12", "-export", "-inkey", d + "k.pem", "-in", d + "c.pem", "-out", d + "oficina.p12",
                         "-passout", "pass:" + kPassword } }) {
        QProcess openssl;
        openssl.setProcessChannelMode(QProcess::MergedChannels);
        openssl.start(QStringLiteral("openssl"), arguments);
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
            return {};
    }
    return d + QStringLiteral("oficina.p12");
}

} // namespace

class TestArchiveCheck : public QObject
{
    Q_OBJECT

    QTemporaryDir m_certificates;
    // Created in initTestCase and reset in cleanupTestCase, so every slot works on the same office
    // folder.
    std::unique_ptr<test::TestFolder> m_folder;
    // The one-worker check taken right after the faults were planted; the slots that read the
    // archive treat it as the reference.
    Seen m_serial;

    const store::Database &database() { return m_folder->session.database; }
    // Reloads the settings from the folder on each call, so it picks up the certificate that
    // initTestCase writes to zolb.ini.
    base::InstallationSettings settings() { return base::InstallationSettings::load(m_folder->path()); }
    QString pdf(int consecutive)
    {
        return document::ExtractDocument::documentPath(m_folder->path(), numberOf(consecutive));
    }

    // Each of the three callbacks appends to seen.calls as it is called. Progress shows as
    // "done/total", a finding as "number: problem" and a signature as "number: firma status holder
    // detail". Comparing calls therefore compares both the content and the order in which the
    // check reported it.
    Seen check(int workers, bool repair = false)
    {
        Seen seen;
        seen.report = checkArchive(
            database(), m_folder->path(), settings(), repair,
            [&seen](int done, int total) { seen.calls << QStringLiteral("%1/%2").arg(done).arg(total); },
            [&seen](const ArchiveFinding &f) { seen.calls << f.nzolb + QStringLiteral(": ") + f.problem; },
            [&seen](const QString &nzolb, const document::SignatureState &state) {
                seen.calls << QStringLiteral("%1: firma %2 %3 %4").arg(nzolb).arg(state.status).arg(state.holder, state.detail);
            },
            ArchiveWalk { workers, nullptr });
        return seen;
    }

    // A document of the extract whose page shows its own number and whose code leads to another's.
    bool placeWithForeignCode(int consecutive, int other)
    {
        const base::InstallationSettings office = settings();
        const std::optional<store::ExtractRecord> record = store::readExtract(database(), numberOf(consecutive));
        const document::QrResult code =
            document::QrRun(m_folder->path(), office).run(numberOf(other), document::QrHost::Save);
        // Both the record and the QR result must be present before a page can be built from them.
        if (!record || !code)
            return false;
        document::DatosExtracto page = pageValues(*record, readCompany(database()).value_or(Company {}));
        page.qrCode = code.image;
        document::ExtractDocument made(m_folder->path(), office);
        made.setChecked(false);
        return made.prepare(page, code.address) && made.place();
    }

    void plant(const Planted &planted)
    {
        // Each fault starts from the document that initTestCase placed at this path.
        const QString path = pdf(planted.consecutive);
        switch (planted.fault) {
        case Fault::Missing:
            QVERIFY(QFile::remove(path));
            break;
        case Fault::Truncated: {
            QFile cut(path); // as a full disk leaves it
            QVERIFY(cut.open(QIODevice::ReadWrite));
            // Keeps only the first third of the file, so a 90,000-byte document becomes 30,000
            // bytes and loses its end marker, which the expected finding names.
            QVERIFY(cut.resize(cut.size() / 3));
            break;
        }
        case Fault::ForeignCode:
            QVERIFY(placeWithForeignCode(planted.consecutive, 1));
            break;
        case Fault::ChangedByte:
            test::flipOneByte(path);
            break;
        case Fault::SignatureStripped: {
            // The page as it was before the signature's update was added: whole, and unsigned.
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            const QByteArray bytes = file.readAll();
            // indexOf finds the first "%%EOF", and 5 is the marker's length. Requiring bytes after
            // it confirms that a signature update was appended, and cutting there removes that
            // update.
            const qsizetype end = bytes.indexOf("%%EOF");
            QVERIFY(end > 0 && end + 5 < bytes.size());
            QVERIFY(file.resize(end + 5));
            break;
        }
        case Fault::OtherExtract:
            // QFile::copy does not overwrite an existing file, so the document has to be removed
            // first.
            QVERIFY(QFile::remove(path));
            QVERIFY(QFile::copy(pdf(7), path));
            break;
        }
        // A server's documents of record are its table's bytes, pdf/ only their copies: the fault goes there.
        if (test::TestFolder::onServer()) {
            const QString nzolb = numberOf(planted.consecutive);
            QFile file(path);
            // A removed file becomes a removed row. The check then reports that the database holds
            // no document, the text swapped in by oneWorkerNamesEachPlantedFault.
            if (!file.exists()) {
                QVERIFY(m_folder->exec(QStringLiteral("DELETE FROM documento WHERE nzolb = ?"), { nzolb }));
                return;
            }
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(m_folder->exec(QStringLiteral("UPDATE documento SET datos = ? WHERE nzolb = ?"), { file.readAll(), nzolb }));
        }
    }
    // How the check names where a document lies.
    QString shown(int consecutive)
    {
        // On a server the check names the document as the number plus ".pdf de la base de datos";
        // otherwise it uses the file path with native separators.
        return test::TestFolder::onServer() ? numberOf(consecutive) + QStringLiteral(".pdf de la base de datos")
                                            : QDir::toNativeSeparators(pdf(consecutive));
    }

private slots:
    // A signing office issues eight extracts (each document made by the program and recorded), then
    // some of their documents are damaged as a disk, a hand edit or a mistaken copy leave them.
    void initTestCase()
    {
        const QString certificate = makeCertificate(m_certificates);
        QVERIFY2(!certificate.isEmpty(), "the openssl tool could not make a certificate");
        // Passes the certificate's password through the environment variable named by
        // base::kCertificatePasswordVariable. It must equal the -passout that makeCertificate
        // used.
        qputenv(base::kCertificatePasswordVariable, kPassword.toUtf8());
        m_folder = std::make_unique<test::TestFolder>(test::TestFolder::WithPictures);
        QVERIFY(m_folder->isValid());
        // Adds the company row that readCompany reads when pages are built.
        QVERIFY(m_folder->exec(QStringLiteral("INSERT INTO empresa (nit, razon, direccion_t, resolucion_t, Year) VALUES "
                                              "('900123', 'TRANSPORTES ANDINOS', 208, '0034', '2014')")));
        {
            // The QSettings object is scoped so that it writes zolb.ini when destroyed, before
            // settings() reads the certificate entry back.
            QSettings ini(m_folder->file(QStringLiteral("zolb.ini")), QSettings::IniFormat);
            ini.setValue(QStringLiteral("firma/certificado"), certificate);
        }
        QVERIFY(!settings().certificateFile.isEmpty());
        ExtractStore saver(database());
        // For i = 3 the store call is given counter "0002" and consecutive "0003", so each save
        // advances the counter by one. remakeDocument then makes the extract's signed document.
        for (int i = 1; i <= kExtracts; ++i) {
            store::ExtractRecord record = test::sampleExtract();
            record.nzolb = numberOf(i);
            record.fecha_elab = QDate::currentDate();
            const QString counter = QStringLiteral("%1").arg(i - 1, 4, 10, QLatin1Char('0'));
            QCOMPARE(saver.storeNew(record, counter, QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'))),
                     ExtractStore::Outcome::Saved);
            QString problem;
            QVERIFY2(remakeDocument(database(), m_folder->path(), settings(), record.nzolb, &problem), qPrintable(problem));
        }
        // Before any fault is planted the archive must be sound and every document signed;
        // otherwise later findings could come from setup.
        const Seen before = check(1);
        QVERIFY2(before.report.sound(), qPrintable(before.findings().join(QLatin1Char('\n'))));
        QCOMPARE(before.report.unsignedDocuments, 0);
        for (const Planted &planted : kPlanted) {
            plant(planted);
            // A failing QVERIFY inside plant returns only from plant, so this check is what stops
            // the loop.
            if (QTest::currentTestFailed())
                return;
        }
        m_serial = check(1);
    }

    // Row names are picked by int(fault), so the list has to follow the order of the Fault enum.
    void oneWorkerNamesEachPlantedFault_data()
    {
        QTest::addColumn<int>("consecutive");
        QTest::addColumn<QString>("problem");
        const QStringList names { "missing", "truncated", "foreign QR code", "changed byte", "unsigned when it should be signed",
                                  "another extract's document" };
        for (const Planted &planted : kPlanted)
            QTest::newRow(qPrintable(names.at(int(planted.fault)))) << planted.consecutive << QString::fromUtf8(planted.problem);
    }

    void oneWorkerNamesEachPlantedFault()
    {
        QFETCH(int, consecutive);
        QFETCH(QString, problem);
        // On a server a missing document is a missing row, and the check words it differently.
        if (test::TestFolder::onServer() && problem == QLatin1String("No existe el archivo "))
            problem = QStringLiteral("La base de datos no guarda el documento del extracto ");
        // For consecutive 4 this gives the foreign-code text with shown(4) and the number of
        // extract 1 in place of the markers.
        const QString expected =
            QString(problem).replace(QStringLiteral("%1"), shown(consecutive)).replace(QStringLiteral("%2"), numberOf(1));
        const auto finding = std::find_if(m_serial.report.findings.cbegin(), m_serial.report.findings.cend(),
                                          [&](const ArchiveFinding &f) { return f.nzolb == numberOf(consecutive); });
        QVERIFY2(finding != m_serial.report.findings.cend(), qPrintable(m_serial.findings().join(QLatin1Char('\n'))));
        QVERIFY2(finding->problem.startsWith(expected), qPrintable(finding->problem));
        // Exactly one finding per planted fault: extracts 1 and 7 must produce none.
        QCOMPARE(m_serial.report.findings.size(), qsizetype(std::size(kPlanted)));
        QCOMPARE(m_serial.report.checked, kExtracts);
        QCOMPARE(m_serial.report.unsignedDocuments, 1); // the stripped one; the others are signed or not whole
    }

    // Whichever worker finishes first, the report and everything said along the way come in the
    // numbers' order, as one worker says them.
    void parallelWorkersReportWhatOneWorkerDoes_data()
    {
        QTest::addColumn<int>("workers");
        QTest::newRow("two") << 2;
        QTest::newRow("five") << 5;
        // A worker count of 0 is the row named "one per processor".
        QTest::newRow("one per processor") << 0;
    }

    void parallelWorkersReportWhatOneWorkerDoes()
    {
        QFETCH(int, workers);
        const Seen parallel = check(workers);
        // Compares the whole list of calls, so any difference in order between workers fails here,
        // not only a difference in content.
        QCOMPARE(parallel.calls, m_serial.calls);
        QCOMPARE(parallel.findings(), m_serial.findings());
        QCOMPARE(parallel.report.checked, m_serial.report.checked);
        QCOMPARE(parallel.report.unsignedDocuments, m_serial.report.unsignedDocuments);
        QCOMPARE(parallel.report.withoutActs, m_serial.report.withoutActs);
        QCOMPARE(parallel.report.recordEndProblems, m_serial.report.recordEndProblems);
        QCOMPARE(parallel.report.sound(), false);
    }

    // Remakes run side by side, each writing its act to the store: none is refused for a busy store,
    // and each fault is remade once.
    void repairInParallelRemakesEachFaultOnce()
    {
        // Counts the PUBLICACION acts in the record, before and after the repair.
        const QString publications = QStringLiteral("SELECT count(*) FROM registro_actos WHERE acto = 'PUBLICACION'");
        const int before = m_folder->scalar(publications).toInt();
        const Seen repaired = check(4, true);
        QCOMPARE(repaired.report.findings.size(), m_serial.report.findings.size());
        for (const ArchiveFinding &f : repaired.report.findings)
            QVERIFY2(f.repaired, qPrintable(f.nzolb + QStringLiteral(": ") + f.repairProblem));
        QVERIFY(repaired.report.sound());
        // The repair adds exactly one publication act for each of the six faults.
        QCOMPARE(m_folder->scalar(publications).toInt(), before + int(std::size(kPlanted)));
        // Each damaged extract ends with two publication acts: the one it had before the repair,
        // as the total above implies, and the repair's own.
        for (const Planted &planted : kPlanted)
            QCOMPARE(m_folder->scalar(QStringLiteral("SELECT count(*) FROM registro_actos WHERE acto = 'PUBLICACION' "
                                                     "AND nzolb = ?"),
                                      { numberOf(planted.consecutive) })
                         .toInt(),
                     2);

        // A second, non-repairing check confirms that the remade documents are whole and signed.
        const Seen after = check(4);
        QVERIFY2(after.report.sound(), qPrintable(after.findings().join(QLatin1Char('\n'))));
        QCOMPARE(after.report.unsignedDocuments, 0);
        // The later check counts six more acts than the repairing check reported, one for each
        // remake.
        QCOMPARE(after.report.acts, repaired.report.acts + qint64(std::size(kPlanted)));
    }

    // More extracts than the store is read for at once, stored out of order: each is checked once,
    // in the numbers' order.
    void aLargeArchiveIsWalkedWholeInNumberOrder()
    {
        // A folder of its own, so the 1300 bare rows leave the shared office untouched.
        test::TestFolder folder;
        QVERIFY(folder.isValid());
        QStringList numbers;
        for (int i = 0; i < 1300; ++i)
            numbers << QStringLiteral("30800341420240012%1").arg(i, 4, 10, QLatin1Char('0'));
        QStringList shuffled = numbers;
        std::shuffle(shuffled.begin(), shuffled.end(), *QRandomGenerator::global());
        // One transaction, so the 1300 inserts are committed together.
        QVERIFY(folder.session.database.connection().transaction());
        for (const QString &number : std::as_const(shuffled))
            QVERIFY(folder.exec(QStringLiteral("INSERT INTO zolb (nzolb) VALUES (?)"), { number }));
        QVERIFY(folder.session.database.connection().commit());

        // Each progress call must raise done by exactly one, with total always 1300.
        int lastDone = 0;
        const ArchiveReport report = checkArchive(folder.session.database, folder.path(), settings(), false,
                                                  [&](int done, int total) {
                                                      QCOMPARE(total, 1300);
                                                      QCOMPARE(done, lastDone + 1);
                                                      lastDone = done;
                                                  });
        QCOMPARE(report.checked, 1300);
        // No row has a document, so every extract gives one finding. The order of the findings is
        // the order of the walk, and it must equal the ascending list of numbers built above.
        QStringList missing;
        for (const ArchiveFinding &f : report.findings)
            missing << f.nzolb;
        QCOMPARE(missing, numbers);
    }

    // The command shows how fast it goes and how long is left, on stderr, beside what it finds.
    void theCommandShowsItsPaceOnStderr()
    {
        QProcess zolb;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // ZOLB_RUTA points the program at the office folder.
        environment.insert(QStringLiteral("ZOLB_RUTA"), m_folder->path());
        zolb.setProcessEnvironment(environment);
        zolb.start(QStringLiteral(ZOLB_EXECUTABLE), { QStringLiteral("--verificar") });
        QVERIFY(zolb.waitForFinished(120000));
        const QString output = QString::fromUtf8(zolb.readAllStandardOutput());
        const QString progress = QString::fromUtf8(zolb.readAllStandardError());
        QVERIFY2(output.contains(QStringLiteral("8 extractos revisados, ")), qPrintable(output));
        // Expects a progress line such as "Revisados 8/8 extractos, 12 documentos/s, en 00:01"
        // followed by a newline.
        QVERIFY2(progress.contains(QRegularExpression(QStringLiteral("Revisados 8/8 extractos, \\d+ documentos/s, en "
                                                                     "\\d\\d:\\d\\d\n"))),
                 qPrintable(progress));
    }

    // Resetting the folder here removes it before the test object and its certificate directory go
    // away.
    void cleanupTestCase() { m_folder.reset(); }
};

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    TestArchiveCheck test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_archivecheck.moc"
