/*
 * Times drawing extract pages into PDF files and records their sizes. An issue-time page is timed
 * by the clock and then by thread processor time. A reprint with logos is timed as 100 copies, one
 * document each. fullPage() fills every printed field, and the QR image is rendered once from the
 * verification address on kHost, so every run draws the same page. The last file of each kind must
 * then pass DocumentCheck against that address.
 */
#include "base/defaultpictures.h"
#include "base/installationsettings.h"
#include "bench/harness.h"
#include "document/documentcheck.h"
#include "document/extractpage.h"
#include "document/pdfprinter.h"
#include "document/qrcode.h"
#include "document/verification.h"

#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <ctime>

namespace zolb::bench {

namespace {

using namespace zolb::document;

// Every field the page prints is filled, the destination being eight repeats and three drivers
// being given, so the page carries its longest texts.
document::datos_extracto fullPage()
{
    document::datos_extracto d;
    d.nzolb = QStringLiteral("568000123202401230007");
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
        d.conductores[k] = { QString::number(80000000 + k), QStringLiteral("CONDUCTOR NUMERO %1").arg(k + 1),
                             QString::number(1000 + k), QStringLiteral("31/12/2026") };
    d.nom_resp = QStringLiteral("MARIA RUIZ");
    d.ced_resp = QStringLiteral("52000111");
    d.dir_resp = QStringLiteral("CALLE 10 # 5-20");
    d.tel_resp = QStringLiteral("3001234567");
    return d;
}

// CLOCK_THREAD_CPUTIME_ID counts only this thread's processor time. Example: 2 s and 500,000 ns
// give 2000.5 ms.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

const QString kHost = QStringLiteral("verifica.transportes-prueba.co");

// Every document a figure made must be a whole extract PDF: it opens, shows its number and its QR
// code reads back as its address.
void expectWhole(const document::DocumentCheck &check, const QString &file, const document::datos_extracto &datos, const QString &what)
{
    // kHost is the host put into the settings, so this is the address the QR image was rendered
    // from.
    const document::DocumentCheckResult result = check.check(file, datos.nzolb, document::verificationAddress(kHost, datos.nzolb));
    expect(result.ok(), what + QStringLiteral(": ") + result.detail);
}

// Pictures are read from their files as the page does it (kept between documents while the files stay
// the same); the QR code comes from memory, as a save makes it.
Register outputSection("output", [] {
    QTemporaryDir dir;
    expect(base::writeDefaultPictures(dir.path()), QStringLiteral("could not write the page pictures"));
    base::InstallationSettings settings = base::InstallationSettings::defaults();
    settings.verificationHost = kHost;
    document::datos_extracto datos = fullPage();
    // Rendered once, outside every timing, so the figures cover drawing and not QR encoding.
    datos.qrCode = document::QrCode::render(document::verificationAddress(kHost, datos.nzolb).toUtf8());
    const document::DocumentCheck check;

    document::PdfPrinter issue(dir.path(), [&datos] { return datos.nzolb; });
    std::vector<double> sizes;
    report(QStringLiteral("issue-time page with its images into a PDF file"), timeMs(21, [&] {
        expect(document::drawExtractPage(issue, datos, document::PageKind::IssueTime, dir.path(), settings).ok && issue.endDocument(),
               QStringLiteral("issue-time page failed: ") + issue.errorString());
        // Measured inside the timed run, so reading the file's size counts in the time; bytes /
        // 1024 gives KiB.
        sizes.push_back(QFileInfo(issue.lastFile()).size() / 1024.0);
    }), QStringLiteral("ms"), 8);
    expectWhole(check, issue.lastFile(), datos, QStringLiteral("issue-time page"));
    report(QStringLiteral("issue-time page: size of the PDF file"), spreadOf(sizes), QStringLiteral("KiB"), 64);
    // The processor time alone, which other work on a busy machine does not stretch.
    std::vector<double> cpu;
    // As many runs as the timed figure, with no clock time taken.
    for (int run = 0; run < 21; ++run) {
        const double before = threadCpuMs();
        expect(document::drawExtractPage(issue, datos, document::PageKind::IssueTime, dir.path(), settings).ok && issue.endDocument(),
               QStringLiteral("issue-time page failed: ") + issue.errorString());
        cpu.push_back(threadCpuMs() - before);
    }
    report(QStringLiteral("issue-time page: processor time"), spreadOf(cpu), QStringLiteral("ms"), 8);

    datos.logos = true;
    // A printer apart from the issue one, so lastFile() below is a reprint file.
    document::PdfPrinter reprint(dir.path(), [&datos] { return datos.nzolb; });
    sizes.clear();
    report(QStringLiteral("100 reprint copies to PDF, one document each"), timeMs(3, [&] {
        for (int copy = 0; copy < 100; ++copy) {
            const document::ExtractPageResult result = document::drawExtractPage(reprint, datos, document::PageKind::Reprint, dir.path(), settings);
            expect(result.ok && reprint.endDocument(), QStringLiteral("reprint copy failed: ") + reprint.errorString());
            // Each copy is drawn with the destination text that the previous copy's result gave
            // back.
            datos.destino_ct = result.destino_ct;
        }
        // Only the last of the 100 copies is sized, once per timed run.
        sizes.push_back(QFileInfo(reprint.lastFile()).size() / 1024.0);
    }), QStringLiteral("ms"), 1000);
    // Checked against datos as the last copy left it.
    expectWhole(check, reprint.lastFile(), datos, QStringLiteral("reprint page"));
    report(QStringLiteral("reprint page with logos: size of the PDF file"), spreadOf(sizes), QStringLiteral("KiB"), 64);
});

} // namespace
} // namespace zolb::bench
