#pragma once

#include <QImage>
#include <QStringList>

namespace zolb::output {

// Every QR code a real reader (zbar) finds in the image, as text; empty when there is none.
QStringList decodeQrCodes(const QImage &image);

} // namespace zolb::output
