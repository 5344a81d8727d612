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
    QString usuario, equipo;
    QString detalle; // compact JSON: changed fields, printer and copies, ...
    QString sha256Pdf; // of the PDF the act produced; empty when it made none
    QString hashAnterior, hash;
};

// The entry's own hash: SHA-256 over every field but hash, each length-prefixed so no two
// different entries read alike.
QString entryHash(const ActEntry &entry);

// The SHA-256 of a file, hex; empty when it cannot be read.
QString fileSha256(const QString &path);

bool ensureActLogTable(const QSqlDatabase &db, QSqlError *error = nullptr);

// Appends one entry after the last one, stamped now with the operating-system user and the
// computer's name. Must run inside the caller's write transaction. False with *error.
bool appendAct(const QSqlDatabase &db, ActKind kind, const QString &nzolb, const QString &detalle,
               const QString &sha256Pdf, QSqlError *error);
// The same in a transaction of its own, for acts that write nothing else to the store.
bool recordAct(QSqlDatabase &db, ActKind kind, const QString &nzolb, const QString &detalle,
               const QString &sha256Pdf, QSqlError *error);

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
    std::optional<ChainBreak> firstBreak;
    // For each extract, the PDF hash of its last act that produced its archived document.
    QHash<QString, QString> lastDocumentHash;
};
ChainCheck checkActChain(const QSqlDatabase &db);

// The details as stored: the fields a modification changed, the printer and copies of a reprint,
// the date and count of a date reset, why a document was published again.
QString changesDetail(const QList<FieldChange> &changes);
QString reprintDetail(const QString &printer, int copies);
QString dateResetDetail(const QDate &date, qint64 extracts);
QString publicationDetail(const QString &why);

// A readable line of the detail of an entry, for the viewer.
QString describeDetail(const ActEntry &entry);

} // namespace zolb::store
