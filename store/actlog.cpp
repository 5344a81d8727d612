/*
 * Keeps an append-only, hash-chained log of acts on extracts in the registro_actos table, and
 * reads it back for checking and display. recordAct wraps appendAct in a write that ends in COMMIT
 * or ROLLBACK. After a commit, writeHeadFile copies the newest seq and hash to a head file, either
 * beside the store or at a path registered per server connection through setHeadFile. Each entry's
 * hash covers its fields and the previous entry's hash, so checkActChain can find a removed,
 * relinked or altered entry by recomputing it. The detail helpers build compact JSON, which
 * describeDetail later turns into readable text.
 */
#include "store/actlog.h"

#include "store/dialect.h"
#include "store/extractcolumns.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSaveFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSysInfo>

#include <iterator>

#if defined(Q_OS_WIN)
#include <windows.h>
#elif defined(Q_OS_UNIX)
#include <cerrno>
#include <pwd.h>
#include <unistd.h>
#include <vector>
#endif

namespace zolb::store {

namespace {

// Pairs each act kind with the name stored in the acto column and the caption shown to the
// operator.
struct KindName {
    ActKind kind;
    const char *name;
    const char *caption;
};
// Every lookup below scans this table linearly. A kind missing from it gets an empty name and
// caption.
const KindName kKinds[] = {
    { ActKind::Issue, "EXPEDICION", "Expedición" },
    { ActKind::Modification, "MODIFICACION", "Modificación" },
    { ActKind::Reprint, "REIMPRESION", "Reimpresión" },
    { ActKind::Publication, "PUBLICACION", "Publicación del documento" },
    { ActKind::DateReset, "FECHAS", "Cambio de fechas de elaboración" },
};

// The order here fixes the indices that entryFrom reads and the order of the insert's bound values
// in appendAct.
const QString kColumns = QStringLiteral("seq, nzolb, acto, momento, usuario, equipo, detalle, sha256_pdf, hash_anterior, hash");

// Indexed by the stored option number, so "1" is shown as "Consorcio".
const char *const kAssociations[] = { "Convenio", "Consorcio", "U. Temporal", "Ninguno" };

// A stored value as the screen shows it: dates day first, the association by its option's name.
QString shownValue(const QString &column, const QString &value)
{
    // A column unknown to extractColumn, or a value that does not parse, is returned as stored.
    const ExtractColumn *field = extractColumn(column);
    if (field && field->kind == ExtractColumnKind::Date) {
        // An ISO yyyy-MM-dd value becomes dd/MM/yyyy. Anything else is left unchanged.
        const QDate date = QDate::fromString(value, Qt::ISODate);
        if (date.isValid())
            return date.toString(QStringLiteral("dd/MM/yyyy"));
    }
    if (field && field->kind == ExtractColumnKind::Association) {
        bool number = false;
        const int option = value.toInt(&number);
        // Out-of-range or non-numeric options, such as "7" or "x", fall through and are shown raw.
        if (number && option >= 0 && option < int(std::size(kAssociations)))
            return QLatin1String(kAssociations[option]);
    }
    return value;
}

// Server connections and the head files of their program folders.
struct HeadFiles {
    // Serializes access to the shared map, so connections can register and look up their paths
    // from different threads.
    QMutex lock;
    QHash<QString, QString> byConnection;
};
HeadFiles &serverHeadFiles()
{
    // A function-local static, built on first use.
    static HeadFiles files;
    return files;
}

// The store a head file belongs to, as the file names it.
QString storeIdentity(const QSqlDatabase &db)
{
    if (backendOf(db) == Backend::Postgres)
        return QStringLiteral("postgresql://%1:%2/%3").arg(db.hostName()).arg(db.port()).arg(db.databaseName());
    // A file store is named by its file name alone, so moving its folder keeps the identity that
    // the head file records.
    return QFileInfo(db.databaseName()).fileName();
}

// The column of the role, or a null in its place on a file made before it was kept and opened only
// for reading.
QString selectedColumns(const QSqlDatabase &db)
{
    // A NULL in place of the role keeps the selection at eleven columns, so entryFrom's index 10
    // always exists.
    const bool hasRole = db.record(QStringLiteral("registro_actos")).indexOf(QStringLiteral("rol")) >= 0;
    return kColumns + (hasRole ? QStringLiteral(", rol") : QStringLiteral(", NULL"));
}

// Always returns false, so callers can write return failWith(...) or exec() || failWith(...).
bool failWith(const QSqlQuery &query, QSqlError *error)
{
    if (error)
        *error = query.lastError();
    return false;
}

ActEntry entryFrom(const QSqlQuery &q)
{
    // A null column becomes a null QString. An absent role is therefore empty, and entryHash
    // leaves it out.
    auto t = [&q](int i) { return q.value(i).isNull() ? QString() : q.value(i).toString(); };
    return { q.value(0).toLongLong(), t(1), t(2), t(3), t(4), t(5), t(6), t(7), t(8), t(9), t(10) };
}

// The database role this connection works as; empty on a file, which has none.
QString databaseRole(const QSqlDatabase &db, QSqlError *error, bool *ok)
{
    *ok = true;
    // Only the Postgres backend has a role. A file store reports success with an empty role.
    if (backendOf(db) != Backend::Postgres)
        return {};
    QSqlQuery query(db);
    if (query.exec(QStringLiteral("SELECT current_user")) && query.next())
        return query.value(0).toString();
    *ok = false;
    if (error)
        *error = query.lastError();
    return {};
}

// The result is false both when the column is absent and when the query fails; *ok tells the two
// cases apart.
bool hasRoleColumn(const QSqlDatabase &db, QSqlError *error, bool *ok)
{
    QSqlQuery query(db);
    *ok = backendOf(db) == Backend::Postgres
        ? query.exec(QStringLiteral("SELECT 1 FROM information_schema.columns WHERE table_schema = current_schema() "
                                    "AND table_name = 'registro_actos' AND column_name = 'rol'"))
        : query.exec(QStringLiteral("SELECT 1 FROM pragma_table_info('registro_actos') WHERE name = 'rol'"));
    if (!*ok && error)
        *error = query.lastError();
    return *ok && query.next();
}

// The acts whose PDF is the extract's archived document, pdf/<number>.pdf.
bool producesArchivedDocument(const QString &acto)
{
    // Reprints and date resets do not produce the archived PDF, so they are never taken as the
    // document's latest act.
    const std::optional<ActKind> kind = actKindFromName(acto);
    return kind == ActKind::Issue || kind == ActKind::Modification || kind == ActKind::Publication;
}

QString compact(const QJsonObject &object)
{
    // Compact form keeps the stored detail on one line without spaces.
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

QString actKindName(ActKind kind)
{
    for (const KindName &k : kKinds) {
        if (k.kind == kind)
            return QLatin1String(k.name);
    }
    return {};
}

std::optional<ActKind> actKindFromName(const QString &name)
{
    for (const KindName &k : kKinds) {
        if (name == QLatin1String(k.name))
            return k.kind;
    }
    return std::nullopt;
}

QString actKindCaption(ActKind kind)
{
    for (const KindName &k : kKinds) {
        if (k.kind == kind)
            return QString::fromUtf8(k.caption);
    }
    return {};
}

// Each field is fed to the hash as its UTF-8 byte length, a colon, and the bytes, so "abc" goes in
// as "3:abc". This keeps ("ab","c") and ("a","bc") from hashing alike. The role is added only when
// it is non-empty, so entries written before the role existed still verify. The stored hash itself
// is not included.
QString entryHash(const ActEntry &e)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const QString fields[] = { QString::number(e.seq), e.nzolb, e.acto, e.momento, e.usuario,
                               e.equipo, e.detalle, e.sha256Pdf, e.hashAnterior };
    auto add = [&hash](const QString &field) {
        const QByteArray bytes = field.toUtf8();
        hash.addData(QByteArray::number(bytes.size()) + ':');
        hash.addData(bytes);
    };
    for (const QString &field : fields)
        add(field);
    if (!e.rol.isEmpty())
        add(e.rol);
    return QString::fromLatin1(hash.result().toHex());
}

QString operatingSystemAccount()
{
#if defined(Q_OS_WIN)
    // Room for a 256-character name plus its terminator. GetUserNameW reports a size that counts
    // the terminator, hence size - 1.
    wchar_t name[257] = {};
    DWORD size = DWORD(std::size(name));
    if (GetUserNameW(name, &size) && size > 1)
        return QString::fromWCharArray(name, int(size) - 1);
    return QStringLiteral("desconocido");
#elif defined(Q_OS_UNIX)
    const uid_t uid = ::getuid();
    long bufferSize = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size_t(bufferSize > 0 ? bufferSize : 16384));
    passwd entry {};
    passwd *found = nullptr;
    // getpwuid_r returns ERANGE when the buffer is too small. The buffer doubles (16384, 32768,
    // ...) until it fits or reaches 1 MiB.
    while (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (found && found->pw_name && *found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    // An account the system has no name for (a container's bare user id) is still told apart.
    return QStringLiteral("uid %1").arg(uid);
#else
    return QStringLiteral("desconocido");
#endif
}

// Returns an empty string when the file cannot be opened or read. The hash reads the file through
// the device.
QString fileSha256(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

// Creates the log table if it does not exist, adds the role column to older tables, and installs
// the guards against updates and deletes. Any failing statement stops the work and reports its
// error.
bool ensureActLogTable(const QSqlDatabase &db, QSqlError *error)
{
    QSqlQuery query(db);
    const bool server = backendOf(db) == Backend::Postgres;
    // seq is BIGINT on Postgres and INTEGER on a file store. The index on nzolb serves the
    // per-extract lookups below.
    if (!query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS registro_actos (seq %1 PRIMARY KEY, nzolb TEXT, "
                                   "acto TEXT NOT NULL, momento TEXT NOT NULL, usuario TEXT, equipo TEXT, "
                                   "detalle TEXT, sha256_pdf TEXT, hash_anterior TEXT, hash TEXT NOT NULL, rol TEXT)")
                        .arg(server ? QStringLiteral("BIGINT") : QStringLiteral("INTEGER")))
        || !query.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS registro_actos_nzolb ON registro_actos (nzolb)")))
        return failWith(query, error);
    // A record kept before the role was: the column is added, its entries keep verifying without it.
    bool read = false;
    const bool withRole = hasRoleColumn(db, error, &read);
    // A failed check stops here without an ALTER, because its error was already stored by
    // hasRoleColumn.
    if (!read)
        return false;
    if (!withRole && !query.exec(QStringLiteral("ALTER TABLE registro_actos ADD COLUMN rol TEXT")))
        return failWith(query, error);
    // The store itself refuses a change or a removal; the chain still shows one made around it.
    if (!server) {
        // Builds two triggers, registro_actos_sin_update and registro_actos_sin_delete, each
        // raising ABORT. IF NOT EXISTS lets the function run on every open.
        for (const char *event : { "UPDATE", "DELETE" }) {
            if (!query.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS registro_actos_sin_%1 BEFORE %2 ON "
                                           "registro_actos BEGIN SELECT RAISE(ABORT, 'el registro de actos solo "
                                           "admite entradas nuevas'); END")
                                .arg(QString::fromLatin1(event).toLower(), QString::fromLatin1(event))))
                return failWith(query, error);
        }
        return true;
    }
    // The server trigger is created without IF NOT EXISTS, so its existence is checked first to
    // keep a second call from failing.
    if (!query.exec(QStringLiteral("SELECT 1 FROM pg_trigger WHERE tgname = 'registro_actos_fijo'")))
        return failWith(query, error);
    if (query.next())
        return true;
    if (!query.exec(QStringLiteral("CREATE OR REPLACE FUNCTION registro_actos_fijo() RETURNS trigger LANGUAGE plpgsql "
                                   "AS $$ BEGIN RAISE EXCEPTION 'el registro de actos solo admite entradas nuevas'; "
                                   "END $$"))
        || !query.exec(QStringLiteral("CREATE TRIGGER registro_actos_fijo BEFORE UPDATE OR DELETE ON registro_actos "
                                      "FOR EACH ROW EXECUTE FUNCTION registro_actos_fijo()")))
        return failWith(query, error);
    return true;
}

// Reading the newest entry and inserting after it must happen within one write, as recordAct
// arranges. Otherwise two writers could take the same seq, which the primary key then rejects. The
// first entry gets seq 1 and an empty previous hash.
bool appendAct(const QSqlDatabase &db, ActKind kind, const QString &nzolb, const QString &detalle,
               const QString &sha256Pdf, QSqlError *error)
{
    QSqlQuery last(db);
    if (!last.exec(QStringLiteral("SELECT seq, hash FROM registro_actos ORDER BY seq DESC LIMIT 1")))
        return failWith(last, error);
    ActEntry entry;
    if (last.next()) {
        entry.seq = last.value(0).toLongLong() + 1;
        entry.hashAnterior = last.value(1).toString();
    } else {
        entry.seq = 1;
    }
    entry.nzolb = nzolb;
    entry.acto = actKindName(kind);
    // The time is local, in ISO form with milliseconds.
    entry.momento = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
    entry.usuario = operatingSystemAccount();
    entry.equipo = QSysInfo::machineHostName();
    entry.detalle = detalle;
    entry.sha256Pdf = sha256Pdf;
    bool roleRead = false;
    entry.rol = databaseRole(db, error, &roleRead);
    // A failed role query stops the append, because the role is part of the hash.
    if (!roleRead)
        return false;
    // The hash is computed before the insert and over the same values it stores. Any change to
    // these fields must happen above this line.
    entry.hash = entryHash(entry);

    // The role's column only where there is a role, so a file's record needs none.
    const bool withRole = !entry.rol.isEmpty();
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO registro_actos (%1%2) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?%3)")
                       .arg(kColumns, withRole ? QStringLiteral(", rol") : QString(),
                            withRole ? QStringLiteral(", ?") : QString()));
    insert.addBindValue(entry.seq);
    // Empty text is stored as such, never as null, so "nzolb = ''" finds the acts on every extract.
    for (const QString &text : { entry.nzolb, entry.acto, entry.momento, entry.usuario, entry.equipo, entry.detalle,
                                 entry.sha256Pdf, entry.hashAnterior, entry.hash })
        insert.addBindValue(text.isNull() ? QStringLiteral("") : text);
    // Bound last, matching the ", rol" and ", ?" added to the statement only in this case.
    if (withRole)
        insert.addBindValue(entry.rol);
    return insert.exec() || failWith(insert, error);
}

// The append runs inside the write opened by beginCounterWrite and is ended here by ROLLBACK or
// COMMIT. The head file is written only after a successful commit, so it never names an
// uncommitted entry. A failure to write the head file does not change the result.
bool recordAct(QSqlDatabase &db, ActKind kind, const QString &nzolb, const QString &detalle,
               const QString &sha256Pdf, QSqlError *error)
{
    if (!beginCounterWrite(db, error))
        return false;
    QSqlQuery end(db);
    if (!appendAct(db, kind, nzolb, detalle, sha256Pdf, error)) {
        end.exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    if (end.exec(QStringLiteral("COMMIT"))) {
        writeHeadFile(db);
        return true;
    }
    failWith(end, error);
    // A failed COMMIT keeps its error from failWith. The ROLLBACK uses a fresh query so that error
    // is not overwritten.
    QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
    return false;
}

// nullopt means the log could not be read. A default anchor means it is empty, so callers can tell
// the two apart.
std::optional<ActAnchor> newestAct(const QSqlDatabase &db)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT seq, hash FROM registro_actos ORDER BY seq DESC LIMIT 1")))
        return std::nullopt;
    if (!query.next())
        return ActAnchor {};
    return ActAnchor { query.value(0).toLongLong(), query.value(1).toString() };
}

// With no matching row, the lookup keeps its defaults, with readFailed false.
ActLookup actAt(const QSqlDatabase &db, qint64 seq)
{
    ActLookup found;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT seq, hash, sha256_pdf FROM registro_actos WHERE seq = ?"));
    query.addBindValue(seq);
    found.readFailed = !query.exec();
    if (!found.readFailed && query.next())
        found = { false, true, query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toString() };
    return found;
}

ActLookup lastDocumentActOf(const QSqlDatabase &db, const QString &nzolb)
{
    ActLookup found;
    QSqlQuery query(db);
    // This list of kinds must match producesArchivedDocument.
    query.prepare(QStringLiteral("SELECT seq, hash, sha256_pdf FROM registro_actos WHERE nzolb = ? AND acto IN "
                                 "('EXPEDICION', 'MODIFICACION', 'PUBLICACION') ORDER BY seq DESC LIMIT 1"));
    query.addBindValue(nzolb);
    found.readFailed = !query.exec();
    if (!found.readFailed && query.next())
        found = { false, true, query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toString() };
    return found;
}

void setHeadFile(const QString &connectionName, const QString &path)
{
    HeadFiles &files = serverHeadFiles();
    const QMutexLocker locked(&files.lock);
    files.byConnection.insert(connectionName, path);
}

// A file store's head file is the database path plus kHeadFileSuffix. A server store uses only a
// path registered by setHeadFile, and is empty otherwise.
QString headFilePath(const QSqlDatabase &db)
{
    if (backendOf(db) != Backend::Postgres)
        return db.databaseName().isEmpty() ? QString() : db.databaseName() + QLatin1String(kHeadFileSuffix);
    HeadFiles &files = serverHeadFiles();
    const QMutexLocker locked(&files.lock);
    return files.byConnection.value(db.connectionName());
}

bool writeHeadFile(const QSqlDatabase &db)
{
    const QString path = headFilePath(db);
    const std::optional<ActAnchor> head = newestAct(db);
    // Nothing is written without a path, when the log cannot be read, or when it is empty.
    if (path.isEmpty() || !head || head->seq == 0)
        return false;
    // QSaveFile leaves any earlier head file in place until commit succeeds.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QStringLiteral("# La última entrada del registro de actos de ZOLB, escrita por el programa tras cada "
                              "acto; zolb --verificar la busca en el registro.\nalmacen=%1\nentrada=%2\nhash=%3\n")
                   .arg(storeIdentity(db))
                   .arg(head->seq)
                   .arg(head->hash)
                   .toUtf8());
    return file.commit();
}

// Status stays at its default when there is no path, becomes Missing when there is no file, and is
// Unreadable when the file cannot be opened or lacks a positive entrada or a hash. When the file
// parses, the status is Read if its almacen matches this store and OtherStore if not.
HeadFile readHeadFile(const QSqlDatabase &db)
{
    HeadFile head;
    head.path = headFilePath(db);
    if (head.path.isEmpty())
        return head;
    QFile file(head.path);
    if (!file.exists()) {
        head.status = HeadFile::Missing;
        return head;
    }
    head.status = HeadFile::Unreadable;
    if (!file.open(QIODevice::ReadOnly))
        return head;
    QHash<QString, QString> values;
    // Lines starting with # and lines without a key before "=" are skipped. A repeated key keeps
    // its last value.
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QString text = QString::fromUtf8(line).trimmed();
        const qsizetype equals = text.indexOf(QLatin1Char('='));
        if (!text.startsWith(QLatin1Char('#')) && equals > 0)
            values.insert(text.left(equals), text.mid(equals + 1));
    }
    bool number = false;
    head.store = values.value(QStringLiteral("almacen"));
    head.head.seq = values.value(QStringLiteral("entrada")).toLongLong(&number);
    head.head.hash = values.value(QStringLiteral("hash"));
    // For example, "entrada=abc" or "entrada=0" leaves the status Unreadable.
    if (!number || head.head.seq <= 0 || head.head.hash.isEmpty())
        return head;
    head.status = head.store == storeIdentity(db) ? HeadFile::Read : HeadFile::OtherStore;
    return head;
}

std::optional<QList<ActEntry>> actsOf(const QSqlDatabase &db, const QString &nzolb)
{
    QSqlQuery query(db);
    // Entries with an empty nzolb apply to every extract, so they are listed with each one, in seq
    // order.
    query.prepare(QStringLiteral("SELECT %1 FROM registro_actos WHERE nzolb = ? OR nzolb = '' ORDER BY seq")
                      .arg(selectedColumns(db)));
    query.addBindValue(nzolb);
    if (!query.exec())
        return std::nullopt;
    QList<ActEntry> entries;
    while (query.next())
        entries.append(entryFrom(query));
    return entries;
}

QString lastDocumentHash(const QSqlDatabase &db, const QString &nzolb)
{
    const std::optional<QList<ActEntry>> acts = actsOf(db, nzolb);
    if (!acts)
        return {};
    for (auto act = acts->crbegin(); act != acts->crend(); ++act) {
        // Walks from the newest entry and skips the shared empty-nzolb entries. The result is
        // empty when the log cannot be read or the extract has no document act.
        if (act->nzolb == nzolb && producesArchivedDocument(act->acto))
            return act->sha256Pdf;
    }
    return {};
}

// Walks the whole log in seq order and records only the first break, though every entry is still
// counted. After a break, expectedSeq and previousHash follow the entry just read, so later
// entries are judged against their own predecessor. With seqs 1, 2, 5, the entry 5 meets an
// expected 3 and reports "faltan las entradas 3 a 4". A gap is tested first, then the link, then
// the content.
ChainCheck checkActChain(const QSqlDatabase &db, bool withDocumentActs)
{
    ChainCheck check;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT %1 FROM registro_actos ORDER BY seq").arg(selectedColumns(db)))) {
        check.readFailed = true;
        return check;
    }
    qint64 expectedSeq = 1;
    QString previousHash;
    auto breakAt = [&check](qint64 seq, const QString &problem) {
        if (!check.firstBreak)
            check.firstBreak = ChainBreak { seq, problem };
    };
    while (query.next()) {
        const ActEntry entry = entryFrom(query);
        ++check.entries;
        if (entry.seq != expectedSeq)
            breakAt(entry.seq, entry.seq == expectedSeq + 1
                                   ? QStringLiteral("falta la entrada %1: fue borrada").arg(expectedSeq)
                                   : QStringLiteral("faltan las entradas %1 a %2: fueron borradas")
                                         .arg(expectedSeq)
                                         .arg(entry.seq - 1));
        else if (entry.hashAnterior != previousHash)
            breakAt(entry.seq, QStringLiteral("no enlaza con la entrada anterior"));
        else if (entryHash(entry) != entry.hash)
            breakAt(entry.seq, QStringLiteral("su contenido fue modificado después de registrarse"));
        // insert overwrites, so each extract keeps its newest document act.
        if (withDocumentActs && !entry.nzolb.isEmpty() && producesArchivedDocument(entry.acto))
            check.lastDocumentAct.insert(entry.nzolb, { entry.seq, entry.sha256Pdf });
        // lastSeq ends as the newest entry's seq, the number a head file's entrada can be compared
        // with.
        check.lastSeq = entry.seq;
        expectedSeq = entry.seq + 1;
        previousHash = entry.hash;
    }
    return check;
}

// Produces {"cambios":[{"campo":…,"antes":…,"despues":…}]}, whose keys describeDetail reads back.
QString changesDetail(const QList<FieldChange> &changes)
{
    QJsonArray list;
    for (const FieldChange &c : changes)
        list.append(QJsonObject { { QStringLiteral("campo"), c.field }, { QStringLiteral("antes"), c.before },
                                  { QStringLiteral("despues"), c.after } });
    return compact(QJsonObject { { QStringLiteral("cambios"), list } });
}

QString reprintDetail(const QString &printer, int copies)
{
    return compact(QJsonObject { { QStringLiteral("impresora"), printer }, { QStringLiteral("copias"), copies } });
}

QString dateResetDetail(const QDate &date, qint64 extracts)
{
    return compact(QJsonObject { { QStringLiteral("fecha_elab"), date.toString(Qt::ISODate) },
                                 { QStringLiteral("extractos"), extracts } });
}

QString publicationDetail(const QString &why)
{
    return compact(QJsonObject { { QStringLiteral("motivo"), why } });
}

// A detail that is not a JSON object parses to an empty one, so only the note remains.
QString withWarningNote(const QString &detail, const QString &note)
{
    if (note.isEmpty())
        return detail;
    QJsonObject object = QJsonDocument::fromJson(detail.toUtf8()).object();
    object.insert(QStringLiteral("aviso"), note);
    return compact(object);
}

QString fieldCaption(const QString &column)
{
    // Falls back to the raw column name when the column is unknown.
    const ExtractColumn *field = extractColumn(column);
    return field ? field->shownCaption() : column;
}

// Each key that is present adds one part, in a fixed order: changes, printer, date reset, reason,
// warning. The parts are joined with "; ". A reprint of {"impresora":"X","copias":2} reads
// "impresora X, 2 copias".
QString describeDetail(const ActEntry &entry)
{
    const QJsonObject detail = QJsonDocument::fromJson(entry.detalle.toUtf8()).object();
    QStringList parts;
    const QJsonValue changes = detail.value(QStringLiteral("cambios"));
    // A modification saved as it was handed over changed nothing, and says so.
    if (changes.isArray() && changes.toArray().isEmpty())
        parts.append(QStringLiteral("sin cambios en los datos"));
    for (const QJsonValue &change : changes.toArray()) {
        const QJsonObject c = change.toObject();
        const QString column = c.value(QStringLiteral("campo")).toString();
        parts.append(QStringLiteral("%1: \"%2\" → \"%3\"")
                         .arg(fieldCaption(column), shownValue(column, c.value(QStringLiteral("antes")).toString()),
                              shownValue(column, c.value(QStringLiteral("despues")).toString())));
    }
    if (detail.contains(QStringLiteral("impresora"))) {
        const int copies = detail.value(QStringLiteral("copias")).toInt();
        parts.append(QStringLiteral("impresora %1, %2 %3")
                         .arg(detail.value(QStringLiteral("impresora")).toString())
                         .arg(copies)
                         .arg(copies == 1 ? QStringLiteral("copia") : QStringLiteral("copias")));
    }
    if (detail.contains(QStringLiteral("fecha_elab"))) {
        // toInteger keeps counts above the int range.
        const qint64 extracts = detail.value(QStringLiteral("extractos")).toInteger();
        parts.append(QStringLiteral("fecha de elaboración %1 en %2 %3")
                         .arg(shownValue(QStringLiteral("fecha_elab"), detail.value(QStringLiteral("fecha_elab")).toString()))
                         .arg(extracts)
                         .arg(extracts == 1 ? QStringLiteral("extracto") : QStringLiteral("extractos")));
    }
    if (detail.contains(QStringLiteral("motivo")))
        parts.append(detail.value(QStringLiteral("motivo")).toString());
    if (detail.contains(QStringLiteral("aviso")))
        parts.append(detail.value(QStringLiteral("aviso")).toString());
    return parts.join(QStringLiteral("; "));
}

QString describeAuthor(const ActEntry &entry)
{
    // Written as user@host, with the database role appended only when the entry has one.
    const QString who = entry.usuario + QLatin1Char('@') + entry.equipo;
    return entry.rol.isEmpty() ? who : QStringLiteral("%1 (base de datos: %2)").arg(who, entry.rol);
}

} // namespace zolb::store
