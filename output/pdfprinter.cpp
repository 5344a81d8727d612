/*
 * Writes a page as a Letter-size PDF named after the extract number. The document goes to a
 * `.part` file during drawing. `closeTarget` renames it over the final file, while
 * `discardDocument` deletes it, so an interrupted run does not replace an earlier PDF.
 */
#include "output/pdfprinter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPdfWriter>

#include <utility>

namespace zolb::output {

PdfPrinter::PdfPrinter(const QString &ruta, NameSource extractNumber)
    : PainterDevice(kPdfPrinterName), m_ruta(ruta), m_extractNumber(std::move(extractNumber))
{
}

PdfPrinter::~PdfPrinter()
{
    // The base class would end the painter too late: the writer is gone by then.
    abandonDocument();
}

// Each character outside ASCII letters, digits, `-` and `_` becomes `_`. For example, " 12/3 A "
// trims to "12/3 A" and gives "12_3_A.pdf". An empty or all-blank number gives "extracto.pdf".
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

QPagedPaintDevice *PdfPrinter::openTarget()
{
    // The final name is fixed before the folder is created, so the error message and the later
    // rename use the same path.
    m_finalFile = filePath(m_ruta, m_extractNumber ? m_extractNumber() : QString());
    if (!QDir(m_ruta).mkpath(kPdfFolder)) {
        setError(QStringLiteral("No se pudo crear la carpeta %1").arg(QDir(m_ruta).filePath(kPdfFolder)));
        return nullptr;
    }
    m_partFile = m_finalFile + QStringLiteral(".part");
    m_writer = std::make_unique<QPdfWriter>(m_partFile);
    m_writer->setCreator(QStringLiteral("ZOLB"));
    m_writer->setTitle(QFileInfo(m_finalFile).completeBaseName());
    // The writer is set to 600 dpi on Letter portrait with zero margins.
    m_writer->setResolution(600);
    m_writer->setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF()));
    return m_writer.get();
}

bool PdfPrinter::closeTarget()
{
    m_writer.reset();
    // An empty part name means no document is pending, so there is nothing to rename.
    if (m_partFile.isEmpty())
        return true;
    const QString part = std::exchange(m_partFile, QString());
    if (!QFileInfo::exists(part)) {
        setError(QStringLiteral("No se pudo escribir el archivo %1").arg(m_finalFile));
        return false;
    }
    // `QFile::rename` does not overwrite an existing file, so the old PDF is removed first.
    QFile::remove(m_finalFile);
    if (!QFile::rename(part, m_finalFile)) {
        QFile::remove(part);
        setError(QStringLiteral("No se pudo escribir el archivo %1").arg(m_finalFile));
        return false;
    }
    m_lastFile = m_finalFile;
    return true;
}

void PdfPrinter::discardDocument(QPainter &painter)
{
    // The painter is ended before the writer is destroyed.
    painter.end();
    m_writer.reset();
    if (!m_partFile.isEmpty())
        QFile::remove(std::exchange(m_partFile, QString()));
}

std::unique_ptr<PageDevice> openPdfPrinter(const QString &ruta, const QString &extractNumber)
{
    // The number is captured by value and read only when `openTarget` runs.
    return std::make_unique<PdfPrinter>(ruta, [extractNumber] { return extractNumber; });
}

} // namespace zolb::output
