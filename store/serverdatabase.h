#pragma once

#include "store/database.h"
#include "store/dialect.h"

#include <QString>

namespace zolb::store {

// Where an installation keeps its data: the SQLite file in the program folder (the default), or a
// PostgreSQL server shared by several computers. The password never lives in zolb.ini: PostgreSQL's
// own password file (~/.pgpass or PGPASSFILE) or the environment (PGPASSWORD) gives it.
struct StoreSettings {
    Backend backend = Backend::Sqlite;
    QString host;
    int port = 5432;
    QString database;
    QString user;

    // "host:port" as messages name the server.
    QString server() const;
};

// The section of zolb.ini that chooses the store, and its keys.
inline constexpr const char *kStoreSection = "base_de_datos";

// Reads the store section of ruta/zolb.ini; none (or no file) means the SQLite file. False with a
// message for the operator when the section cannot be used as written.
bool readStoreSettings(const QString &ruta, StoreSettings *settings, QString *message);
// Writes the section (without any password).
bool writeStoreSettings(const QString &ruta, const StoreSettings &settings);

// Connects to the server under the given connection name and makes the program's tables on a
// database that holds none yet. A server out of reach fails with a message naming it.
OpenResult openServerDatabase(const StoreSettings &settings, const QString &connectionName);

// Opens the store zolb.ini chooses; never falls back from a server to the file. A server's head
// file of the record of acts (setHeadFile) is kept in ruta.
OpenResult openConfiguredDatabase(const QString &ruta, const QString &connectionName);

} // namespace zolb::store
