#include "base/installationsettings.h"
#include "bench/harness.h"
#include "document/documentcheck.h"
#include "document/qrrun.h"

#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

namespace zolb::bench {

namespace {

using base::InstallationSettings;
using document::QrHost;
using document::QrRun;

const QString kNumber = QStringLiteral("150011923202400120007");

void reportRun(const QString &name, const InstallationSettings &settings, double target)
{
    QTemporaryDir ruta;
    const QrRun run(ruta.path(), settings);
    document::QrResult last;
    const Timing ms = timeMs(21, [&] {
        last = run.run(kNumber, QrHost::Save);
        expect(last.ok, QStringLiteral("%1: %2").arg(name, last.message));
    });
    // The code read back from the picture the page draws (and from the outside encoder's file).
    expect(last.address.endsWith(QStringLiteral("/zolb/%1.pdf").arg(kNumber)) && document::decodeQrCode(last.image) == last.address,
           QStringLiteral("%1: the code does not decode to %2").arg(name, last.address));
    if (!last.png.isEmpty())
        expect(document::decodeQrCode(QImage::fromData(last.png)) == last.address,
               QStringLiteral("%1: the outside encoder's QR.png does not decode to %2").arg(name, last.address));
    report(name, ms, QStringLiteral("ms"), target);
}

// The QR code of a save, made in memory by the built-in encoder or in a scratch folder by outside processes.
Register qrSection("qr", [] {
    InstallationSettings settings = InstallationSettings::defaults();
    reportRun(QStringLiteral("QR run, built-in encoder and conversion"), settings, 20);

    const QString qrencode = QStandardPaths::findExecutable(QStringLiteral("qrencode"));
    if (qrencode.isEmpty()) {
        std::printf("QR run with outside processes: skipped, qrencode is not installed\n");
        return;
    }
    settings.encoderProgram = qrencode;
    reportRun(QStringLiteral("QR run, qrencode process + built-in conversion"), settings, 50);

    // Debian's ImageMagick 6 under its own name first: "convert" on the path may be another program.
    QString convert = QStandardPaths::findExecutable(QStringLiteral("convert-im6.q16"));
    if (convert.isEmpty())
        convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    if (convert.isEmpty()) {
        std::printf("QR run with an outside conversion: skipped, ImageMagick's convert is not installed\n");
        return;
    }
    settings.converterProgram = convert;
    std::printf("outside programs: %s, %s\n", qPrintable(qrencode), qPrintable(convert));
    reportRun(QStringLiteral("QR run, qrencode process + convert process"), settings, 50);
});

} // namespace
} // namespace zolb::bench
