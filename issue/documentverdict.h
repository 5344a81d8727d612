#pragma once

#include "document/documentcheck.h"
#include "document/pdfsigner.h"
#include "issue/archivesource.h"
#include "issue/recordend.h"
#include "store/actlog.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace zolb::issue {

// What the archive check finds in one stored extract's document.
struct DocumentVerdict {
    QString problem; // empty when the document is whole and correct
    QString why;     // what the record of acts says of a remake of it
    std::optional<document::SignatureState> signature; // of a whole document
    bool unsignedDocument = false;
    bool withoutActs = false; // no act and no named act: stored before the record was kept
    QStringList recordEndProblems; // acts this document names that the record no longer holds
};

// Judges one stored extract's document from its bytes: a whole page with its number and the QR code of
// address, a signature that holds when it has one, the act before its own still in the record (end, on
// the caller's connection) and, byte for byte, the document of its last recorded act (recorded: that
// act as lastDocumentActOf() finds it).
DocumentVerdict judgeDocument(const document::DocumentCheck &checker, const ArchivedDocument &document,
                              const QString &address, const store::ActLookup &recorded, RecordEnd &end);

} // namespace zolb::issue
