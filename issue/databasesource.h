#pragma once

#include "issue/archivecheck.h"
#include "issue/archivesource.h"

#include <QString>

#include <memory>
#include <optional>

namespace zolb::issue {

// The documents of record as a server keeps them (table documento), each read on its worker's own
// connection, with this computer's copy in pdf/ compared with the bytes read: a copy is not the
// archive, so a missing or different one is told apart from a fault of the document itself.
class DatabaseSource final : public ArchiveSource
{
public:
    explicit DatabaseSource(QString ruta) : m_ruta(std::move(ruta)) {}
    std::unique_ptr<DocumentReader> reader(const store::Database &database) const override;

private:
    QString m_ruta;
};

// Where the archive check reads the documents of record of the store database: the database itself
// when it keeps them (a server), else the files in ruta's pdf/.
std::unique_ptr<ArchiveSource> archiveSourceFor(const store::Database &database, const QString &ruta);

// The document of record's bytes against the hash the database keeps beside them, which alone vouches
// for a document no act names (stored before the record was kept). Empty when they agree.
QString storedHashProblem(const ArchivedDocument &document);

// What this computer's copy says of a document of record found whole: nothing when it holds the same
// bytes. A different copy is a finding of its own kind, not the document altered; a missing one is only
// counted. With repair either is written again from the bytes read.
struct CopyVerdict {
    std::optional<ArchiveFinding> finding;
    bool absent = false;  // no copy here
    bool written = false; // and the repair wrote it
};
CopyVerdict judgeLocalCopy(DocumentReader &reader, const ArchivedDocument &document, bool repair);

} // namespace zolb::issue
