#pragma once

#include <QString>

namespace zolb {

// The program folder ("ruta"): ZOLB_RUTA when set and not empty, else the executable's folder.
QString programFolder();

// A file of the program folder, such as "fondo1.jpg" or "fuentes/expedir.ico".
QString programFile(const QString &ruta, const QString &name);

} // namespace zolb
