/*
 * Converts the image to 8-bit grey, copies its rows into one packed buffer, and scans that buffer
 * with zbar with only QR codes enabled. It returns the text of each symbol zbar finds, in the
 * order zbar lists them. A null image, or one with no QR code, gives an empty list.
 */
#include "output/qrdecode.h"

#include <zbar.h>

#include <cstring>

namespace zolb::output {

QStringList decodeQrCodes(const QImage &image)
{
    if (image.isNull())
        return {};
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    // zbar wants the rows packed, without the padding QImage may add at each line's end.
    QByteArray packed;
    // One byte per pixel and no padding: for example, a 101 by 101 image becomes 10201 bytes.
    packed.resize(qsizetype(grey.width()) * grey.height());
    for (int y = 0; y < grey.height(); ++y)
        std::memcpy(packed.data() + qsizetype(y) * grey.width(), grey.constScanLine(y), size_t(grey.width()));

    zbar::ImageScanner scanner;
    // Every symbology is switched off and then only QR is switched on, so printed barcodes of
    // other kinds on the page are never returned.
    scanner.set_config(zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    scanner.set_config(zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    zbar::Image frame(unsigned(grey.width()), unsigned(grey.height()), "Y800", packed.constData(),
                      static_cast<unsigned long>(packed.size()));
    QStringList found;
    if (scanner.scan(frame) > 0) {
        for (auto symbol = frame.symbol_begin(); symbol != frame.symbol_end(); ++symbol)
            found.append(QString::fromStdString(symbol->get_data()));
    }
    // Detaches packed's bytes from the frame, so the frame no longer refers to them when both go
    // out of scope at the return.
    frame.set_data(nullptr, 0);
    return found;
}

} // namespace zolb::output
