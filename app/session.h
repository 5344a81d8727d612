#pragma once

#include "store/database.h"

#include <QDir>
#include <QString>

#include <memory>

namespace zolb {

class Prompter;
class ScreenHost;
namespace output { class Printers; class PublicationService; class PdfSigner; }

// What every screen shares for the whole run. Screens hand each other records and answers
// directly; nothing of one screen's work in progress lives here.
struct Session {
    QString ruta; // the program folder
    store::Database database;
    Prompter *prompter = nullptr;
    // The main window: screens ask it to open, show or close another screen, never touching its widgets.
    ScreenHost *screens = nullptr;
    output::Printers *printers = nullptr; // the device list and the current device
    output::PublicationService *publication = nullptr; // uploads to the verification site; none in most tests
    std::shared_ptr<output::PdfSigner> signer; // the office's certificate, opened once per run

    QString file(const QString &name) const { return QDir(ruta).filePath(name); }
};

} // namespace zolb
