/*
 * Writes one extract's PDF to a scratch file, signs, hashes and checks it, then publishes it at
 * its final path. begin() draws the page, names the previous act taken by followRecordOf(), signs
 * the bytes if a signer is set, and starts two background tasks: writing the file through to disk
 * and the QR half of the check. complete() runs the page half on the caller's thread. place()
 * publishes only after complete(), written() and codeConfirmed() all pass. Every failure goes
 * through fail(), whose discard() waits for both tasks before the scratch file is dropped.
 */
#include "document/extractdocument.h"

#include "document/documentcheck.h"
#include "document/extractpage.h"
#include "document/pdfprinter.h"
#include "store/actlog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

namespace zolb::document {

ExtractDocument::ExtractDocument(const QString &ruta, const base::InstallationSettings &settings)
    : m_ruta(ruta), m_settings(settings)
{
}

ExtractDocument::~ExtractDocument()
{
    discard();
}

void ExtractDocument::followRecordOf(const store::Database &database)
{
    // Reset first, so that when the record holds no act the document names none rather than the
    // act from an earlier call.
    m_previousAct.reset();
    if (const std::optional<store::ActAnchor> head = store::newestAct(database.connection()))
        m_previousAct = document::PreviousAct { head->seq, head->hash };
}

QString ExtractDocument::documentPath(const QString &ruta, const QString &number)
{
    return document::PdfPrinter::filePath(ruta, number);
}

QString ExtractDocument::path() const
{
    return m_path;
}

bool ExtractDocument::fail(const QString &message)
{
    m_message = message;
    discard();
    return false;
}

bool ExtractDocument::begin(const document::DatosExtracto &page, const QString &address)
{
    // Waits for any tasks of an earlier begin() still using their scratch file before this one
    // replaces it.
    discard();
    m_message.clear();
    m_bytes.clear();
    m_defective = false;
    m_path = documentPath(m_ruta, page.nzolb);
    // A document that cannot be read back is never stored as checked.
    if (m_checked && !m_check.unavailable().isEmpty())
        return fail(QStringLiteral("El documento del extracto %1 no se puede revisar en este equipo. %2")
                        .arg(page.nzolb, m_check.unavailable()));
    QElapsedTimer drawing;
    drawing.start();
    m_pdf = std::make_unique<document::ScratchPdf>(m_path);
    if (!m_pdf->isValid())
        return fail(m_pdf->errorString());
    if (m_previousAct) {
        m_pdf->setInfo(document::kPreviousActKey, QString::number(m_previousAct->seq));
        m_pdf->setInfo(document::kPreviousActHashKey, m_previousAct->hash);
    }

    document::PageDevice &device = m_pdf->device();
    device.setFontSize(10);
    device.setPosition(20, 20);
    const document::ExtractPageResult drawn =
        document::drawExtractPage(device, page, document::PageKind::IssueTime, m_ruta, m_settings);
    m_routeAsDrawn = drawn.destino_ct;
    // A non-empty tooLong means a field did not fit and drawn.error names it; otherwise the
    // device's own error is reported.
    if (!drawn.ok)
        return fail(drawn.tooLong.isEmpty()
                        ? QStringLiteral("No se pudo dibujar el documento del extracto: %1").arg(device.errorString())
                        : drawn.error);
    if (!m_pdf->end())
        return fail(m_pdf->errorString());
    // Milliseconds: for example, 12,500,000 ns / 1e6 gives 12.5.
    m_pageMs = drawing.nsecsElapsed() / 1e6;
    QByteArray bytes = m_pdf->contents();
    if (m_signer) {
        QString problem;
        bytes = m_signer->sign(bytes, &problem);
        // The signer signals failure with empty bytes and explains why in problem.
        if (bytes.isEmpty())
            return fail(QStringLiteral("No se pudo firmar el documento del extracto %1: %2").arg(page.nzolb, problem));
        if (!m_pdf->replaceContents(bytes))
            return fail(m_pdf->errorString());
    }
    // What is hashed is what the rename publishes: the file is not written again after this.
    m_sha256 = bytes.isEmpty() ? QString() : QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    m_bytes = bytes;
    if (m_sha256.isEmpty())
        return fail(QStringLiteral("No se pudo leer el documento PDF del extracto %1 para registrar su huella.")
                        .arg(page.nzolb));
    // The write-through waits on the disk and the code's half of the check on the processor: side
    // by side, and beside whatever the caller prepares meanwhile; the page's half is the caller's own,
    // in complete(), on a processor of its own by then.
    document::ScratchPdf *pdf = m_pdf.get();
    m_synced = std::async(std::launch::async, [pdf] { return pdf->sync(); });
    if (m_checked) {
        const QString scratch = m_pdf->scratchPath();
        // The task captures this and reads the scratch file, so discard(), which the destructor
        // also calls, waits for it before m_pdf is reset.
        m_codeCheck = std::async(std::launch::async, [this, scratch, address] { return m_check.checkCode(scratch, address); });
    }
    return true;
}

bool ExtractDocument::complete()
{
    // Set by a passing page check and cleared by place() and discard(), so place() does not check
    // the same page twice.
    if (m_completed)
        return true;
    if (!m_pdf)
        return false;
    // With checking off, the default result is None and passes; the number checked is the final
    // file's base name.
    const document::DocumentCheckResult page = m_checked
        ? m_check.checkPage(m_pdf->scratchPath(), QFileInfo(m_path).completeBaseName())
        : document::DocumentCheckResult {};
    if (!page)
        return defective(page);
    m_completed = true;
    return true;
}

bool ExtractDocument::written()
{
    // get() empties the future, so later calls skip it and report only whether a document is still
    // held.
    if (m_synced.valid() && !m_synced.get())
        return fail(m_pdf->errorString());
    return m_pdf != nullptr;
}

bool ExtractDocument::codeConfirmed()
{
    // No code check was started, because checking is off.
    if (!m_codeCheck.valid())
        return true;
    const document::DocumentCheckResult code = m_codeCheck.get();
    // defective() always returns false, so a bad code fails here after its message is recorded.
    return code || defective(code);
}

bool ExtractDocument::defective(const document::DocumentCheckResult &check)
{
    m_defective = true;
    return fail(QStringLiteral("El documento PDF del extracto %1 salió defectuoso: %2")
                    .arg(QFileInfo(m_path).completeBaseName(), check.detail));
}

bool ExtractDocument::place()
{
    // Short-circuits in order; a failure calls fail(), which waits for whichever tasks are still
    // running.
    if (!m_pdf || !complete() || !written() || !codeConfirmed())
        return false;
    const bool placed = m_pdf->place();
    if (!placed)
        m_message = m_pdf->errorString();
    // Dropped whether or not placing worked, so each document needs a new begin().
    m_pdf.reset();
    m_completed = false;
    return placed;
}

void ExtractDocument::discard()
{
    // The threads still at work on the scratch file finish before it goes.
    if (m_codeCheck.valid())
        m_codeCheck.wait();
    m_codeCheck = {};
    if (m_synced.valid())
        m_synced.wait();
    m_synced = {};
    m_completed = false;
    m_pdf.reset();
}

} // namespace zolb::document
