#pragma once

#include <QSqlDatabase>
#include <QString>

#include <functional>

class QSqlError;

namespace zolb::store {

// Receives a store error in words the operator can read; the program goes on.
using ErrorSink = std::function<void(const QString &message)>;

// A named connection to the program's database file, and where its errors are reported.
class Database
{
public:
    Database() = default;
    explicit Database(QString connectionName, ErrorSink errorSink = {});

    QString connectionName() const { return m_connectionName; }
    QSqlDatabase connection() const;
    bool isOpen() const;

    void setErrorSink(ErrorSink errorSink) { m_errorSink = std::move(errorSink); }
    // Reports "what went wrong" with the store's own description.
    void reportError(const QString &action, const QSqlError &error) const;

private:
    QString m_connectionName;
    ErrorSink m_errorSink;
};

enum class OpenStatus { Opened, Created, ReadOnly, NotOurs, Failed };

struct OpenResult {
    OpenStatus status = OpenStatus::Failed;
    QString message; // for the operator; empty when all is well
    bool usable() const { return status == OpenStatus::Opened || status == OpenStatus::Created || status == OpenStatus::ReadOnly; }
};

inline constexpr const char *kDatabaseFileName = "zolb.mdb";
QString databasePath(const QString &ruta);

// Opens ruta/zolb.mdb under the given connection name. When it does not exist it is built under a
// scratch name in ruta and moved into place whole (a file another start placed meanwhile wins), so an
// interrupted first start leaves no half-made database. Whether a file is ours is read from its header
// before anything opens it: a file that is not this program's database is never changed.
// Scratch files of starts that died more than a minute ago are removed.
OpenResult openProgramDatabase(const QString &ruta, const QString &connectionName);

void closeDatabase(const QString &connectionName);

} // namespace zolb::store
