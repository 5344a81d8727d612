#include "base/defaultpictures.h"
#include "base/installationsettings.h"
#include "bench/harness.h"
#include "document/documentsettings.h"
#include "document/extractdocument.h"
#include "document/extractpage.h"
#include "document/pdfsigner.h"
#include "document/pdfprinter.h"
#include "document/qrrun.h"
#include "document/scratchpdf.h"
#include "document/verification.h"
#include "issue/archivecheck.h"
#include "issue/company.h"
#include "issue/pagevalues.h"
#include "store/actlog.h"
#include "store/extractrecord.h"
#include "store/serverdatabase.h"
#include "support/sampleextract.h"
#include "support/testfolder.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <thread>

#include <sys/resource.h>

namespace zolb::bench {

namespace {

const QString kHost = QStringLiteral("verifica.transportes.example.co");
const QString kConnection = QStringLiteral("bench-verify");
// Written last into a cached archive: one without it was cut short and is made again.
const QString kMadeMark = QStringLiteral("archivo-completo");
constexpr int kBatch = 256;

// The extract numbered i of a bench archive: 21 digits, a contract and a consecutive of its own.
QString archiveNumber(int i)
{
    return QStringLiteral("2080034142024%1").arg(i + 1, 8, 10, QLatin1Char('0'));
}

store::ExtractRecord archiveRecord(int i)
{
    store::ExtractRecord record = test::sampleExtract();
    record.nzolb = archiveNumber(i);
    record.fecha_elab = QDate(2024, 1, 1).addDays(i % 365);
    record.contratante = QStringLiteral("CONTRATANTE NUMERO %1").arg(i);
    return record;
}

// The document an issue makes for the extract (the page, its QR code, the act before its own named
// in it, the office's signature when it signs), as the save makes it; placed without the disk's
// write-through, which only the save needs.
QByteArray makeDocument(const QString &ruta, const base::InstallationSettings &settings, const issue::Company &company,
                        const store::ExtractRecord &record, const store::ActAnchor &previous,
                        const document::PdfSigner *signer)
{
    const document::QrResult code = document::QrRun(ruta, settings).run(record.nzolb, document::QrHost::Save);
    if (!code)
        return {};
    document::DatosExtracto page = issue::pageValues(record, company);
    page.qrCode = code.image;
    document::ScratchPdf pdf(document::ExtractDocument::documentPath(ruta, record.nzolb));
    if (!pdf.isValid())
        return {};
    pdf.setInfo(document::kPreviousActKey, QString::number(previous.seq));
    pdf.setInfo(document::kPreviousActHashKey, previous.hash);
    pdf.device().setFontSize(10);
    pdf.device().setPosition(20, 20);
    if (!document::drawExtractPage(pdf.device(), page, document::PageKind::IssueTime, ruta, settings).ok || !pdf.end())
        return {};
    QByteArray bytes = pdf.contents();
    pdf.discard();
    if (signer) {
        QString problem;
        bytes = signer->sign(bytes, &problem);
    }
    QFile file(document::ExtractDocument::documentPath(ruta, record.nzolb));
    if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return bytes;
}

// A program folder holding count extracts, each with its real document and its act in the record, as
// count issues leave them. The documents of a batch are drawn side by side, each naming the act
// recorded before the batch (as saves on several computers at once do). With signer, the office signs
// with the certificate file certificate, and the check expects every document signed.
void makeArchive(const QString &ruta, int count, const document::PdfSigner *signer = nullptr,
                 const QString &certificate = QString())
{
    expect(QDir().mkpath(QDir(ruta).filePath(document::kPdfFolder)), QStringLiteral("the folder %1").arg(ruta));
    base::writeDefaultPictures(ruta);
    test::writeInstalledSettings(ruta);
    {
        QSettings ini(QDir(ruta).filePath(base::InstallationSettings::kFileName), QSettings::IniFormat);
        ini.setValue(QStringLiteral("verificacion/host"), kHost);
        if (signer)
            ini.setValue(QStringLiteral("firma/certificado"), certificate);
    }
    const base::InstallationSettings settings = base::InstallationSettings::load(ruta);
    expect(store::openConfiguredDatabase(ruta, kConnection).usable(), QStringLiteral("the store of %1 opened").arg(ruta));
    {
        const store::Database database(kConnection);
        QSqlDatabase db = database.connection();
        QSqlQuery(db).exec(QStringLiteral("INSERT INTO empresa VALUES ('900123','TRANSPORTES DE PRUEBA',208,'0034','2014')"));
        const std::optional<issue::Company> company = issue::readCompany(database);
        expect(company.has_value(), QStringLiteral("the company of the bench archive"));
        const int threads = qMax(1, QThread::idealThreadCount());
        QElapsedTimer made;
        made.start();
        for (int first = 0; first < count; first += kBatch) {
            const int size = qMin(kBatch, count - first);
            expect(db.transaction(), QStringLiteral("a transaction of the bench archive"));
            const std::optional<store::ActAnchor> previous = store::newestAct(db);
            expect(previous.has_value(), QStringLiteral("the newest act of the bench archive"));
            std::vector<QByteArray> documents(size);
            std::vector<std::thread> drawing;
            for (int t = 0; t < threads; ++t) {
                drawing.emplace_back([&, t] {
                    for (int k = t; k < size; k += threads)
                        documents[k] = makeDocument(ruta, settings, *company, archiveRecord(first + k), *previous, signer);
                });
            }
            for (std::thread &thread : drawing)
                thread.join();
            for (int k = 0; k < size; ++k) {
                QSqlError error;
                expect(!documents[k].isEmpty(), QStringLiteral("the document of %1 made").arg(archiveNumber(first + k)));
                const QString sha = QString::fromLatin1(QCryptographicHash::hash(documents[k], QCryptographicHash::Sha256).toHex());
                expect(store::insertExtract(database, archiveRecord(first + k), &error)
                           && store::appendAct(db, store::ActKind::Issue, archiveNumber(first + k), QString(), sha, &error),
                       QStringLiteral("the extract %1 stored: %2").arg(archiveNumber(first + k), error.text()));
            }
            expect(db.commit(), QStringLiteral("the bench archive's batch committed"));
            if ((first / kBatch) % 40 == 39) {
                std::printf("  (archive of %d extracts: %d made, %.0f a second)\n", count, first + size,
                            (first + size) * 1000.0 / made.elapsed());
                std::fflush(stdout);
            }
        }
        store::writeHeadFile(db);
    }
    store::closeDatabase(kConnection);
    QFile mark(QDir(ruta).filePath(kMadeMark));
    expect(mark.open(QIODevice::WriteOnly) && mark.write(QByteArray::number(count)) > 0,
           QStringLiteral("the mark of the archive %1").arg(ruta));
}

// An archive of count extracts kept under the build folder between runs: made once, then reused.
QString cachedArchive(int count)
{
    const QString ruta = QDir(QCoreApplication::applicationDirPath())
                             .filePath(QStringLiteral("archivos-verificacion/%1").arg(count));
    QFile mark(QDir(ruta).filePath(kMadeMark));
    if (mark.open(QIODevice::ReadOnly) && mark.readAll().toInt() == count)
        return ruta;
    QDir(ruta).removeRecursively();
    QElapsedTimer made;
    made.start();
    makeArchive(ruta, count);
    note(QStringLiteral("archive of %1 real extracts made (kept for later runs)").arg(count), made.elapsed() / 1000.0,
         QStringLiteral("s"));
    return ruta;
}

// What a check in a process of its own found, how long it took (from the process's start to its end, as
// the operator waits for "zolb --verificar") and its peak memory.
struct CheckRun {
    int checked = 0;
    int findings = 0;
    int repaired = 0;
    bool sound = false;
    double ms = 0;
    double peakMiB = 0;
    double processorMs = 0; // of the whole process, its start included
    double perSecond() const { return ms > 0 ? checked * 1000.0 / ms : 0; }
};

// Child mode: "zolb --verificar [--reparar]" on a folder with the given workers (0: one per processor);
// prints what it found and the process's peak memory and processor time.
int checkOfAProcess(const QStringList &arguments)
{
    const QString ruta = arguments.value(0);
    const int workers = arguments.value(1).toInt();
    const bool repair = arguments.value(2) == QLatin1String("reparar");
    expect(store::openConfiguredDatabase(ruta, kConnection).usable(), QStringLiteral("the store of %1 opened").arg(ruta));
    const document::DocumentSettings settings = document::loadDocumentSettings(ruta, document::QrHost::Save);
    expect(bool(settings), QStringLiteral("the settings of %1: %2").arg(ruta, settings.problem));
    const issue::ArchiveReport report = issue::checkArchive(store::Database(kConnection), ruta, *settings.settings, repair,
                                                            {}, {}, {}, issue::ArchiveWalk { workers, nullptr });
    const auto repaired = std::count_if(report.findings.cbegin(), report.findings.cend(),
                                        [](const issue::ArchiveFinding &f) { return f.repaired; });
    for (const issue::ArchiveFinding &f : report.findings.mid(0, repair ? 0 : 5))
        std::fprintf(stderr, "%s: %s\n", qPrintable(f.nzolb), qPrintable(f.problem));
    rusage used {};
    getrusage(RUSAGE_SELF, &used);
    const double processorMs = (used.ru_utime.tv_sec + used.ru_stime.tv_sec) * 1e3
        + (used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e3;
    std::printf("%d %d %d %d %.1f %.3f\n", report.checked, int(report.findings.size()), int(repaired),
                int(report.sound()), peakMemoryMiB(), processorMs);
    store::closeDatabase(kConnection);
    return 0;
}

ChildMode checkMode("--verificacion-de-un-proceso", checkOfAProcess);

CheckRun checkInAProcess(const QString &ruta, int workers, bool repair = false)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    child.start(QCoreApplication::applicationFilePath(),
                { QStringLiteral("--verificacion-de-un-proceso"), ruta, QString::number(workers),
                  repair ? QStringLiteral("reparar") : QString() });
    expect(child.waitForFinished(-1) && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
           QStringLiteral("the check of %1 in a process of its own").arg(ruta));
    const double ms = timer.nsecsElapsed() / 1e6;
    const QStringList figures = QString::fromLatin1(child.readAllStandardOutput()).simplified().split(QLatin1Char(' '));
    expect(figures.size() == 6, QStringLiteral("the figures of the check of %1").arg(ruta));
    return { figures[0].toInt(), figures[1].toInt(), figures[2].toInt(), figures[3] == QLatin1String("1"), ms,
             figures[4].toDouble(), figures[5].toDouble() };
}

// A check that must find every document whole.
CheckRun soundCheck(const QString &ruta, int count, int workers)
{
    const CheckRun run = checkInAProcess(ruta, workers);
    expect(run.checked == count && run.findings == 0 && run.sound,
           QStringLiteral("the archive of %1 extracts checked sound (%2 checked, %3 findings)")
               .arg(count)
               .arg(run.checked)
               .arg(run.findings));
    return run;
}

void removeDocuments(const QString &ruta)
{
    QDir folder(QDir(ruta).filePath(document::kPdfFolder));
    for (const QString &name : folder.entryList({ QStringLiteral("*.pdf") }, QDir::Files))
        expect(folder.remove(name), QStringLiteral("the document %1 removed").arg(name));
}

// "zolb --verificar" on archives of real extracts: documents a second with a worker per processor
// (several runs) and with one, the peak memory of a check as the archive grows, and remakes a second.
Register verifySection("verify", [] {
    const int processors = QThread::idealThreadCount();
    const int runs = intOption(QStringLiteral("verify-runs"), 5);
    const int small = intOption(QStringLiteral("verify-archive"), 2000);
    // The archives whose checks' peak memory is compared: --verify-memory=10000,100000 (none: not measured).
    QList<int> sizes;
    for (const QString &size : options().value(QStringLiteral("verify-memory"), QStringLiteral("10000,100000"))
                                   .split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (size.toInt() > 0)
            sizes << size.toInt();
    }

    const QString smallArchive = cachedArchive(small);
    std::vector<double> rates, processor;
    for (int run = 0; run < runs; ++run) {
        const CheckRun check = soundCheck(smallArchive, small, 0);
        rates.push_back(check.perSecond());
        processor.push_back(check.processorMs / small);
    }
    reportAtLeast(QStringLiteral("archive check of %1 extracts, a worker per processor (%2)").arg(small).arg(processors),
                  spreadOf(rates), QStringLiteral("documents/s"), 150);
    note(QStringLiteral("processor time per document (the process's start included)"), spreadOf(processor),
         QStringLiteral("ms"));
    note(QStringLiteral("archive check of %1 extracts, one worker").arg(small), soundCheck(smallArchive, small, 1).perSecond(),
         QStringLiteral("documents/s"));

    // An office that signs: every document's signature is validated too.
    const int signedCount = intOption(QStringLiteral("verify-signed"), 1000);
    QTemporaryDir signedFolder;
    const QString password = QStringLiteral("clave-bench");
    const QString p12 = makeCertificate(signedFolder.path(), password);
    if (p12.isEmpty()) {
        std::printf("  (signed archive not measured: the openssl tool is missing)\n");
    } else {
        QString problem;
        const std::unique_ptr<document::PdfSigner> signer = document::PdfSigner::load(p12, password, &problem);
        expect(bool(signer), QStringLiteral("the bench certificate opened: %1").arg(problem));
        const QString signedArchive = signedFolder.filePath(QStringLiteral("firmado"));
        makeArchive(signedArchive, signedCount, signer.get(), p12);
        std::vector<double> signedRates;
        for (int run = 0; run < qMin(runs, 3); ++run)
            signedRates.push_back(soundCheck(signedArchive, signedCount, 0).perSecond());
        reportAtLeast(QStringLiteral("archive check of %1 signed extracts, a worker per processor").arg(signedCount),
                      spreadOf(signedRates), QStringLiteral("documents/s"), 150);
    }

    double firstPeak = 0;
    for (const int count : std::as_const(sizes)) {
        const CheckRun run = soundCheck(cachedArchive(count), count, 0);
        note(QStringLiteral("archive check of %1 extracts").arg(count), run.perSecond(), QStringLiteral("documents/s"));
        note(QStringLiteral("peak memory of the check of %1 extracts").arg(count), run.peakMiB, QStringLiteral("MiB"));
        if (count == sizes.first())
            firstPeak = run.peakMiB;
        else
            report(QStringLiteral("peak memory at %1 / at %2 extracts").arg(count).arg(sizes.first()),
                   run.peakMiB / firstPeak, QStringLiteral("x"), 1.25);
    }

    // Remakes: every document of a small archive gone, made again from the rows.
    const int remade = intOption(QStringLiteral("verify-remakes"), 100);
    QTemporaryDir scratch;
    const QString ruta = scratch.filePath(QStringLiteral("rehacer"));
    makeArchive(ruta, remade);
    for (const int workers : { 0, 1 }) {
        removeDocuments(ruta);
        const CheckRun run = checkInAProcess(ruta, workers, true);
        expect(run.findings == remade && run.repaired == remade && run.sound,
               QStringLiteral("every missing document remade (%1 of %2)").arg(run.repaired).arg(remade));
        note(workers == 0 ? QStringLiteral("documents remade by --reparar, a worker per processor")
                          : QStringLiteral("documents remade by --reparar, one worker"),
             run.repaired * 1000.0 / run.ms, QStringLiteral("documents/s"));
    }
    soundCheck(ruta, remade, 0);
});

} // namespace
} // namespace zolb::bench
