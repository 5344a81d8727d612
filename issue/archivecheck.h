#pragma once

#include "base/installationsettings.h"
#include "document/pdfsigner.h"
#include "store/actlog.h"
#include "store/database.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

namespace zolb::issue {

class ArchiveSource;

// One stored extract whose document is missing or wrong.
struct ArchiveFinding {
    QString nzolb;
    QString problem;
    bool repaired = false;
    QString repairProblem; // why a repair failed
    // LocalCopy: with a server, this computer's copy in pdf/ differs from the sound document of record.
    // Not a fault of the archive (another computer may have remade the document since), unless its
    // repair failed.
    enum class Kind { Document, LocalCopy };
    Kind kind = Kind::Document;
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
    // With a server: extracts whose copy this computer's pdf/ lacks, and how many of those the repair wrote.
    int copiesMissing = 0;
    int copiesWritten = 0;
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

// How the walk runs: how many workers check documents side by side (0: one per processor), and where
// the documents are read (none: where the store keeps them, the database on a server, else pdf/).
struct ArchiveWalk {
    int workers = 0;
    const ArchiveSource *source = nullptr;
};

// Walks every stored extract: its PDF exists, opens, shows its number, carries a QR code that
// decodes to its own address, carries a signature that holds (when it was signed) and is, byte for byte, the document of its last recorded act; and
// checks the chain of the record of acts, and its end: the act each document names as the one
// before its own (the archived documents and those in pdf/ whose extract is gone) and the act the
// head file names are still in the record, and each such document's own act comes after it. With repair, remakes each document that fails from its
// stored row (a broken chain cannot be repaired: it is evidence).
// The documents are checked (and remade) by workers, each in a thread of its own with its own store
// connection (opened as zolb.ini in ruta names it) and reader; what they find is reported in the order
// of the numbers, as one worker would. progress(done, total) is called as it goes; onFinding for
// each extract that failed; onSignature for each whole document. All three on the calling thread.
ArchiveReport checkArchive(const store::Database &database, const QString &ruta,
                           const base::InstallationSettings &settings, bool repair,
                           const std::function<void(int done, int total)> &progress = {},
                           const std::function<void(const ArchiveFinding &)> &onFinding = {},
                           const std::function<void(const QString &nzolb, const document::SignatureState &)>
                               &onSignature = {},
                           const ArchiveWalk &walk = {});

} // namespace zolb::issue
