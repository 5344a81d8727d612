/*
 * DrawingRuns draws extract pages on the devices of a printer list, either the session's own or
 * one it builds on first use and keeps. printIssuePage selects the PDF device only for its own run
 * and then restores the device that was current. printReprint asks the print dialog, leaves the
 * chosen printer current and records the copies in m_lastCopies, which currentPrinterName,
 * currentIsBuiltInPdf and lastCopies read afterwards. Messages go through the session's prompter
 * and are skipped when it is null.
 */
#include "ui/drawingruns.h"

#include "base/installationsettings.h"
#include "delivery/printers.h"
#include "document/extractpage.h"
#include "ui/logosdialog.h"
#include "ui/prompter.h"
#include "ui/session.h"
#include "ui/systemprinters.h"

namespace zolb::ui {

// An empty ShowModal falls back to execModal, so m_showModal can always be called.
DrawingRuns::DrawingRuns(Session &session, QWidget *parent, ShowModal showModal)
    : m_session(session), m_parent(parent), m_showModal(showModal ? std::move(showModal) : ShowModal(execModal))
{
}

DrawingRuns::~DrawingRuns() = default;

// The list it builds is kept for the object's lifetime, so the printer chosen for a reprint is
// still current when currentPrinterName is asked.
delivery::Printers &DrawingRuns::printers()
{
    if (m_session.printers)
        return *m_session.printers;
    if (!m_ownPrinters)
        m_ownPrinters = std::make_unique<delivery::Printers>(m_session.ruta, ui::systemPrinters);
    return *m_ownPrinters;
}

// For example, "123" files its reprint as "123-reimpresion", away from the issue-time "123".
QString DrawingRuns::reprintPdfName(const QString &numextracto)
{
    return numextracto + QStringLiteral("-reimpresion");
}

QString DrawingRuns::currentPrinterName()
{
    return printers().currentName();
}

bool DrawingRuns::currentIsBuiltInPdf()
{
    return printers().isBuiltInPdf(printers().currentIndex());
}

void DrawingRuns::cancelled()
{
    if (m_session.prompter)
        m_session.prompter->message(m_parent, QStringLiteral("Impresion Cancelada"));
}

// An empty tooLong means drawing failed for some other reason, so only "Impresion Cancelada" is
// shown.
void DrawingRuns::notDrawn(const document::ExtractPageResult &result)
{
    // A value too long for the page is named, with the key of zolb.ini when it is one of the footer's.
    if (result.tooLong.isEmpty())
        cancelled();
    else if (m_session.prompter)
        m_session.prompter->message(m_parent, result.error + QStringLiteral(" No se imprimió nada."),
                                    MessageIcon::Critical);
}

void DrawingRuns::refused(const document::PageDevice &device)
{
    // The printer's own reason tells the operator what to fix; a device without one keeps the old word.
    const QString reason = device.errorString();
    if (reason.isEmpty())
        cancelled();
    else if (m_session.prompter)
        m_session.prompter->message(m_parent, reason, MessageIcon::Critical);
}

// brokenRoute first gets the page's own description and is overwritten with the drawn one once
// drawing has run.
bool DrawingRuns::printIssuePage(const document::DatosExtracto &page, QString *brokenRoute)
{
    if (brokenRoute)
        *brokenRoute = page.destino_ct;
    delivery::Printers &list = printers();
    list.selimpresora(document::kPdfPrinterName); // none of that name: the current device takes the page
    // The name saved here is reselected at the end, on success and failure alike.
    const QString previous = list.previousName();

    bool printed = false;
    bool drawn = false;
    QString refusal;
    document::ExtractPageResult result;
    {
        // The device lives only inside this block, so it is destroyed before the previous printer
        // is reselected.
        const std::unique_ptr<document::PageDevice> device = list.openCurrent(page.nzolb);
        device->setFontSize(10);
        device->setPosition(20, 20);
        result = document::drawExtractPage(*device, page, document::PageKind::IssueTime, m_session.ruta,
                                 base::InstallationSettings::load(m_session.ruta));
        if (brokenRoute)
            *brokenRoute = result.destino_ct;
        drawn = result.ok;
        // endDocument is tried only for a drawn page; anything not printed is abandoned. The
        // refusal is read while the device still exists.
        printed = drawn && device->endDocument();
        if (!printed)
            device->abandonDocument();
        if (drawn && !printed)
            refusal = device->errorString();
    }

    list.selimpresora(previous);
    // The cases are checked in order: not drawn, refused without a reason ("Impresion Cancelada"),
    // refused with the printer's reason.
    if (!drawn)
        notDrawn(result);
    else if (!printed && refusal.isEmpty())
        cancelled();
    else if (!printed && m_session.prompter)
        m_session.prompter->message(m_parent, refusal, MessageIcon::Critical);
    return printed;
}

bool DrawingRuns::askLogos()
{
    LogosDialog dialog(m_parent);
    m_showModal(dialog);
    return dialog.printLogos();
}

bool DrawingRuns::printReprint(const document::DatosExtracto &page, QString *brokenRoute)
{
    if (brokenRoute)
        *brokenRoute = page.destino_ct;
    const std::optional<PrintChoice> choice = PrintDialog::ask(printers(), m_session.prompter, m_parent, m_showModal);
    if (!choice)
        return false;
    printers().setCurrentIndex(choice->printer);
    // Reset before drawing, so a cancelled or failed reprint leaves lastCopies at 0.
    m_lastCopies = 0;

    // Each copy is drawn from this working copy, not from page.
    document::DatosExtracto copy = page;
    // With zero copies no device is opened, yet the run still reports "REGISTRO IMPRESO" and
    // returns true.
    if (choice->copies > 0) {
        // One device serves every copy; each copy is its own document, ended before the next
        // starts.
        const std::unique_ptr<document::PageDevice> device = printers().openCurrent(reprintPdfName(page.nzolb));
        if (choice->paper)
            device->setPaperSize(*choice->paper);
        device->setPortrait();
        // The settings are loaded once, not once per copy.
        const base::InstallationSettings settings = base::InstallationSettings::load(m_session.ruta);
        for (int n = 1; n <= choice->copies; ++n) {
            device->setFont(QStringLiteral("Verdana"), 12);
            device->setPosition(20, 20);
            const document::ExtractPageResult result = document::drawExtractPage(*device, copy, document::PageKind::Reprint, m_session.ruta, settings);
            // The next copy finds the break already made, as it would in Text1(2).
            copy.destino_ct = result.destino_ct;
            if (brokenRoute)
                *brokenRoute = result.destino_ct;
            // Copies already ended stay printed; the one being drawn is dropped.
            if (!result.ok) {
                device->abandonDocument();
                notDrawn(result);
                return false;
            }
            if (!device->endDocument()) {
                device->abandonDocument();
                refused(*device);
                return false;
            }
        }
    }
    m_lastCopies = choice->copies;
    if (m_session.prompter)
        m_session.prompter->message(m_parent, QStringLiteral("REGISTRO IMPRESO"));
    return true;
}

} // namespace zolb::ui
