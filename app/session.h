#pragma once

#include "store/database.h"

#include <QDir>
#include <QString>

#include <memory>

namespace zolb {

class Prompter;
class ScreenHost;
namespace output { class Printers; class PdfSigner; }

// The state the screens share for the whole run; nothing of it is stored.
struct Session {
    QString ruta;               // the program folder
    qint16 modo = 0;            // 1 while a stored extract is being modified
    QString numextracto;        // the extract number last composed or chosen
    QString numcontrato;        // contract number component of the extract number
    qint16 desde_expedicion = 0; // 1 while a maintenance screen serves the issue screen
    QString clave_nueva;        // key handed to a maintenance screen
    QString tablabuscar;        // names statement of the lookup dialog
    QString buscado;            // name chosen in the lookup dialog
    qint16 bandera = 0;         // answer of the last check or dialog
    qint16 copias = 1;          // copies of a reprint
    QString impresora_previa;   // device that was current before the last switch
    double auxiliar = 0;        // scratch: grid row, page position

    store::Database database;
    Prompter *prompter = nullptr;
    ScreenHost *screens = nullptr;
    output::Printers *printers = nullptr; // the device list and the current device
    std::shared_ptr<output::PdfSigner> signer; // the office's certificate, opened once per run

    QString file(const QString &name) const { return QDir(ruta).filePath(name); }
};

} // namespace zolb
