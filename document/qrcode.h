#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace zolb::document {

// The built-in QR encoder (libqrencode): error-correction level H, black modules on white.
class QrCode
{
public:
    static constexpr int kModuleSize = 5; // pixels per module, as "-s 5"
    static constexpr int kQuietZone = 4;  // modules of white border the standard asks for

    // The symbol of text as an 8-bit grey image; a null image and *error set when it cannot be encoded.
    static QImage render(const QByteArray &text, int moduleSize = kModuleSize, int quietZone = kQuietZone,
                         QString *error = nullptr);
    // The code as a one-bit picture, black modules on white: a PDF keeps it lossless and small,
    // and every module keeps its sharp edges at any scale.
    static QImage crisp(const QImage &code);
    // Renders text and saves it as a PNG file at path.
    static bool writePng(const QByteArray &text, const QString &path, QString *error = nullptr);
};

} // namespace zolb::document
