#pragma once

#include "base/installationsettings.h"
#include "document/pdfsigner.h"
#include "store/actlog.h"
#include "store/database.h"
#include "store/extractrecord.h"

#include <QList>
#include <QStringList>

#include <functional>

namespace zolb::delivery { class PublicationService; }

namespace zolb::issue {

// Makes the document of a stored extract again from its row alone, by the path a save makes it
// (DocumentMaker: the company as the store holds it now, the page, its QR code, signed with the
// certificate's password from ZOLB_CLAVE_CERTIFICADO, checked), records it as a publication in the
// record of acts with why it was made again, puts it in place and clears the extract's pending mark.
// A document in place is queued on publication (none: not published). False with *problem.
bool remakeDocument(const store::Database &database, const QString &ruta,
                    const base::InstallationSettings &settings, const QString &nzolb, QString *problem,
                    const QString &why = QStringLiteral("documento rehecho desde el registro guardado"),
                    delivery::PublicationService *publication = nullptr);

// Documents of extracts that a program stored but stopped before their PDF was in place.
struct RemakeReport {
    QStringList made;
    QStringList failures; // "<number>: <why>"
};
RemakeReport remakePendingDocuments(const store::Database &database, const QString &ruta,
                                    const base::InstallationSettings &settings,
                                    delivery::PublicationService *publication = nullptr);

// At start: removes scratch files that a stopped program left in pdf/ and makes the pending
// documents, each queued on publication once in its place. The operator's message when something
// could not be made; empty when all is well.
QString remakeDocumentsAtStart(const store::Database &database, const QString &ruta,
                               delivery::PublicationService *publication = nullptr);

// One stored extract whose document is missing or wrong.
struct ArchiveFinding {
    QString nzolb;
    QString problem;
    bool repaired = false;
    QString repairProblem; // why a repair failed
};

struct ArchiveReport {
    int checked = 0;
    QList<ArchiveFinding> findings;
    bool storeFailed = false;
    // The record of acts: how many entries, where its chain first breaks, and how many extracts
    // have no recorded act (stored before the record was kept).
    qint64 acts = 0;
    std::optional<store::ChainBreak> chainBreak;
    bool actsUnreadable = false;
    int withoutActs = 0;
    int unsignedDocuments = 0; // documents made without a certificate
    QString notChecked; // why no document could be looked at (nothing was walked, nothing remade)
    // The end of the record: acts that a document or the head file names and the record no longer
    // holds, a head file ahead of the record. Evidence, like a broken chain: never repaired.
    QStringList recordEndProblems;
    // Why the head file could not be compared (none yet, or of another store); not a fault.
    QString headFileNote;
    // True when every extract has a whole, correct document (after any repair) and the record of
    // acts holds together, with nothing cut from its end.
    bool sound() const;
};

// Walks every stored extract: its PDF exists, opens, shows its number, carries a QR code that
// decodes to its own address, carries a signature that holds (when it was signed) and is, byte for byte, the document of its last recorded act; and
// checks the chain of the record of acts, and its end: the act each document names as the one
// before its own (the archived documents and those in pdf/ whose extract is gone) and the act the
// head file names are still in the record, and each such document's own act comes after it. With repair, remakes each document that fails from its
// stored row (a broken chain cannot be repaired: it is evidence).
// progress(done, total) is called as it goes; onFinding for each extract that failed.
ArchiveReport checkArchive(const store::Database &database, const QString &ruta,
                           const base::InstallationSettings &settings, bool repair,
                           const std::function<void(int done, int total)> &progress = {},
                           const std::function<void(const ArchiveFinding &)> &onFinding = {},
                           const std::function<void(const QString &nzolb, const document::SignatureState &)>
                               &onSignature = {});

} // namespace zolb::issue
