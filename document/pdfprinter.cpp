/*
 * Turns each document into its own file under the pdf folder of the given folder. openTarget asks
 * the number source for the name, creates and locks a scratch file, and hands it to PdfPageWriter
 * to write into. closeTarget flushes and fsyncs that file, renames it over the final name and
 * syncs the folder. discardTarget deletes the scratch file instead. m_finalFile carries the chosen
 * name from open to close, and m_lastFile changes only when a rename succeeds.
 */
#include "document/pdfprinter.h"

#include "document/scratchpdf.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

#include <utility>

namespace zolb::document {

PdfPrinter::PdfPrinter(const QString &ruta, NameSource extractNumber)
    : PdfPageWriter(kPdfPrinterName), m_ruta(ruta), m_extractNumber(std::move(extractNumber))
{
}

PdfPrinter::~PdfPrinter()
{
    // The base class would drop the document too late: the scratch file is gone by then.
    abandonDocument();
}

// Example: " 12/34 ñ " is trimmed to "12/34 ñ", which gives "12_34__.pdf", because non-ASCII
// letters also become '_'. An empty or all-blank number gives "extracto.pdf".
QString PdfPrinter::fileName(const QString &extractNumber)
{
    QString name;
    name.reserve(extractNumber.size());
    for (const QChar c : extractNumber.trimmed()) {
        const bool safe = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')
                          || c == u'-' || c == u'_';
        name += safe ? c : QChar(u'_');
    }
    if (name.isEmpty())
        name = QStringLiteral("extracto");
    return name + QStringLiteral(".pdf");
}

QString PdfPrinter::filePath(const QString &ruta, const QString &extractNumber)
{
    return QDir(ruta).filePath(kPdfFolder + QLatin1Char('/') + fileName(extractNumber));
}

QIODevice *PdfPrinter::openTarget()
{
    // The number is asked for once per document, when the document opens. A device with no source
    // uses the empty number and so the fallback name.
    m_finalFile = filePath(m_ruta, m_extractNumber ? m_extractNumber() : QString());
    if (!QDir().mkpath(scratchFolder(QFileInfo(m_finalFile).absolutePath()))) {
        setError(QStringLiteral("No se pudo crear la carpeta %1").arg(QDir(m_ruta).filePath(kPdfFolder)));
        return nullptr;
    }
    // A scratch file of this document alone, renamed over <number>.pdf once written through.
    m_part = std::make_unique<QTemporaryFile>(scratchTemplate(m_finalFile));
    if (!m_part->open()) {
        setError(QStringLiteral("No se pudo escribir el archivo %1: %2").arg(m_finalFile, m_part->errorString()));
        m_part.reset();
        return nullptr;
    }
    // QTemporaryFile creates its file readable by the owner only. The file that replaces
    // <number>.pdf gets owner read/write and group/other read.
    lockScratchFile(m_part->handle());
    m_part->setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // The title is the file name without ".pdf", e.g. "12_34__".
    setTitle(QFileInfo(m_finalFile).completeBaseName());
    return m_part.get();
}

bool PdfPrinter::closeTarget()
{
    if (!m_part)
        return true;
    // Moving the scratch file out first leaves m_part empty on every return. On failure the file
    // is deleted when part goes out of scope, and a later discardTarget finds nothing.
    const std::unique_ptr<QTemporaryFile> part = std::move(m_part);
    // The order is Qt buffer, then disk, then size. A zero-byte file is refused so it never
    // replaces a previous document.
    if (part->error() != QFileDevice::NoError || !part->flush() || ::fsync(part->handle()) != 0
        || part->size() == 0) {
        setError(QStringLiteral("No se pudo escribir el archivo %1: %2").arg(m_finalFile, part->errorString()));
        return false;
    }
    part->close();
    if (std::rename(QFile::encodeName(part->fileName()).constData(), QFile::encodeName(m_finalFile).constData()) != 0) {
        setError(QStringLiteral("No se pudo escribir el archivo %1").arg(m_finalFile));
        return false;
    }
    // After the rename the scratch name no longer exists, so the destructor must not try to remove
    // it.
    part->setAutoRemove(false);
    syncFolder(QFileInfo(m_finalFile).absolutePath());
    m_lastFile = m_finalFile;
    return true;
}

void PdfPrinter::discardTarget()
{
    m_part.reset(); // removes the scratch file
}

std::unique_ptr<PageDevice> openPdfPrinter(const QString &ruta, const QString &extractNumber)
{
    // The number is captured by value, so every document of this device goes to the same file and
    // each one replaces the last.
    return std::make_unique<PdfPrinter>(ruta, [extractNumber] { return extractNumber; });
}

} // namespace zolb::document
