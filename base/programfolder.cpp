/*
 * Decides which folder holds an installation's data, and for an installed program fills that
 * folder with the default pictures. chooseProgramFolder ranks the sources in this order: the
 * --ruta option, the ZOLB_RUTA variable, the user's data folder when the pictures were installed
 * away from the executable, and last the executable's own folder. prepareProgramFolder takes that
 * choice. It stops on the choice's error; otherwise it creates the pdf subfolder and copies each
 * missing picture. withoutFolderOption removes the option so the remaining arguments can be read
 * on their own.
 */
#include "base/programfolder.h"

#include "base/defaultpictures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#ifndef ZOLB_INSTALLED_PICTURES
// Relative to the executable's folder: /usr/bin with ../share/zolb becomes /usr/share/zolb after
// cleanPath.
#define ZOLB_INSTALLED_PICTURES "../share/zolb"
#endif

namespace zolb::base {

namespace {

const QString kFolderOption = QStringLiteral("--ruta");
// The picture every program folder has; it tells a folder that holds the defaults.
const QString kMarkPicture = QStringLiteral("fondo1.jpg");

// The value of --ruta; null when the option is absent, empty when it names no folder.
QString folderOption(const QStringList &arguments, bool *present)
{
    *present = false;
    // Index 0 is the program name; only the first --ruta counts.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == kFolderOption) {
            *present = true;
            const QString value = i + 1 < arguments.size() ? arguments.at(i + 1) : QString();
            // "--ruta --otra" and a trailing "--ruta" both give an empty value, which
            // chooseProgramFolder reports as a missing folder.
            return value.startsWith(QLatin1String("--")) ? QString() : value;
        }
        // "--ruta=/srv/zolb" yields "/srv/zolb"; "--ruta=" yields empty and so becomes the same
        // error.
        if (argument.startsWith(kFolderOption + QLatin1Char('='))) {
            *present = true;
            return argument.mid(kFolderOption.size() + 1);
        }
    }
    return QString();
}

// The installed default pictures, or empty when the executable's folder holds them (or neither has them).
QString installedPictures(const QString &executableFolder)
{
    const QDir beside(executableFolder);
    // The marker beside the executable means the pictures live there, so the executable's folder
    // serves as the data folder.
    if (QFile::exists(beside.filePath(kMarkPicture)))
        return QString();
    const QString installed = QDir::cleanPath(beside.filePath(QStringLiteral(ZOLB_INSTALLED_PICTURES)));
    return QFile::exists(QDir(installed).filePath(kMarkPicture)) ? installed : QString();
}

QString userDataFolder()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Empty when the platform gives no writable data location; chooseProgramFolder then reports
    // that no folder was found.
    return data.isEmpty() ? QString() : QDir(data).filePath(QStringLiteral("zolb"));
}

} // namespace

ProgramFolderChoice chooseProgramFolder(const QStringList &arguments, const QString &executableFolder)
{
    ProgramFolderChoice choice;
    choice.defaultPictures = installedPictures(executableFolder);
    bool named = false;
    const QString fromArguments = folderOption(arguments, &named);
    const QString fromEnvironment = qEnvironmentVariable("ZOLB_RUTA");
    // An explicit but empty --ruta is an error even when ZOLB_RUTA is set; it never falls back to
    // the variable.
    if (named && fromArguments.isEmpty())
        choice.error = missingFolderMessage();
    else if (named)
        choice.ruta = QDir(fromArguments).absolutePath();
    else if (!fromEnvironment.isEmpty())
        choice.ruta = QDir(fromEnvironment).absolutePath();
    else if (!choice.defaultPictures.isEmpty())
        choice.ruta = userDataFolder();
    else
        choice.ruta = QDir(executableFolder).absolutePath();
    if (choice.error.isEmpty() && choice.ruta.isEmpty())
        choice.error = QStringLiteral("No se encontró la carpeta de datos del usuario. Indique una con "
                                      "zolb --ruta CARPETA o con la variable ZOLB_RUTA.");
    return choice;
}

ProgramFolderChoice chooseProgramFolder()
{
    return chooseProgramFolder(QCoreApplication::arguments(), QCoreApplication::applicationDirPath());
}

QString programFolder()
{
    return chooseProgramFolder().ruta;
}

QString missingFolderMessage()
{
    return QStringLiteral("Falta la carpeta de datos después de --ruta. Escriba, por ejemplo: "
                          "zolb --ruta /home/usuario/zolb");
}

// Drops every --ruta form in the same way folderOption reads it, including a following value that
// does not start with "--", but keeps the program name at index 0.
QStringList withoutFolderOption(const QStringList &arguments)
{
    QStringList rest;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (i > 0 && argument == kFolderOption) {
            if (i + 1 < arguments.size() && !arguments.at(i + 1).startsWith(QLatin1String("--")))
                ++i;
            continue;
        }
        if (i > 0 && argument.startsWith(kFolderOption + QLatin1Char('=')))
            continue;
        rest << argument;
    }
    return rest;
}

bool prepareProgramFolder(const ProgramFolderChoice &choice, QString *message)
{
    if (!choice.error.isEmpty()) {
        *message = choice.error;
        return false;
    }
    // Without installed pictures there is nothing to copy, and the folder is used as it is,
    // without being created.
    if (choice.defaultPictures.isEmpty())
        return true;
    const QDir folder(choice.ruta);
    // mkpath also creates the data folder itself when it is missing.
    if (!QDir().mkpath(folder.filePath(QStringLiteral("pdf")))) {
        *message = QStringLiteral("No se pudo crear la carpeta de datos %1. Compruebe que existe y que puede "
                                  "escribir en ella, o indique otra con zolb --ruta CARPETA.")
                       .arg(QDir::toNativeSeparators(choice.ruta));
        return false;
    }
    const QDir defaults(choice.defaultPictures);
    for (const QString &name : defaultPictureNames()) {
        const QString target = folder.filePath(name);
        // An office's own picture stays; only a missing one is supplied.
        if (QFileInfo::exists(target))
            continue;
        const QString source = defaults.filePath(name);
        // A name absent from the installed set is skipped rather than treated as a failure.
        if (!QFile::exists(source))
            continue;
        // Creates the target's parent folder first, in case the name includes a subfolder.
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::copy(source, target)) {
            *message = QStringLiteral("No se pudo copiar la imagen %1 a la carpeta de datos %2. Compruebe que "
                                      "puede escribir en ella y que el disco no está lleno.")
                           .arg(name, QDir::toNativeSeparators(choice.ruta));
            return false;
        }
        // The installed copy is read-only for the user; the office must be able to replace it.
        QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner);
    }
    return true;
}

QString programFile(const QString &ruta, const QString &name)
{
    // Only joins the path; it neither checks nor creates the file.
    return QDir(ruta).filePath(name);
}

} // namespace zolb::base
