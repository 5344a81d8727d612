#include "app/defaultpictures.h"
#include "bench/harness.h"
#include "output/documentcheck.h"
#include "output/extractpage.h"
#include "output/installationsettings.h"
#include "output/pdfprinter.h"
#include "output/qrrun.h"
#include "output/verification.h"

#include <QTemporaryDir>

namespace zolb::bench {

namespace {

using namespace zolb::output;

// The check a save runs on every extract's PDF, on a page drawn and encoded as a save does it.
Register checkSection("check", [] {
    QTemporaryDir dir;
    InstallationSettings settings = InstallationSettings::defaults();
    settings.verificationHost = QStringLiteral("verifica.transportes.example.co");
    datos_extracto datos;
    datos.numextracto = QStringLiteral("568000123202401230007");
    datos.razon = QStringLiteral("TRANSPORTES LA SABANA SAS");
    datos.contratante = QStringLiteral("COLEGIO SAN JOSE");
    datos.destino_ct = QString(QStringLiteral("BOGOTA - CHIA - ZIPAQUIRA - ")).repeated(8);
    for (int k = 0; k < 3; ++k)
        datos.conductores.append({ QString::number(80000000 + k), QStringLiteral("CONDUCTOR NUMERO %1").arg(k + 1),
                                   QString::number(1000 + k), QStringLiteral("31/12/2026") });
    const QrResult code = QrRun(dir.path(), settings).run(datos.numextracto, QrHost::Save);
    expect(writeDefaultPictures(dir.path()) && code, QStringLiteral("could not make the page pictures"));
    datos.qrCode = code.image;
    PdfPrinter device(dir.path(), [&datos] { return datos.numextracto; });
    expect(drawExtractPage(device, datos, PageKind::IssueTime, dir.path(), settings).ok && device.endDocument(),
           QStringLiteral("could not draw the extract: ") + device.errorString());
    const QString address = verificationAddress(settings, QrHost::Save, datos.numextracto);

    // A save checks one file on its own; an archive check keeps one checker for many files.
    DocumentCheck check;
    report(QStringLiteral("check of one extract PDF (structure, page, number, QR code)"), timeMs(201, [&] {
        const DocumentCheckResult result = check.check(device.lastFile(), datos.numextracto, address);
        expect(result.ok(), QStringLiteral("the extract failed its check: ") + result.detail);
    }), QStringLiteral("ms"), 5);
});

} // namespace
} // namespace zolb::bench
