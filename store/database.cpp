#include "store/database.h"

#include "store/actlog.h"
#include "store/collation.h"
#include "store/dialect.h"
#include "store/pendingdocuments.h"
#include "store/reconnect.h"
#include "store/schema.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMap>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QtEndian>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace zolb::store {

Database::Database(QString connectionName, ErrorSink errorSink)
    : m_connectionName(std::move(connectionName))
    , m_errorSink(std::move(errorSink))
{
}

QSqlDatabase Database::connection() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

bool Database::isOpen() const
{
    return !m_connectionName.isEmpty() && connection().isOpen();
}

void Database::reportError(const QString &action, const QSqlError &error) const
{
    // A server out of reach is named as such: the office's data is not at fault.
    QString message = lostServerMessage(connection(), error, action);
    if (message.isEmpty())
        message = QStringLiteral("Error de la base de datos al %1:\n%2").arg(action, error.text());
    if (m_errorSink)
        m_errorSink(message);
    else
        qWarning("%s", qPrintable(message));
}

QString databasePath(const QString &ruta)
{
    return QDir(ruta).filePath(QLatin1String(kDatabaseFileName));
}

namespace {

constexpr int kHeaderSize = 100;          // SQLite's file header
constexpr int kApplicationIdOffset = 68;  // big-endian 32-bit application_id inside it
constexpr qint64 kStaleScratchAgeSecs = 60;

// "zolb.mdb.nueva-<pid>-<random>", its journal while the schema is written, and the claim of its start.
const QString kScratchInfix = QStringLiteral(".nueva-");
const QString kClaimSuffix = QStringLiteral(".lock");

QString scratchPrefix()
{
    return QLatin1String(kDatabaseFileName) + kScratchInfix;
}

// Ownership is read from the raw header bytes: opening a file through SQLite could roll a hot
// journal back into it before we know whose it is.
bool headerIsOurs(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(kHeaderSize);
    if (header.size() < kHeaderSize || !header.startsWith(QByteArray("SQLite format 3\0", 16)))
        return false;
    const quint32 id = qFromBigEndian<quint32>(header.constData() + kApplicationIdOffset);
    return id == quint32(kApplicationId);
}

QSqlDatabase addConnection(const QString &path, const QString &connectionName, bool readOnly)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    db.setDatabaseName(path);
    // Reads and commits wait for a computer writing the file as long as a save's own write does.
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(writeWaitLimit().count());
    if (readOnly)
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    db.setConnectOptions(options);
    return db;
}

// A larger page cache (16 MB): walking a long name list or a day of extracts reads its pages once.
void tuneForReading(QSqlDatabase &db)
{
    QSqlQuery query(db);
    query.exec(QStringLiteral("PRAGMA cache_size = -16000"));
}

// The first read also rolls back a write that a crash cut short; *error is set when it fails.
int applicationId(QSqlDatabase &db, QString *error)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA application_id")) || !query.next()) {
        *error = query.lastError().text();
        return 0;
    }
    return query.value(0).toInt();
}

bool hasEveryTable(const QSqlDatabase &db)
{
    const QStringList present = db.tables();
    for (const QString &table : tableNames()) {
        if (!present.contains(table, Qt::CaseInsensitive))
            return false;
    }
    return true;
}

OpenResult failure(OpenStatus status, const QString &message, const QString &connectionName)
{
    closeDatabase(connectionName);
    return { status, message };
}

// Moves from to to unless to exists; atomic, so a file another program placed meanwhile is never
// replaced (QFile::rename would fall back to copying over it).
bool renameWithoutReplacing(const QString &from, const QString &to)
{
#ifdef Q_OS_WIN
    return MoveFileExW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(from).utf16()),
                       reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(to).utf16()),
                       MOVEFILE_WRITE_THROUGH);
#else
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return false;
#endif
    // File systems without renameat2: a hard link is refused just as atomically when to exists.
    if (::link(source.constData(), target.constData()) != 0)
        return false;
    ::unlink(source.constData());
    return true;
#endif
}

// The rename is only durable once the folder's entry is on disk too.
void syncFolder(const QString &folder)
{
#ifndef Q_OS_WIN
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(folder);
#endif
}

void removeScratch(const QString &scratch)
{
    QFile::remove(scratch + QStringLiteral("-journal"));
    QFile::remove(scratch);
}

enum class Placed { Ours, Theirs, Failed };

// Builds the database under a name of this process alone and moves it into place whole, so a
// start killed half-way leaves either no zolb.mdb or a complete one.
Placed createInPlace(const QString &ruta, QString *error)
{
    const QString path = databasePath(ruta);
    const QString unique = QStringLiteral("%1-%2").arg(QCoreApplication::applicationPid())
                               .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    const QString scratch = QDir(ruta).filePath(scratchPrefix() + unique);
    // Held from before the scratch exists until after it is gone, so that a later start can tell a dead
    // start's scratch, whose claim it can take, from a live one's (removeStaleScratch).
    QLockFile claim(scratch + kClaimSuffix);
    if (!claim.tryLock(0)) {
        *error = QStringLiteral("no se pudo crear el archivo %1").arg(QDir::toNativeSeparators(claim.fileName()));
        return Placed::Failed;
    }
    const QString connection = QStringLiteral("zolb-creacion-") + QFileInfo(scratch).fileName();
    bool built = false;
    {
        QSqlDatabase db = addConnection(scratch, connection, false);
        QSqlError tableError;
        built = db.open() && registerTextCollation(db) && createSchema(db, error)
                && ensurePendingDocumentsTable(db, &tableError) && ensureActLogTable(db, &tableError);
        if (!built && error->isEmpty())
            *error = tableError.isValid() ? tableError.text() : db.lastError().text();
        db.close(); // the journal goes with the connection
    }
    QSqlDatabase::removeDatabase(connection);
    if (!built) {
        removeScratch(scratch);
        return Placed::Failed;
    }
    if (renameWithoutReplacing(scratch, path)) {
        syncFolder(ruta);
        return Placed::Ours;
    }
    removeScratch(scratch);
    if (QFileInfo::exists(path))
        return Placed::Theirs; // another start was quicker: its file is whole as well
    *error = QStringLiteral("no se pudo dar a la base de datos su nombre definitivo");
    return Placed::Failed;
}

// Scratch databases of starts that died before moving theirs into place, with their journals and claims.
// A start at work holds its claim's lock, so its scratch is never taken however long it takes; a dead start's
// claim is taken at once on this computer (its process is gone), and from another once a minute old and unlocked.
// Scratch files without a claim come from a version that made none and go once a minute old.
void removeStaleScratch(const QString &ruta)
{
    const QDir folder(ruta);
    static const QRegularExpression name(QRegularExpression::anchoredPattern(
        QStringLiteral("(%1\\d+-[0-9a-f]+)(-journal|%2)?")
            .arg(QRegularExpression::escape(scratchPrefix()), QRegularExpression::escape(kClaimSuffix))));
    const QDateTime limit = QDateTime::currentDateTimeUtc().addSecs(-kStaleScratchAgeSecs);
    const QFileInfoList entries = folder.entryInfoList({ scratchPrefix() + QLatin1Char('*') },
                                                        QDir::Files | QDir::Hidden | QDir::System);
    QMap<QString, QFileInfoList> starts;
    for (const QFileInfo &entry : entries) {
        if (const QRegularExpressionMatch match = name.match(entry.fileName()); match.hasMatch())
            starts[match.captured(1)].append(entry);
    }
    for (auto start = starts.cbegin(); start != starts.cend(); ++start) {
        const QString stem = folder.filePath(start.key());
        QLockFile claim(stem + kClaimSuffix);
        claim.setStaleLockTime(int(kStaleScratchAgeSecs * 1000));
        if (QFileInfo::exists(claim.fileName())) {
            if (claim.tryLock(0)) {
                removeScratch(stem);
                claim.unlock();
            }
            continue;
        }
        for (const QFileInfo &entry : start.value()) {
            // A file gone since the listing (the journal of a start at work, between two of its statements)
            // has no time: it is not a dead start's, and its name may come back for that start's next statement.
            const QDateTime modified = entry.lastModified();
            if (modified.isValid() && modified.toUTC() < limit)
                QFile::remove(entry.filePath());
        }
    }
}

OpenResult openOrCreate(const QString &ruta, const QString &connectionName, bool retried)
{
    const QString path = databasePath(ruta);
    const QString shownPath = QDir::toNativeSeparators(path);
    closeDatabase(connectionName);
    removeStaleScratch(ruta);

    bool created = false;
    if (!QFileInfo::exists(path)) {
        QString error;
        const Placed placed = createInPlace(ruta, &error);
        if (placed == Placed::Failed)
            return failure(OpenStatus::Failed,
                           QStringLiteral("No se pudo crear la base de datos %1:\n%2").arg(shownPath, error),
                           connectionName);
        created = placed == Placed::Ours;
    }

    // Nothing has touched the file yet, so saying so is true.
    if (!headerIsOurs(path))
        return failure(OpenStatus::NotOurs,
                       QStringLiteral("El archivo %1 no es una base de datos de este programa "
                                      "(formato antiguo o archivo dañado).\n"
                                      "No se ha modificado. Retírelo o reemplácelo por una base "
                                      "de datos válida y vuelva a iniciar el programa.")
                           .arg(shownPath),
                       connectionName);

    // Ours: a write cut short by a crash may now be rolled back by the first read.
    const bool interruptedWrite = QFileInfo::exists(path + QStringLiteral("-journal"));
    const bool readOnly = !QFileInfo(path).isWritable();
    QSqlDatabase db = addConnection(path, connectionName, readOnly);
    QString error;
    if (!db.open() || !registerTextCollation(db))
        error = db.lastError().text();
    const int id = error.isEmpty() ? applicationId(db, &error) : 0;
    if (!error.isEmpty()) {
        db = QSqlDatabase();
        return failure(OpenStatus::Failed,
                       QStringLiteral("No se pudo abrir la base de datos %1:\n%2").arg(shownPath, error),
                       connectionName);
    }
    if (id != kApplicationId || !hasEveryTable(db)) {
        db = QSqlDatabase();
        closeDatabase(connectionName);
        // An earlier version created the file in place: a start killed then leaves a journal whose
        // roll-back empties the file. Nothing is lost by making the database afresh.
        if (interruptedWrite && QFileInfo(path).size() == 0 && !retried && QFile::remove(path))
            return openOrCreate(ruta, connectionName, true);
        const QString undone = interruptedWrite && !readOnly
            ? QStringLiteral("Al abrirla se deshizo una escritura interrumpida y quedó sin sus tablas. ")
            : QString();
        return failure(OpenStatus::Failed,
                       QStringLiteral("La base de datos %1 está incompleta. %2"
                                      "Reemplácela por una copia de seguridad y vuelva a iniciar el programa.")
                           .arg(shownPath, undone),
                       connectionName);
    }
    const std::optional<int> version = readOnly ? kSchemaVersion : fileSchemaVersion(db);
    if (!version) {
        const QString detail = db.lastError().text();
        db = QSqlDatabase();
        return failure(OpenStatus::Failed,
                       QStringLiteral("No se pudo leer la versión de la base de datos %1:\n%2").arg(shownPath, detail),
                       connectionName);
    }
    QString upgradeError;
    const bool upgraded = (*version >= kSchemaVersion || upgradeSchema(db, &upgradeError))
        && (readOnly || ensureVehiclePaperColumns(db, &upgradeError));
    if (!upgraded) {
        db = QSqlDatabase();
        return failure(OpenStatus::Failed,
                       QStringLiteral("No se pudo actualizar la base de datos %1 a la versión actual del programa; "
                                      "el archivo quedó como estaba:\n%2")
                           .arg(shownPath, upgradeError),
                       connectionName);
    }
    tuneForReading(db);
    if (!readOnly && (!ensurePendingDocumentsTable(db) || !ensureActLogTable(db))) {
        const QString detail = db.lastError().text();
        db = QSqlDatabase();
        return failure(OpenStatus::Failed,
                       QStringLiteral("No se pudo preparar la base de datos %1:\n%2").arg(shownPath, detail),
                       connectionName);
    }
    if (readOnly)
        return { OpenStatus::ReadOnly,
                 QStringLiteral("La base de datos %1 es de solo lectura: puede consultarse, "
                                "pero no se guardará ningún cambio.")
                     .arg(shownPath) };
    return { created || retried ? OpenStatus::Created : OpenStatus::Opened, {} };
}

} // namespace

OpenResult openProgramDatabase(const QString &ruta, const QString &connectionName)
{
    return openOrCreate(ruta, connectionName, false);
}

void closeDatabase(const QString &connectionName)
{
    if (!QSqlDatabase::contains(connectionName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

} // namespace zolb::store
