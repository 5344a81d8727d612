#include "document/qrcode.h"

#include <qrencode.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace zolb::document {

QImage QrCode::render(const QByteArray &text, int moduleSize, int quietZone, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return QImage();
    };
    if (text.isEmpty())
        return fail(QStringLiteral("No hay texto para el código QR."));
    if (text.contains('\0'))
        return fail(QStringLiteral("El texto del código QR contiene un carácter nulo."));
    errno = 0;
    // Version 0: the smallest symbol that holds the text; 8-bit mode keeps the address exactly as given.
    std::unique_ptr<QRcode, void (*)(QRcode *)> code(
        QRcode_encodeString8bit(text.constData(), 0, QR_ECLEVEL_H), QRcode_free);
    if (!code) {
        const int err = errno;
        return fail(err == ERANGE ? QStringLiteral("La dirección es demasiado larga para un código QR.")
                                  : QStringLiteral("No se pudo generar el código QR: %1")
                                        .arg(QString::fromLocal8Bit(std::strerror(err))));
    }
    const int modules = code->width;
    const int side = (modules + 2 * quietZone) * moduleSize;
    QImage image(side, side, QImage::Format_Grayscale8);
    image.fill(255);
    for (int y = 0; y < modules; ++y) {
        for (int x = 0; x < modules; ++x) {
            if (!(code->data[y * modules + x] & 1))
                continue;
            const int left = (x + quietZone) * moduleSize;
            const int top = (y + quietZone) * moduleSize;
            for (int row = top; row < top + moduleSize; ++row)
                std::memset(image.scanLine(row) + left, 0, moduleSize);
        }
    }
    return image;
}

QImage QrCode::crisp(const QImage &code)
{
    if (code.isNull())
        return code;
    QImage bits = code.convertToFormat(QImage::Format_Grayscale8)
                      .convertToFormat(QImage::Format_Mono, Qt::ThresholdDither | Qt::AvoidDither);
    // Index 0 black, 1 white: the order in which a PDF writer keeps a picture as one bit per pixel.
    if (bits.colorTable().value(0) != qRgb(0, 0, 0)) {
        bits.invertPixels();
        bits.setColorTable({ qRgb(0, 0, 0), qRgb(255, 255, 255) });
    }
    return bits;
}

bool QrCode::writePng(const QByteArray &text, const QString &path, QString *error)
{
    const QImage image = render(text, kModuleSize, kQuietZone, error);
    if (image.isNull())
        return false;
    // Light compression: the symbol is mostly flat areas, and the run should not wait on zlib.
    if (!image.save(path, "PNG", 80)) {
        if (error)
            *error = QStringLiteral("No se pudo escribir la imagen %1.").arg(path);
        return false;
    }
    return true;
}

} // namespace zolb::document
