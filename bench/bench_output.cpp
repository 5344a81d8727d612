#include "app/defaultpictures.h"
#include "bench/harness.h"
#include "output/extractpage.h"
#include "output/installationsettings.h"
#include "output/pdfprinter.h"
#include "output/qrcode.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

namespace zolb::bench {

namespace {

using namespace zolb::output;

datos_extracto fullPage()
{
    datos_extracto d;
    d.numextracto = QStringLiteral("568000123202401230007");
    d.razon = QStringLiteral("TRANSPORTES LA SABANA SAS");
    d.nit = QStringLiteral("900123456-7");
    d.numcontrato = QStringLiteral("0123");
    d.contratante = QStringLiteral("COLEGIO SAN JOSE");
    d.nit_ct = QStringLiteral("800765432");
    d.objeto_ct = QStringLiteral("TRANSPORTE ESCOLAR IDA Y REGRESO");
    d.destino_ct = QString(QStringLiteral("BOGOTA - CHIA - ZIPAQUIRA - ")).repeated(8);
    d.convenio = 1;
    d.convenio_con = QStringLiteral("EMPRESA SOCIA SAS");
    d.fecha_inicial = QDate(2024, 3, 5);
    d.fecha_final = QDate(2024, 12, 31);
    d.placa = QStringLiteral("ABC123");
    d.modelo = QStringLiteral("2020");
    d.marca = QStringLiteral("CHEVROLET");
    d.clase = QStringLiteral("BUSETA");
    d.num_int = QStringLiteral("045");
    d.num_top = QStringLiteral("123456");
    for (int k = 0; k < 3; ++k)
        d.conductores.append({ QString::number(80000000 + k), QStringLiteral("CONDUCTOR NUMERO %1").arg(k + 1),
                               QString::number(1000 + k), QStringLiteral("31/12/2026") });
    d.nom_resp = QStringLiteral("MARIA RUIZ");
    d.ced_resp = QStringLiteral("52000111");
    d.dir_resp = QStringLiteral("CALLE 10 # 5-20");
    d.tel_resp = QStringLiteral("3001234567");
    return d;
}

// A QR code of a real extract's address, as a save makes it in memory.
QImage qrCode()
{
    return QrCode::render("https://verifica.transportes-prueba.co/zolb/568000123202401230007.pdf");
}

// Images are loaded from their files in every document, as the page does it; the QR code comes from
// memory, as a save makes it.
Register outputSection("output", [] {
    QTemporaryDir dir;
    if (!writeDefaultPictures(dir.path()))
        qFatal("could not write the page pictures");
    const InstallationSettings settings = InstallationSettings::defaults();
    datos_extracto datos = fullPage();
    datos.qrCode = qrCode();

    PdfPrinter issue(dir.path(), [&datos] { return datos.numextracto; });
    report(QStringLiteral("issue-time page with its images into a PDF file"), timeMs(21, [&] {
        if (!drawExtractPage(issue, datos, PageKind::IssueTime, dir.path(), settings).ok || !issue.endDocument())
            qFatal("issue-time page failed");
    }), QStringLiteral("ms"), 30);

    datos.logos = true;
    PdfPrinter reprint(dir.path(), [&datos] { return datos.numextracto; });
    report(QStringLiteral("100 reprint copies to PDF, one document each"), timeMs(3, [&] {
        for (int copy = 0; copy < 100; ++copy) {
            const ExtractPageResult result = drawExtractPage(reprint, datos, PageKind::Reprint, dir.path(), settings);
            if (!result.ok || !reprint.endDocument())
                qFatal("reprint copy failed");
            datos.destino_ct = result.destino_ct;
        }
    }), QStringLiteral("ms"), 3000);
});

} // namespace
} // namespace zolb::bench
