#pragma once

#include <QString>
#include <QStringList>

namespace zolb::base {

// Where a run keeps its data ("ruta") and where a fresh folder takes its default pictures from.
struct ProgramFolderChoice {
    QString ruta;
    // The installed default pictures copied into ruta when missing; empty when the program runs from its
    // build folder, whose pictures already lie beside the executable.
    QString defaultPictures;
    // A command line that names no folder after --ruta; ruta is then empty.
    QString error;
};

// The folder named by "--ruta CARPETA" (or "--ruta=CARPETA"), else ZOLB_RUTA when set and not empty, else:
// - the executable's folder when the default pictures lie beside it (the build folder);
// - the user's data folder (~/.local/share/zolb) when they lie in ../share/zolb (an installed program,
//   which cannot write beside its executable);
// - the executable's folder otherwise.
ProgramFolderChoice chooseProgramFolder(const QStringList &arguments, const QString &executableFolder);

// chooseProgramFolder() for this process's command line and executable.
ProgramFolderChoice chooseProgramFolder();

// The folder of this run; see chooseProgramFolder().
QString programFolder();

// The operator's message for a command line with no folder after --ruta.
QString missingFolderMessage();

// The arguments without "--ruta CARPETA", for the commands that read the rest.
QStringList withoutFolderOption(const QStringList &arguments);

// Makes the folder of an installed program ready: creates it and pdf/, and copies each default picture it
// lacks (never over an office's own). False with a message for the operator when that fails.
bool prepareProgramFolder(const ProgramFolderChoice &choice, QString *message);

// A file of the program folder, such as "fondo1.jpg" or "fuentes/expedir.ico".
QString programFile(const QString &ruta, const QString &name);

} // namespace zolb::base
