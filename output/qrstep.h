#pragma once

#include "output/qrrun.h"

class QWidget;

namespace zolb {
struct Session;
}

namespace zolb::output {

// The QR run as a screen makes it: settings from ruta/zolb.ini, then "Generado" on success or the
// failure's message (critical icon) through the session's prompter. The caller stores and prints
// nothing unless the result is ok.
QrResult makeQrCode(Session &session, QWidget *parent, const QString &number, QrHost host);

} // namespace zolb::output
