/*
 * Reads, lists and copies extract documents from whichever store holds the document of record: the
 * database when store::keepsDocuments reports so for the connection, else the files under ruta's
 * pdf folder. read() returns the bytes together with their SHA-256, and refuses database bytes
 * that do not match their stored hash. ensureLocalCopy compares this computer's file with the
 * recorded hash first, reads the whole document only when they differ, and then passes it to
 * writeWhole. writeWhole puts bytes under a name by writing a locked scratch file, forcing it to
 * disk and renaming it over the target.
 */
#include "document/documentarchive.h"

#include "document/pdfprinter.h"
#include "document/scratchpdf.h"
#include "store/actlog.h"
#include "store/documenttable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace zolb::document {

namespace {

// Only ASCII digits count, so names like "12a", "" or "12 copy" are skipped and stray PDFs in the
// folder never reach a caller.
bool isNumberName(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

} // namespace

DocumentArchive::DocumentArchive(store::Database database, QString ruta)
    : m_database(std::move(database))
    , m_ruta(std::move(ruta))
{
}

bool DocumentArchive::inDatabase() const
{
    return store::keepsDocuments(m_database.connection());
}

QString DocumentArchive::localPath(const QString &nzolb) const
{
    return PdfPrinter::filePath(m_ruta, nzolb);
}

DocumentArchive::Document DocumentArchive::read(const QString &nzolb) const
{
    // Status starts as Failed, so every early return that only fills message reports a failure.
    Document document;
    // On the file engine the file is the record itself, so its hash is computed from what was read
    // rather than checked against anything.
    if (!inDatabase()) {
        QFile file(localPath(nzolb));
        if (!file.exists()) {
            document.status = Document::Status::Missing;
            return document;
        }
        if (!file.open(QIODevice::ReadOnly)) {
            document.message = QStringLiteral("No se pudo leer %1: %2")
                                   .arg(QDir::toNativeSeparators(file.fileName()), file.errorString());
            return document;
        }
        document.bytes = file.readAll();
        document.sha256 = store::sha256Of(document.bytes);
        document.status = Document::Status::Found;
        return document;
    }
    const store::StoredDocument stored = store::readStoredDocument(m_database.connection(), nzolb);
    switch (stored.status) {
    case store::StoredDocument::Status::Missing:
        document.status = Document::Status::Missing;
        return document;
    case store::StoredDocument::Status::Failed:
        document.message = QStringLiteral("No se pudo leer de la base de datos el documento del extracto %1: %2")
                               .arg(nzolb, stored.error.text().trimmed());
        return document;
    case store::StoredDocument::Status::Found:
        break;
    }
    // A copy is only ever made of the bytes the database vouches for.
    if (store::sha256Of(stored.bytes) != stored.sha256) {
        document.message = QStringLiteral("El documento del extracto %1 guardado en la base de datos no coincide con su "
                                          "huella SHA-256.")
                               .arg(nzolb);
        return document;
    }
    document.bytes = stored.bytes;
    document.sha256 = stored.sha256;
    document.status = Document::Status::Found;
    return document;
}

bool DocumentArchive::forEachNumber(const std::function<bool(const QString &)> &visit, QString *problem) const
{
    // The database listing also passes a second value, which is dropped; visit's false still stops
    // the walk there.
    if (inDatabase()) {
        QSqlError error;
        if (store::forEachStoredDocument(m_database.connection(),
                                         [&visit](const QString &nzolb, const QString &) { return visit(nzolb); },
                                         &error))
            return true;
        if (problem)
            *problem = QStringLiteral("No se pudo leer la lista de documentos de la base de datos: %1")
                           .arg(error.text().trimmed());
        return false;
    }
    const QDir folder(QDir(m_ruta).filePath(kPdfFolder));
    // Only regular *.pdf files with an all-digit base name are visited. A false from visit ends
    // the loop but still returns true, because the listing itself did not fail.
    for (const QFileInfo &file : folder.entryInfoList({ QStringLiteral("*.pdf") }, QDir::Files, QDir::Name)) {
        if (isNumberName(file.completeBaseName()) && !visit(file.completeBaseName()))
            break;
    }
    return true;
}

DocumentArchive::Copy DocumentArchive::ensureLocalCopy(const QString &nzolb) const
{
    Copy copy;
    const QString path = localPath(nzolb);
    // Without a database there is nothing to copy from, so only the file's presence decides.
    if (!inDatabase()) {
        copy.status = QFileInfo(path).isFile() ? Copy::Status::InPlace : Copy::Status::NoDocument;
        return copy;
    }
    // The hash first: a copy in place costs no transfer of the document.
    const store::StoredDocument recorded = store::readStoredDocument(m_database.connection(), nzolb, false);
    if (recorded.status == store::StoredDocument::Status::Missing) {
        copy.status = Copy::Status::NoDocument;
        return copy;
    }
    if (recorded.status == store::StoredDocument::Status::Failed) {
        copy.message = QStringLiteral("No se pudo leer de la base de datos el documento del extracto %1: %2")
                           .arg(nzolb, recorded.error.text().trimmed());
        return copy;
    }
    // A local file whose hash already equals the recorded one is left as it is, and the document's
    // bytes are never fetched.
    if (QFileInfo(path).isFile() && store::fileSha256(path) == recorded.sha256) {
        copy.status = Copy::Status::InPlace;
        return copy;
    }
    // The row can disappear between the hash read and this one; that is reported as a failure with
    // its own message, not as NoDocument.
    const Document document = read(nzolb);
    if (!document.found()) {
        copy.message = document.status == Document::Status::Missing
            ? QStringLiteral("El documento del extracto %1 ya no está en la base de datos.").arg(nzolb)
            : document.message;
        return copy;
    }
    // The overload hashes the local file again against the bytes just read, which also covers a
    // row that changed after the first hash was taken.
    return ensureLocalCopy(nzolb, document);
}

DocumentArchive::Copy DocumentArchive::ensureLocalCopy(const QString &nzolb, const Document &document) const
{
    Copy copy;
    const QString path = localPath(nzolb);
    if (!document.found()) {
        copy.status = Copy::Status::NoDocument;
        return copy;
    }
    if (QFileInfo(path).isFile() && store::fileSha256(path) == document.sha256) {
        copy.status = Copy::Status::InPlace;
        return copy;
    }
    // On the file engine a document that differs from the file is never written over it, because
    // the file is the record.
    if (!inDatabase()) {
        copy.status = Copy::Status::NoDocument;
        return copy;
    }
    // writeWhole fills copy.message on failure, and status stays Failed.
    if (!writeWhole(path, document.bytes, &copy.message))
        return copy;
    copy.status = Copy::Status::Rewritten;
    return copy;
}

// problem must not be null: every failure writes through it without a check.
bool DocumentArchive::writeWhole(const QString &path, const QByteArray &bytes, QString *problem)
{
    const QString shown = QDir::toNativeSeparators(path);
    const QString folder = QFileInfo(path).absolutePath();
    // The scratch folder, with any missing parents, must exist before the temporary file is
    // created in it.
    if (!QDir().mkpath(scratchFolder(folder))) {
        *problem = QStringLiteral("No se pudo crear la carpeta %1").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    QTemporaryFile scratch(scratchTemplate(path));
    if (!scratch.open()) {
        *problem = QStringLiteral("No se pudo crear el archivo temporal de %1: %2").arg(shown, scratch.errorString());
        return false;
    }
    // Locked while it is written, as every scratch file is, so a cleanup leaves it alone.
    lockScratchFile(scratch.handle());
    // QTemporaryFile creates owner-only files. Without this, the document that takes the final
    // name would not be readable by the group or others.
    scratch.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // A short write, a failed flush or a failed fsync all abort before the rename, so the final
    // name never points at bytes that did not reach the disk.
    if (scratch.write(bytes) != bytes.size() || !scratch.flush() || ::fsync(scratch.handle()) != 0) {
        *problem = QStringLiteral("No se pudo escribir %1: %2").arg(shown, scratch.errorString());
        return false;
    }
    const QString scratchName = scratch.fileName();
    scratch.close();
    // The rename replaces any existing file at path in one step, so readers see either the old
    // document or the new one.
    if (std::rename(QFile::encodeName(scratchName).constData(), QFile::encodeName(path).constData()) != 0) {
        *problem = QStringLiteral("No se pudo poner el documento en %1: %2")
                       .arg(shown, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // After the rename the scratch name no longer exists; auto-removal is turned off so the
    // destructor does not try to delete it.
    scratch.setAutoRemove(false);
    syncFolder(folder);
    return true;
}

} // namespace zolb::document
