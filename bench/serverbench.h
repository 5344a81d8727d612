#pragma once

#include "bench/synthetic.h"

#include <QString>

namespace zolb::bench {

// The synthetic database copied to a PostgreSQL server that the run starts for itself (with the
// migration command's copy); nothing when the server cannot be started (the reason is printed).
const SyntheticDatabase *syntheticServerDatabase();

// Points a program folder's zolb.ini at a new, empty database on that server; false without one.
bool useNewServerDatabase(const QString &ruta);

// Child mode of the run: one computer saving extracts into the store of a program folder, as
// the issue screen does (three tries for a free number). Prints "saved refused".
int saveAsOneComputer(const QString &ruta, int saves);

} // namespace zolb::bench
