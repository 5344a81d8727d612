/*
 * Builds one extract's PDF in a scratch file, then publishes it. prepare derives the path from the
 * folder and extract number, draws the issue-time page, finishes the PDF, signs it when a signer
 * is set, checks it when checking is on, and records its SHA-256. Any failing step keeps the
 * message and drops the scratch. place must follow a successful prepare, which publishes and
 * releases the scratch.
 */
#include "issue/extractdocument.h"

#include "output/documentcheck.h"
#include "output/extractpage.h"
#include "output/pdfprinter.h"
#include "store/actlog.h"

#include <QDir>

namespace zolb::issue {

ExtractDocument::ExtractDocument(const QString &ruta, const output::InstallationSettings &settings)
    : m_ruta(ruta), m_settings(settings)
{
}

ExtractDocument::~ExtractDocument() = default;

QString ExtractDocument::documentPath(const QString &ruta, const QString &number)
{
    return output::PdfPrinter::filePath(ruta, number);
}

QString ExtractDocument::path() const
{
    return m_path;
}

// Lets each step of prepare stop in one return, with the message set and no scratch file kept.
bool ExtractDocument::fail(const QString &message)
{
    m_message = message;
    discard();
    return false;
}

bool ExtractDocument::prepare(const output::DatosExtracto &page, const QString &address)
{
    m_message.clear();
    m_path = documentPath(m_ruta, page.numextracto);
    m_pdf = std::make_unique<output::ScratchPdf>(m_path);
    if (!m_pdf->isValid())
        return fail(m_pdf->errorString());

    output::PageDevice &device = m_pdf->device();
    device.setFontSize(10);
    device.setPosition(20, 20);
    const output::ExtractPageResult drawn =
        output::drawExtractPage(device, page, output::PageKind::IssueTime, m_ruta, m_settings);
    m_routeAsDrawn = drawn.destino_ct;
    // An empty tooLong means the device itself failed, so its error is quoted; otherwise
    // drawn.error carries the explanation.
    if (!drawn.ok)
        return fail(drawn.tooLong.isEmpty()
                        ? QStringLiteral("No se pudo dibujar el documento del extracto: %1").arg(device.errorString())
                        : drawn.error);
    if (!m_pdf->finish())
        return fail(m_pdf->errorString());
    // Signing swaps the finished bytes, so it follows finish and precedes the check and the hash,
    // which then see the signed file.
    if (m_signer) {
        QString problem;
        const QByteArray signedPdf = m_signer->sign(m_pdf->contents(), &problem);
        if (signedPdf.isEmpty())
            return fail(QStringLiteral("No se pudo firmar el documento del extracto %1: %2").arg(page.numextracto, problem));
        if (!m_pdf->replaceContents(signedPdf))
            return fail(m_pdf->errorString());
    }
    if (m_checked) {
        const output::DocumentCheckResult check = m_check.check(m_pdf->scratchPath(), page.numextracto, address);
        if (!check)
            return fail(QStringLiteral("El documento PDF del extracto %1 salió defectuoso: %2")
                            .arg(page.numextracto, check.detail));
    }
    // What is hashed is what the rename publishes: the file is not written again after this.
    m_sha256 = store::fileSha256(m_pdf->scratchPath());
    if (m_sha256.isEmpty())
        return fail(QStringLiteral("No se pudo leer el documento PDF del extracto %1 para registrar su huella.")
                        .arg(page.numextracto));
    return true;
}

// Without a prepared scratch nothing is placed; the scratch is released whether or not placing
// succeeded, so a second call returns false.
bool ExtractDocument::place()
{
    if (!m_pdf)
        return false;
    const bool placed = m_pdf->place();
    if (!placed)
        m_message = m_pdf->errorString();
    m_pdf.reset();
    return placed;
}

void ExtractDocument::discard()
{
    m_pdf.reset();
}

} // namespace zolb::issue
