/*
 * Times the check a save runs on an extract PDF. In a temporary folder it builds settings with a
 * verification host, extract data with a long destination and three drivers, a QR image from QrRun
 * and the default pictures, then draws the issue-time page through PdfPrinter. The one file is
 * then checked again and again by a single DocumentCheck, reported in milliseconds against a bound
 * of 5. expect() guards each step, so a page that could not be made fails the section instead of
 * timing an error.
 */
#include "base/defaultpictures.h"
#include "base/installationsettings.h"
#include "bench/harness.h"
#include "document/documentcheck.h"
#include "document/extractpage.h"
#include "document/pdfprinter.h"
#include "document/qrrun.h"
#include "document/verification.h"

#include <QTemporaryDir>

namespace zolb::bench {

namespace {

using namespace zolb::document;

// The check a save runs on every extract's PDF, on a page drawn and encoded as a save does it.
Register checkSection("check", [] {
    QTemporaryDir dir;
    base::InstallationSettings settings = base::InstallationSettings::defaults();
    settings.verificationHost = QStringLiteral("verifica.transportes.example.co");
    document::datos_extracto datos;
    datos.nzolb = QStringLiteral("568000123202401230007");
    datos.razon = QStringLiteral("TRANSPORTES LA SABANA SAS");
    datos.contratante = QStringLiteral("COLEGIO SAN JOSE");
    datos.destino_ct = QString(QStringLiteral("BOGOTA - CHIA - ZIPAQUIRA - ")).repeated(8);
    for (int k = 0; k < 3; ++k)
        datos.conductores[k] = { QString::number(80000000 + k), QStringLiteral("CONDUCTOR NUMERO %1").arg(k + 1),
                                 QString::number(1000 + k), QStringLiteral("31/12/2026") };
    const document::QrResult code = document::QrRun(dir.path(), settings).run(datos.nzolb, document::QrHost::Save);
    // The QR result is tested as a truth value alongside the pictures, so either failure stops the
    // section.
    expect(base::writeDefaultPictures(dir.path()) && code, QStringLiteral("could not make the page pictures"));
    datos.qrCode = code.image;
    // The lambda holds datos by reference and reads nzolb each time it is called.
    document::PdfPrinter device(dir.path(), [&datos] { return datos.nzolb; });
    expect(document::drawExtractPage(device, datos, document::PageKind::IssueTime, dir.path(), settings).ok && device.endDocument(),
           QStringLiteral("could not draw the extract: ") + device.errorString());
    // Built from the same settings and host kind as the QR code, so the check compares the code
    // with the address a save encodes.
    const QString address = document::verificationAddress(settings, document::QrHost::Save, datos.nzolb);

    // A save checks one file on its own; an archive check keeps one checker for many files.
    document::DocumentCheck check;
    report(QStringLiteral("check of one extract PDF (structure, page, number, QR code)"), timeMs(201, [&] {
        const document::DocumentCheckResult result = check.check(device.lastFile(), datos.nzolb, address);
        expect(result.ok(), QStringLiteral("the extract failed its check: ") + result.detail);
    }), QStringLiteral("ms"), 5);
});

} // namespace
} // namespace zolb::bench
