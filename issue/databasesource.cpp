/*
 * Reads each document of record from the database on the connection a DatabaseReader takes from
 * its Database. It also compares the bytes read with this computer's copy in pdf/, and can rewrite
 * that copy through DocumentArchive. storedHashProblem checks the bytes against the hash stored
 * beside them. judgeLocalCopy turns the copy's state into a CopyVerdict, repairing through the
 * reader when asked. archiveSourceFor picks the database or the folder as the source, depending on
 * whether the database keeps documents.
 */
#include "issue/databasesource.h"

#include "document/documentarchive.h"
#include "document/documentcheck.h"
#include "store/documenttable.h"

#include <QFile>
#include <QFileInfo>

namespace zolb::issue {

namespace {

class DatabaseReader final : public DocumentReader
{
public:
    DatabaseReader(const store::Database &database, const QString &ruta) : m_archive(database, ruta), m_db(database.connection()) {}

    ArchivedDocument read(const QString &nzolb) override
    {
        // Named as the document's own file would be, with where it lives.
        ArchivedDocument document { nzolb, QStringLiteral("%1.pdf de la base de datos").arg(nzolb), std::nullopt, {} };
        const store::StoredDocument stored = store::readStoredDocument(m_db, nzolb);
        switch (stored.status) {
        case store::StoredDocument::Status::Missing:
            // A missing row and a failed read are both reported as DocumentProblem::Missing; only
            // the failed read's message carries the driver's error text.
            document.unread = { document::DocumentProblem::Missing,
                                QStringLiteral("La base de datos no guarda el documento del extracto %1.").arg(nzolb),
                                {} };
            return document;
        case store::StoredDocument::Status::Failed:
            document.unread = { document::DocumentProblem::Missing,
                                QStringLiteral("No se pudo leer de la base de datos el documento del extracto %1: %2.")
                                    .arg(nzolb, stored.error.text().trimmed()),
                                {} };
            return document;
        case store::StoredDocument::Status::Found:
            break;
        }
        document.bytes = stored.bytes;
        document.storedSha256 = stored.sha256;
        // The copy is judged against the bytes just read, not against the stored hash.
        document.localCopy = compareCopy(m_archive.localPath(nzolb), stored.bytes);
        return document;
    }

    CopyRewrite rewriteCopy(const ArchivedDocument &document) override
    {
        // Expects a document whose bytes were read, since they are dereferenced. The hash is
        // computed afresh from those bytes, so the copy written is exactly what was read.
        document::DocumentArchive::Document stored;
        stored.status = document::DocumentArchive::Document::Status::Found;
        stored.bytes = *document.bytes;
        stored.sha256 = document::sha256Hex(stored.bytes);
        const document::DocumentArchive::Copy copy = m_archive.ensureLocalCopy(document.nzolb, stored);
        return { copy.ok(), copy.message };
    }

private:
    static ArchivedDocument::LocalCopy compareCopy(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        if (!file.exists())
            return ArchivedDocument::LocalCopy::Absent;
        // Unreadable counts as different: the copy cannot be the document until it is written again.
        if (!file.open(QIODevice::ReadOnly) || file.size() != bytes.size())
            return ArchivedDocument::LocalCopy::Differs;
        return file.readAll() == bytes ? ArchivedDocument::LocalCopy::Same : ArchivedDocument::LocalCopy::Differs;
    }

    document::DocumentArchive m_archive;
    QSqlDatabase m_db;
};

} // namespace

QString storedHashProblem(const ArchivedDocument &document)
{
    // No bytes, no stored hash, or a matching hash all give an empty problem. So a row with no
    // stored hash is never reported here.
    if (!document.bytes || document.storedSha256.isEmpty() || document::sha256Hex(*document.bytes) == document.storedSha256)
        return {};
    return QStringLiteral("el PDF guardado en la base de datos fue alterado fuera del programa: no coincide con su "
                          "huella SHA-256");
}

CopyVerdict judgeLocalCopy(DocumentReader &reader, const ArchivedDocument &document, bool repair)
{
    CopyVerdict verdict;
    // A copy that is the document itself, or holds the same bytes, gives an empty verdict.
    if (document.localCopy == ArchivedDocument::LocalCopy::Itself || document.localCopy == ArchivedDocument::LocalCopy::Same)
        return verdict;
    const bool absent = document.localCopy == ArchivedDocument::LocalCopy::Absent;
    ArchiveFinding finding { document.nzolb,
                             absent ? QStringLiteral("falta su copia en pdf/ de este equipo")
                                    : QStringLiteral("la copia en pdf/ de este equipo no es el documento guardado en la "
                                                     "base de datos; se escribirá de nuevo desde él"),
                             false,
                             {},
                             ArchiveFinding::Kind::LocalCopy };
    // Repair rewrites the copy whether it is absent or differs.
    if (repair) {
        const CopyRewrite rewrite = reader.rewriteCopy(document);
        finding.repaired = rewrite.written;
        finding.repairProblem = rewrite.problem;
    }
    // Not a fault of the archive: a computer only holds copies of what it opened. Told when its repair failed.
    if (absent) {
        verdict.absent = true;
        verdict.written = finding.repaired;
        // An absent copy yields no finding unless a repair was asked for and failed. A differing
        // copy is always a finding, with repaired telling whether it was rewritten.
        if (!repair || finding.repaired)
            return verdict;
    }
    verdict.finding = finding;
    return verdict;
}

std::unique_ptr<DocumentReader> DatabaseSource::reader(const store::Database &database) const
{
    return std::make_unique<DatabaseReader>(database, m_ruta);
}

std::unique_ptr<ArchiveSource> archiveSourceFor(const store::Database &database, const QString &ruta)
{
    // A database that keeps documents is read itself. Otherwise the files under ruta are read.
    if (store::keepsDocuments(database.connection()))
        return std::make_unique<DatabaseSource>(ruta);
    return std::make_unique<FolderSource>(ruta);
}

} // namespace zolb::issue
