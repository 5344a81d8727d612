#pragma once

#include "base/installationsettings.h"
#include "document/datosextracto.h"

#include <QString>

namespace zolb::document {

class PageDevice;

// The issue-time page goes to "PRINTER PDF" when an extract is saved; the reprint page to the
// printer chosen in the print dialog.
enum class PageKind { IssueTime, Reprint };

struct ExtractPageResult {
    bool ok = false;
    QString error;              // the device's description when a drawing failed, or why the page was not drawn
    QString tooLong;            // the field that cannot fit on the paper; nothing was drawn
    QString destino_ct;         // the description after the line-break rule
    bool destinoChanged = false; // write destino_ct back into the box it came from
    double auxiliar = 0;        // running position at the end: y of the footer's dividing line
};

// The description as the screen keeps it: one break at the first blank from the 140th character
// on, or a leading break when there is none; a text that already has a line break is left as it
// is. The page itself wraps the description by its measured width and ignores this break.
QString breakDescription(const QString &text);

// x of a centred title line: 90 − n for the first line, 100 − n for the second and the section
// titles, 97 − n for the extract number (n = characters, not measured widths).
double titleX(int base, const QString &text);

// x of the association mark, or a negative value for none.
double associationMarkX(int convenio);

// "https://" + host: the verification site's address that begins the notice's second line.
QString verificationSite(const base::InstallationSettings &settings);

// Whether every value of a page fits on the paper. A value too long for its place is drawn smaller,
// down to 6 pt, and then on more lines where its block has room; one that still cannot fit is named.
struct PageFit {
    bool ok = true;
    QString field;   // "destino_ct", "razon", "nombre_con2", "contacto1" (footer line), "aviso" (notice) ...
    QString message; // for the operator: "El RECORRIDO es demasiado largo para la hoja: acórtelo."
};
PageFit pageFits(const datos_extracto &datos, PageKind kind, const base::InstallationSettings &settings);
// The same for the installation's own lines of a page's footer (contact lines; the notice with the site and
// the WhatsApp number), which are the same on every extract: checked when the settings are read.
PageFit footerFits(PageKind kind, const base::InstallationSettings &settings);

// Draws one copy of the extract page on device in drawing order, from the images in ruta.
// Stops at the first operation the device refuses; ending the document is the caller's. A page
// that does not fit (pageFits) is not drawn: the result names the value and nothing reaches the device.
ExtractPageResult drawExtractPage(PageDevice &device, const datos_extracto &datos, PageKind kind,
                                  const QString &ruta, const base::InstallationSettings &settings);

} // namespace zolb::document
