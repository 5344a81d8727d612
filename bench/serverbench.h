#pragma once

#include "bench/synthetic.h"

#include <QString>

namespace zolb::bench {

// The synthetic database copied to a PostgreSQL server that the run starts for itself (with the
// migration command's copy); nothing when the server cannot be started (the reason is printed).
const SyntheticDatabase *syntheticServerDatabase();

// Points a program folder's zolb.ini at a new, empty database on that server; false without one.
bool useNewServerDatabase(const QString &ruta);

} // namespace zolb::bench
