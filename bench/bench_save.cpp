#include "app/defaultpictures.h"
#include "app/maskeddateedit.h"
#include "app/prompter.h"
#include "app/session.h"
#include "bench/harness.h"
#include "bench/serverbench.h"
#include "issue/driversgrid.h"
#include "issue/expedicion.h"
#include "issue/extractdocument.h"
#include "issue/extractsave.h"
#include "output/documentcheck.h"
#include "output/installationsettings.h"
#include "output/pdfsigner.h"
#include "output/verification.h"
#include "store/database.h"
#include "store/serverdatabase.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSettings>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

namespace zolb::bench {

namespace {

const QString kHost = QStringLiteral("verifica.transportes-prueba.co");

// The check as the save runs it, on the last document a save made; the number is its file name's.
void benchCheckDocument(const QString &document)
{
    const QString number = QFileInfo(document).completeBaseName();
    static bool warned = false;
    static const output::DocumentCheck checker;
    const output::DocumentCheckResult check = checker.check(document, number, output::verificationAddress(kHost, number));
    if (!check && !warned) {
        warned = true;
        std::printf("  (the document check failed: %s)\n", qPrintable(check.detail));
    }
}

void fill(issue::Expedicion &screen)
{
    issue::ExpedicionControls &c = screen.controls();
    c.route->setPlainText(QStringLiteral("BOGOTA - TUNJA - DUITAMA"));
    c.text2[0]->setText(QStringLiteral("900555"));
    c.text2[1]->setText(QStringLiteral("COLEGIO ANDINO"));
    c.text2[2]->setText(QStringLiteral("0012"));
    const QString vehicle[] = { "ABC 123", "2020", "CHEVROLET", "77", "TO-77", "BUSETA" };
    for (int i = 0; i < 6; ++i)
        c.text3[i]->setText(vehicle[i]);
    c.maskEdBox1->setMaskedText(QStringLiteral("31/12/2030"));
    c.grid1->addDriver({ QStringLiteral("111"), QStringLiteral("LUIS PEREZ"), QStringLiteral("LIC111"), QStringLiteral("31/12/2030") });
    c.grid1->addDriver({ QStringLiteral("222"), QStringLiteral("EVA ROJAS"), QStringLiteral("LIC222"), QStringLiteral("31/12/2030") });
}

// The spread of complete saves (required data, QR code, the page into a PDF written through to disk and,
// when checked, read back, row and counter, the document renamed into place) on a fresh folder.
Timing timeSaves(const std::function<void(const QString &ruta)> &configure, bool checked = true,
                 QString *lastDocument = nullptr)
{
    QTemporaryDir dir;
    writeDefaultPictures(dir.path());
    output::InstallationSettings::writeDefaultsIfMissing(dir.path());
    QSettings(QDir(dir.path()).filePath(output::InstallationSettings::kFileName), QSettings::IniFormat)
        .setValue(QStringLiteral("verificacion/host"), kHost);
    configure(dir.path());
    const QString connection = QStringLiteral("bench-save-%1").arg(quintptr(&dir));
    store::openConfiguredDatabase(dir.path(), connection);
    SilentPrompter prompter(true); // every message confirmed at once
    Session session;
    session.ruta = dir.path();
    session.database = store::Database(connection);
    session.prompter = &prompter;
    QSqlQuery(session.database.connection())
        .exec(QStringLiteral("INSERT INTO empresa VALUES ('900123','TRANSPORTES DE PRUEBA',208,'0034','2014')"));
    Timing saves;
    {
        issue::Expedicion screen(session);
        fill(screen);
        issue::ExtractSave save(screen);
        save.setDocumentChecked(checked);
        int failures = 0;
        saves = timeMs(30, [&] { failures += save.run() ? 0 : 1; });
        if (failures)
            std::printf("  (%d saves failed)\n", failures);
        if (lastDocument) {
            const QString number = screen.controls().label2->text();
            *lastDocument = issue::ExtractDocument::documentPath(dir.path(), number);
            // Kept under its own name, which the check reads the number from, after the folder goes.
            const QString kept = QDir::temp().filePath(QFileInfo(*lastDocument).fileName());
            QFile::remove(kept);
            QFile::copy(*lastDocument, kept);
            *lastDocument = kept;
        }
    }
    store::closeDatabase(connection);
    return saves;
}

// A throwaway self-signed certificate with a 2048-bit RSA key, as a PKCS#12 file in folder; empty when
// the openssl tool is missing.
QString makeCertificate(const QString &folder, const QString &password)
{
    const QString key = QDir(folder).filePath(QStringLiteral("firma.key"));
    const QString certificate = QDir(folder).filePath(QStringLiteral("firma.crt"));
    const QString p12 = QDir(folder).filePath(QStringLiteral("firma.p12"));
    auto openssl = [](const QStringList &arguments) {
        QProcess tool;
        tool.setStandardOutputFile(QProcess::nullDevice());
        tool.setStandardErrorFile(QProcess::nullDevice());
        tool.start(QStringLiteral("openssl"), arguments);
        return tool.waitForFinished(60000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    };
    const bool made = openssl({ "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", certificate,
                                "-days", "30", "-subj", "/CN=TRANSPORTES DE PRUEBA" })
        && openssl({ "pkcs12", "-export", "-inkey", key, "-in", certificate, "-out", p12, "-passout", "pass:" + password });
    return made ? p12 : QString();
}

Register saveSection("save", [] {
    QString document;
    const Timing checked = timeSaves([](const QString &) {}, true, &document);
    const Timing unchecked = timeSaves([](const QString &) {}, false);
    report(QStringLiteral("complete save, built-in QR, document checked"), checked, QStringLiteral("ms"), 50);
    report(QStringLiteral("complete save, built-in QR, document not checked"), unchecked, QStringLiteral("ms"), 50);
    std::printf("%-60s %10.3f ms\n", "  difference (the check inside the save)", checked.median - unchecked.median);
    QTemporaryDir certificates;
    const QString password = QStringLiteral("clave-bench");
    const QString p12 = makeCertificate(certificates.path(), password);
    if (p12.isEmpty()) {
        std::printf("  (signed save not measured: the openssl tool is missing)\n");
    } else {
        qputenv("ZOLB_CLAVE_CERTIFICADO", password.toUtf8());
        const Timing signedSave = timeSaves([&p12](const QString &ruta) {
            QSettings(QDir(ruta).filePath(QStringLiteral("zolb.ini")), QSettings::IniFormat)
                .setValue(QStringLiteral("firma/certificado"), p12);
        });
        qunsetenv("ZOLB_CLAVE_CERTIFICADO");
        const Timing unsignedSave = timeSaves([](const QString &) {});
        report(QStringLiteral("complete save, signed with RSA 2048 (PAdES)"), signedSave, QStringLiteral("ms"), 50);
        report(QStringLiteral("complete save, unsigned (same run)"), unsignedSave, QStringLiteral("ms"), 50);
        report(QStringLiteral("  signing's share of the save"), signedSave.median - unsignedSave.median, QStringLiteral("ms"), 5);
        // The same work alone, free of the rest of the save's noise: one extract's PDF signed in memory.
        QString problem;
        const std::unique_ptr<output::PdfSigner> signer = output::PdfSigner::load(p12, password, &problem);
        QFile made(document);
        if (signer && made.open(QIODevice::ReadOnly)) {
            const QByteArray pdf = made.readAll();
            report(QStringLiteral("  signing one extract's PDF alone (PoDoFo + OpenSSL)"),
                   timeMs(30, [&] { signer->sign(pdf, &problem); }), QStringLiteral("ms"), 5);
        }
    }
    report(QStringLiteral("document check alone (PDF opened, number, QR decoded)"),
           timeMs(30, [&] { benchCheckDocument(document); }), QStringLiteral("ms"), 5);
    QFile::remove(document);

    bool server = false;
    const Timing onServer = timeSaves([&server](const QString &ruta) { server = useNewServerDatabase(ruta); });
    if (server)
        report(QStringLiteral("complete save, built-in QR encoder, PostgreSQL"), onServer, QStringLiteral("ms"), 50);

    const QString qrencode = QStandardPaths::findExecutable(QStringLiteral("qrencode"));
    QString converter = QStandardPaths::findExecutable(QStringLiteral("convert-im6.q16"));
    if (converter.isEmpty())
        converter = QStandardPaths::findExecutable(QStringLiteral("convert"));
    if (qrencode.isEmpty() || converter.isEmpty()) {
        std::printf("  (outside encoder not compared: qrencode or ImageMagick's convert is missing)\n");
        return;
    }
    const Timing outside = timeSaves([&](const QString &ruta) {
        QSettings ini(QDir(ruta).filePath(QStringLiteral("zolb.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("qr/codificador"), qrencode);
        ini.setValue(QStringLiteral("qr/conversor"), converter);
    });
    std::printf("%-60s %10.3f ms (for comparison: qrencode and %s as separate processes)\n",
                "complete save, outside encoder and converter", outside.median, qPrintable(QFileInfo(converter).fileName()));
});

} // namespace
} // namespace zolb::bench
