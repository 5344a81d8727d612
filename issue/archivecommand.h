#pragma once

#include <QStringList>

class QTextStream;

namespace zolb::issue {

// "zolb --verificar [--reparar]": checks every stored extract's document in the program folder ruta,
// prints what is wrong and, with --reparar, remakes it. Returns the process exit code: 0 when
// every extract has a whole, correct document; 1 when any has not; 2 when the check could not run.
int runArchiveCommand(const QString &ruta, bool repair, QTextStream &out, QTextStream &progress);

// True when the archive check's arguments ask for the repair too (shell/commandline.h reads the rest).
bool wantsRepair(const QStringList &arguments);

} // namespace zolb::issue
