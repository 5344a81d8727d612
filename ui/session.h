#pragma once

#include "store/database.h"

#include <QDir>
#include <QString>

#include <memory>

namespace zolb::delivery { class Printers; class PublicationService; }
namespace zolb::document { class PdfSigner; }

namespace zolb::ui {

class Prompter;
class ScreenHost;

// What every screen shares for the whole run. Screens hand each other records and answers
// through the screen host's requests; nothing of one screen's work in progress lives here.
struct Session {
    QString ruta; // the program folder
    store::Database database;
    Prompter *prompter = nullptr;
    // The main window: screens ask it to show or close a screen and to serve their requests, never touching
    // another screen's widgets.
    ScreenHost *screens = nullptr;
    delivery::Printers *printers = nullptr; // the device list and the current device
    delivery::PublicationService *publication = nullptr; // uploads to the verification site; none in most tests
    std::shared_ptr<document::PdfSigner> signer; // the office's certificate, opened once per run

    QString file(const QString &name) const { return QDir(ruta).filePath(name); }
};

} // namespace zolb::ui
