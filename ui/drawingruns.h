#pragma once

#include "delivery/printers.h"
#include "document/datosextracto.h"
#include "document/extractpage.h"
#include "document/pagedevice.h"
#include "ui/printdialog.h"

#include <memory>

class QWidget;

namespace zolb::ui {
struct Session;
}

namespace zolb::ui {

// The two runs that draw the extract page from the values of the screen being printed. The
// issue screen and the extract viewer each fill a page record and call them.
class DrawingRuns
{
public:
    explicit DrawingRuns(Session &session, QWidget *parent = nullptr, ShowModal showModal = execModal);
    ~DrawingRuns();

    // The issue-time page onto "PRINTER PDF" (the current device when there is none), then the
    // device that was current before is current again. brokenRoute receives the description as
    // drawn, for Text1(2). A failure is reported as "Impresion Cancelada" (a printer that refused
    // the job: its reason) and gives false; the stored extract is not touched either way.
    bool printIssuePage(const document::DatosExtracto &page, QString *brokenRoute = nullptr);

    // The logos dialog: whether the reprint draws the logo images.
    bool askLogos();

    // The reprint: the print dialog, one document per copy on the chosen printer (which becomes
    // current), then "REGISTRO IMPRESO" once the printer took every copy. The page's logos flag says
    // whether the logo images are drawn. Nothing when the dialog is cancelled; the value and why when the
    // page cannot hold it, "Impresion Cancelada" when a copy cannot be drawn otherwise, the printer's reason
    // when it refuses one. True when the copies were printed. brokenRoute receives the description as drawn.
    bool printReprint(const document::DatosExtracto &page, QString *brokenRoute = nullptr);

    // The built-in PDF device files a reprint under this name, so the issue-time PDF that the
    // verification address points to always shows the stored extract.
    static QString reprintPdfName(const QString &numextracto);

    // The device the last reprint went to, and whether it was the built-in PDF device (which
    // files it under reprintPdfName).
    QString currentPrinterName();
    bool currentIsBuiltInPdf();
    // The copies the last reprint printed.
    int lastCopies() const { return m_lastCopies; }

private:
    delivery::Printers &printers();
    void cancelled();
    // A copy that was not drawn: why, when the page cannot hold a value; "Impresion Cancelada" otherwise.
    void notDrawn(const document::ExtractPageResult &result);
    // An ended copy the device did not take: its reason, or "Impresion Cancelada" when it gives none.
    void refused(const document::PageDevice &device);

    Session &m_session;
    QWidget *m_parent;
    ShowModal m_showModal;
    std::unique_ptr<delivery::Printers> m_ownPrinters; // when the session has no device list
    int m_lastCopies = 0;
};

} // namespace zolb::ui
