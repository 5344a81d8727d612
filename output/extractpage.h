#pragma once

#include "output/datosextracto.h"

#include <QString>

namespace zolb::output {

class PageDevice;
struct InstallationSettings;

// The issue-time page goes to "PRINTER PDF" when an extract is saved; the reprint page to the
// printer chosen in the print dialog.
enum class PageKind { IssueTime, Reprint };

struct ExtractPageResult {
    bool ok = false;
    QString error;              // the device's description when a drawing failed
    QString destino_ct;         // the description after the line-break rule
    bool destinoChanged = false; // write destino_ct back into the box it came from
    double auxiliar = 0;        // running position at the end: y of the footer's dividing line
};

// The description as printed: one break at the first blank from the 140th character on, or a
// leading break when there is none; a text that already has a line break is left as it is.
QString breakDescription(const QString &text);

// x of a centred title line: 90 − n for the first line, 100 − n for the second and the section
// titles, 97 − n for the extract number (n = characters, not measured widths).
double titleX(int base, const QString &text);

// x of the association mark, or a negative value for none.
double associationMarkX(int convenio);

// "https://" + host: the verification site's address that begins the notice's second line.
QString verificationSite(const InstallationSettings &settings);

// Draws one copy of the extract page on device in drawing order, from the images in ruta.
// Stops at the first operation the device refuses; ending the document is the caller's.
ExtractPageResult drawExtractPage(PageDevice &device, const datos_extracto &datos, PageKind kind,
                                  const QString &ruta, const InstallationSettings &settings);

} // namespace zolb::output
