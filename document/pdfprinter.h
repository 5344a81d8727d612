#pragma once

#include "document/pdfpagewriter.h"

#include <functional>
#include <memory>

class QTemporaryFile;

namespace zolb::document {

inline const QString kPdfPrinterName = QStringLiteral("PRINTER PDF");
inline const QString kPdfFolder = QStringLiteral("pdf");

// The built-in "PRINTER PDF": every document becomes the file pdf/<number>.pdf of the program
// folder, letter size with no margins, the number being asked for when the document begins.
// A document is written to a scratch file of its own and through to the disk first, and only then
// replaces <number>.pdf in one step; an abandoned document leaves the previous file alone. A second document for the same number
// replaces the first.
class PdfPrinter : public PdfPageWriter
{
public:
    using NameSource = std::function<QString()>;
    PdfPrinter(const QString &ruta, NameSource extractNumber);
    ~PdfPrinter() override;

    // The file the last ended document was written to.
    QString lastFile() const { return m_lastFile; }

    // "<number>.pdf" with everything but letters, digits, '-' and '_' made '_'; never empty.
    static QString fileName(const QString &extractNumber);
    static QString filePath(const QString &ruta, const QString &extractNumber);

protected:
    QIODevice *openTarget() override;
    bool closeTarget() override;
    void discardTarget() override;

private:
    QString m_ruta;
    NameSource m_extractNumber;
    std::unique_ptr<QTemporaryFile> m_part;
    QString m_finalFile;
    QString m_lastFile;
};

// The built-in device for one extract number.
std::unique_ptr<PageDevice> openPdfPrinter(const QString &ruta, const QString &extractNumber);

} // namespace zolb::document
