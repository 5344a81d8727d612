/*
 * Writes a PDF into a hidden scratch file in a .borrador folder beside its final place and moves
 * it there only when complete. A ScratchPdf goes through end(), which finishes the page device and
 * checks the bytes reached the file, then sync(), then place(), which renames and syncs the
 * folder; contents() and replaceContents() work on an ended document, and discard() or the
 * destructor removes a scratch file not yet placed. Each scratch file is locked with flock while
 * open, so removeAbandonedScratchFiles() deletes only files older than two seconds whose lock it
 * can take.
 */
#include "document/scratchpdf.h"

#include "document/pdfprinter.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPdfWriter>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zolb::document {

namespace {

// Hidden scratch names; only files of this shape are ever cleaned up.
const QString kScratchPrefix = QStringLiteral(".zolb-");
const QString kScratchSuffix = QStringLiteral(".part");
// A scratch file is locked by the program writing it; a younger one may not be locked yet.
constexpr qint64 kAbandonedAfterSeconds = 2;

// Reads errno, so it must come right after the failing call, before anything else can change
// errno.
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

QString scratchFolder(const QString &documentFolder)
{
    return QDir(documentFolder).filePath(QStringLiteral(".borrador"));
}

// Example: "/docs/E123.pdf" gives "/docs/.borrador/.zolb-E123-XXXXXX.part", the X's filled in by
// the temporary file.
QString scratchTemplate(const QString &finalPath)
{
    const QFileInfo target(finalPath);
    return QDir(scratchFolder(target.absolutePath()))
        .filePath(kScratchPrefix + target.completeBaseName() + QStringLiteral("-XXXXXX") + kScratchSuffix);
}

void setUpExtractPdf(QPdfWriter &writer, const QString &title)
{
    writer.setCreator(QStringLiteral("ZOLB"));
    writer.setTitle(title);
    // 600 dpi on Letter portrait with zero margins, so page coordinates start at the paper's edge.
    writer.setResolution(600);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF()));
}

bool syncToDisk(const QString &path)
{
    // Opening read-only is enough for fsync; a path that cannot be opened counts as not synced.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

bool syncFolder(const QString &folder)
{
    // Syncing the folder makes a rename inside it last on disk, not only the file's bytes.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

bool lockScratchFile(int handle)
{
    // Non-blocking: fails at once when another open file holds the lock. The lock lasts while
    // handle stays open.
    return ::flock(handle, LOCK_EX | LOCK_NB) == 0;
}

int removeAbandonedScratchFiles(const QString &documentFolder)
{
    const QDir dir(scratchFolder(documentFolder));
    // Files touched within the last two seconds are skipped, since their writer may not have taken
    // the lock yet.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-kAbandonedAfterSeconds);
    int removed = 0;
    const QFileInfoList found = dir.entryInfoList({ kScratchPrefix + QStringLiteral("*") + kScratchSuffix },
                                                  QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &file : found) {
        if (file.lastModified().toUTC() >= before)
            continue;
        // Taking the lock proves that no living program is writing it.
        const int fd = ::open(QFile::encodeName(file.absoluteFilePath()).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Only a file whose lock was taken is unlinked; closing the handle releases the lock.
        if (lockScratchFile(fd) && ::unlink(QFile::encodeName(file.absoluteFilePath()).constData()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

ScratchPdf::ScratchPdf(const QString &finalPath)
    : m_finalPath(finalPath)
{
    const QFileInfo target(finalPath);
    // On any failure here m_device stays null, so end() later returns false with this error kept.
    if (!QDir().mkpath(scratchFolder(target.absolutePath()))) {
        fail(QStringLiteral("No se pudo crear la carpeta %1").arg(QDir::toNativeSeparators(target.absolutePath())));
        return;
    }
    m_scratch.setFileTemplate(scratchTemplate(finalPath));
    if (!m_scratch.open()) {
        fail(QStringLiteral("No se pudo crear el archivo temporal del documento en %1: %2")
                 .arg(QDir::toNativeSeparators(target.absolutePath()), m_scratch.errorString()));
        return;
    }
    // Taken right after creation; the two-second grace in removeAbandonedScratchFiles() covers the
    // moment before.
    lockScratchFile(m_scratch.handle());
    // Readable like any document of the folder (a temporary file is the owner's alone).
    m_scratch.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    m_device = std::make_unique<PdfPageWriter>(kPdfPrinterName, &m_scratch);
    m_device->setTitle(target.completeBaseName());
}

ScratchPdf::~ScratchPdf()
{
    discard();
}

bool ScratchPdf::fail(const QString &text)
{
    m_error = text;
    return false;
}

bool ScratchPdf::end()
{
    if (!m_device)
        return false;
    const QString shown = QDir::toNativeSeparators(m_finalPath);
    if (!m_device->endDocument())
        return fail(m_device->errorString());
    // Releasing the device makes a second end() return false.
    m_device.reset();
    // A full disk shows here or in the sync: the document never reaches its place half written.
    if (m_scratch.error() != QFileDevice::NoError || !m_scratch.flush())
        return fail(QStringLiteral("No se pudo escribir el documento %1: %2").arg(shown, m_scratch.errorString()));
    // A document of zero bytes is refused even when every write succeeded.
    if (m_scratch.size() == 0)
        return fail(QStringLiteral("El documento %1 quedó vacío.").arg(shown));
    m_ended = true;
    return true;
}

bool ScratchPdf::sync()
{
    if (!m_ended)
        return false;
    // Needs a successful end(); only this sets m_finished, which place() requires.
    if (::fsync(m_scratch.handle()) != 0)
        return fail(QStringLiteral("No se pudo escribir el documento %1 en el disco: %2")
                        .arg(QDir::toNativeSeparators(m_finalPath), systemError()));
    m_finished = true;
    return true;
}

QByteArray ScratchPdf::contents()
{
    // Empty when not ended or when seeking fails; the read leaves the position at the end of the
    // file.
    if (!m_ended || !m_scratch.seek(0))
        return {};
    return m_scratch.readAll();
}

bool ScratchPdf::replaceContents(const QByteArray &bytes)
{
    const QString shown = QDir::toNativeSeparators(m_finalPath);
    if (!m_ended)
        return fail(QStringLiteral("El documento %1 no está terminado.").arg(shown));
    // Truncates and rewrites the whole file, then syncs it itself; m_finished is left as it was.
    if (!m_scratch.seek(0) || !m_scratch.resize(0) || m_scratch.write(bytes) != bytes.size() || !m_scratch.flush())
        return fail(QStringLiteral("No se pudo escribir el documento %1: %2").arg(shown, m_scratch.errorString()));
    if (::fsync(m_scratch.handle()) != 0)
        return fail(QStringLiteral("No se pudo escribir el documento %1 en el disco: %2").arg(shown, systemError()));
    return true;
}

bool ScratchPdf::place()
{
    if (!m_finished)
        return fail(QStringLiteral("El documento %1 no está terminado.").arg(QDir::toNativeSeparators(m_finalPath)));
    const QString scratch = m_scratch.fileName();
    // The file is closed before the rename so no handle still points at the old name.
    m_scratch.close();
    // rename() replaces an earlier file of that name in one step, so the name never shows half a file.
    if (std::rename(QFile::encodeName(scratch).constData(), QFile::encodeName(m_finalPath).constData()) != 0) {
        // Taken before discard(), whose file removal could change errno.
        const QString why = systemError();
        discard();
        return fail(QStringLiteral("No se pudo poner el documento en %1: %2")
                        .arg(QDir::toNativeSeparators(m_finalPath), why));
    }
    // The moved file is now the final document; neither discard() nor the destructor may remove it
    // by its old name.
    m_scratch.setAutoRemove(false);
    syncFolder(QFileInfo(m_finalPath).absolutePath());
    // Cleared so a second place() fails instead of renaming again.
    m_ended = m_finished = false;
    return true;
}

void ScratchPdf::discard()
{
    m_device.reset();
    // Removes the scratch file only while it has not been placed.
    if (m_scratch.autoRemove())
        m_scratch.remove();
    m_ended = m_finished = false;
}

} // namespace zolb::document
