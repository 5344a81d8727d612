/*
 * Finds the program folder, where a non-empty ZOLB_RUTA outranks the executable's own folder, and
 * builds paths to files inside it.
 */
#include "app/programfolder.h"

#include <QCoreApplication>
#include <QDir>

namespace zolb {

QString programFolder()
{
    const QString fromEnvironment = qEnvironmentVariable("ZOLB_RUTA");
    if (!fromEnvironment.isEmpty())
        return QDir(fromEnvironment).absolutePath();
    return QCoreApplication::applicationDirPath();
}

QString programFile(const QString &ruta, const QString &name)
{
    return QDir(ruta).filePath(name);
}

} // namespace zolb
