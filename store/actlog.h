#pragma once

#include "store/extractrecord.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <optional>

namespace zolb::store {

// The record of acts on extracts: one row per act, never updated nor deleted. Each entry carries
// the hash of the one before it, so removing or editing an entry breaks the chain from there on.
// An entry is appended inside the transaction of the act it records; the caller has taken the
// counter for writing (beginCounterWrite), which also keeps the chain in one line across computers.
enum class ActKind { Issue, Modification, Reprint, Publication, DateReset };

// The names stored in the table ("EXPEDICION", ...); nothing for an unknown name.
QString actKindName(ActKind kind);
std::optional<ActKind> actKindFromName(const QString &name);
// What the viewer shows ("Expedición", ...).
QString actKindCaption(ActKind kind);

struct ActEntry {
    qint64 seq = 0;
    QString nzolb; // empty for an act on every extract
    QString acto;  // actKindName
    QString momento; // ISO 8601 with the UTC offset
    QString usuario, equipo; // the process's operating-system account, the computer's name
    QString detalle; // compact JSON: changed fields, printer and copies, ...
    QString sha256Pdf; // of the PDF the act produced; empty when it made none
    QString hashAnterior, hash;
    QString rol; // on a server, the database role the program logged in as; empty on the file
};

// The entry's own hash: SHA-256 over every field but hash, each length-prefixed so no two
// different entries read alike. The role counts only when there is one, so entries written
// before it was kept still verify.
QString entryHash(const ActEntry &entry);

// The account of this process's user id as the operating system names it (never the
// environment, which anyone sets as they like); its number when the system has no name for it.
QString operatingSystemAccount();

// The SHA-256 of a file, hex; empty when it cannot be read.
QString fileSha256(const QString &path);

bool ensureActLogTable(const QSqlDatabase &db, QSqlError *error = nullptr);

// Appends one entry after the last one, stamped now with the operating-system account, the
// computer's name and, on a server, the database role. Must run inside the caller's write
// transaction. False with *error. After the commit, writeHeadFile() notes the new end outside.
bool appendAct(const QSqlDatabase &db, ActKind kind, const QString &nzolb, const QString &detalle,
               const QString &sha256Pdf, QSqlError *error);
// The same in a transaction of its own, for acts that write nothing else to the store.
bool recordAct(QSqlDatabase &db, ActKind kind, const QString &nzolb, const QString &detalle,
               const QString &sha256Pdf, QSqlError *error);

// One entry of the record, as far as another record or a document names it: its number and hash.
// Number 0 names the empty record.
struct ActAnchor {
    qint64 seq = 0;
    QString hash;
};
// The newest entry; {0, ""} for an empty record, nothing when the record cannot be read.
std::optional<ActAnchor> newestAct(const QSqlDatabase &db);

// What the store holds now under one entry number, or as an extract's newest act that made its
// archived document (issue, modification or publication).
struct ActLookup {
    bool readFailed = false;
    bool found = false;
    qint64 seq = 0;
    QString hash, sha256Pdf;
};
ActLookup actAt(const QSqlDatabase &db, qint64 seq);
ActLookup lastDocumentActOf(const QSqlDatabase &db, const QString &nzolb);

// The head file: the newest entry written down outside the store after every commit that adds
// acts, so that acts cut from the end of the record still leave a trace. Beside a database file it
// is "<file>.cabeza"; a server's lives in the program folder, where setHeadFile() names it for
// the connection, with the server and database it belongs to.
inline constexpr const char *kHeadFileSuffix = ".cabeza";
inline constexpr const char *kServerHeadFileName = "zolb-servidor.cabeza";
void setHeadFile(const QString &connectionName, const QString &path);
// Empty when the store behind db has none (a server connection nobody named one for).
QString headFilePath(const QSqlDatabase &db);
// Writes the newest entry to the head file whole (a scratch file renamed over it); false when it
// could not be written or the record read. The acts themselves are stored either way.
bool writeHeadFile(const QSqlDatabase &db);

struct HeadFile {
    enum Status { None, Missing, Unreadable, OtherStore, Read };
    Status status = None;
    QString path;
    QString store; // the store it names
    ActAnchor head;
};
HeadFile readHeadFile(const QSqlDatabase &db);

// The acts on one extract, in the order they happened (the acts on every extract included).
std::optional<QList<ActEntry>> actsOf(const QSqlDatabase &db, const QString &nzolb);

// The PDF hash of the last act that made the extract's archived document (issue, modification or
// publication); empty when none did or the record cannot be read.
QString lastDocumentHash(const QSqlDatabase &db, const QString &nzolb);

// The first place where the chain does not hold, or nothing when it holds throughout.
struct ChainBreak {
    qint64 seq = 0;
    QString problem;
};
struct ChainCheck {
    bool readFailed = false;
    qint64 entries = 0;
    qint64 lastSeq = 0;
    std::optional<ChainBreak> firstBreak;
    // For each extract, its last act that produced its archived document: its number and PDF hash.
    struct DocumentAct {
        qint64 seq = 0;
        QString sha256Pdf;
    };
    QHash<QString, DocumentAct> lastDocumentAct; // empty unless asked for
};
// withDocumentActs: fills lastDocumentAct, which grows with the archive; a walk of a large archive
// asks lastDocumentActOf() for each extract instead.
ChainCheck checkActChain(const QSqlDatabase &db, bool withDocumentActs = true);

// The details as stored: the fields a modification changed, the printer and copies of a reprint,
// the date and count of a date reset, why a document was published again, a warning the operator confirmed.
QString changesDetail(const QList<FieldChange> &changes);
QString reprintDetail(const QString &printer, int copies);
QString dateResetDetail(const QDate &date, qint64 extracts);
QString publicationDetail(const QString &why);
// An issue or a modification the operator confirmed despite a warning: the detail with the note added
// ("detail" may be empty).
QString withWarningNote(const QString &detail, const QString &note);

// A readable line of the detail of an entry, for the viewer: the fields by the captions the
// issue screen shows them under, dates as the screen shows them, "1 copia" or "N copias".
QString describeDetail(const ActEntry &entry);
// The caption of a field of the extract table ("destino_ct": "ORIGEN - DESTINO DESCRIPCION
// RECORRIDO"); the column name itself for one the screen does not show.
QString fieldCaption(const QString &column);
// Who did an act, as the viewer shows it: "account@computer", and the database role on a server.
QString describeAuthor(const ActEntry &entry);

} // namespace zolb::store
