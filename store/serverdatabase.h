#pragma once

#include "store/database.h"
#include "store/dialect.h"

#include "base/installationsettings.h"

#include <QString>

namespace zolb::store {

// Connects to the server under the given connection name and makes the program's tables on a
// database that holds none yet. A server out of reach fails with a message naming it.
OpenResult openServerDatabase(const base::StoreSettings &settings, const QString &connectionName);

// Opens the store zolb.ini chooses; never falls back from a server to the file. A server's head
// file of the record of acts (setHeadFile) is kept in ruta.
OpenResult openConfiguredDatabase(const QString &ruta, const QString &connectionName);

} // namespace zolb::store
