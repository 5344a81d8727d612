#pragma once

#include "store/actlog.h"
#include "store/database.h"

#include <QSqlError>
#include <QString>

#include <functional>

namespace zolb::store {

// The server a connection reaches, as messages name it ("host:port"); empty for the SQLite file.
QString serverNameOf(const QSqlDatabase &db);

// True when a statement failed because the connection to the server is gone (the server stopped or
// restarted, the network dropped) rather than because the server refused it; never on the file.
bool serverLost(const QSqlDatabase &db, const QSqlError &error = {});

// Connects to the server again, a few times with a short wait between, so that a server in the middle
// of a restart is waited for; true when the new connection answers. The file is left alone.
bool reconnectServer(QSqlDatabase &db);

// Runs a read. When it fails because the server went away, the connection is made again and the read
// runs once more, so a server restarted while the program stood idle costs the operator nothing.
// False, with the last failure in *error, when it fails still. A read changes nothing, so running it
// twice is harmless; a read inside a transaction must not come here (a new connection has none).
bool readRetrying(const Database &database, const std::function<bool(QSqlError *)> &read, QSqlError *error);

// Before a write that must reach the server once: a connection the server dropped while the program
// stood idle is made again first, since a write already sent is never repeated.
void reviveIdleConnection(const Database &database);

// The operator's message when the server could not be reached for an action ("leer la lista"): it
// names the server and port and never blames the office's data. Empty when the failure was another.
QString lostServerMessage(const QSqlDatabase &db, const QSqlError &error, const QString &action);

// Whether an act whose COMMIT went unanswered (the connection was lost with the answer) is stored.
// Asked on a connection made again when needed, by the entry the act wrote in the record of acts: its
// kind, extract number and document hash, which no other save can have written. Unknown while the
// server cannot be reached, with the operator's message naming it.
enum class Committed { Yes, No, Unknown };
struct CommitCheck {
    Committed committed = Committed::Unknown;
    QString message; // for Unknown
};
// withDocument: the write stored the document's bytes too (a server's document of record), which must be
// there beside the act.
CommitCheck checkCommitted(const Database &database, ActKind kind, const QString &nzolb, const QString &sha256Pdf,
                           bool withDocument = false);

} // namespace zolb::store
