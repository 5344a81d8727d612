#pragma once

#include "document/listpage.h"
#include "ui/printdialog.h"

#include <QList>
#include <QStringList>

class QWidget;

namespace zolb::ui {

struct Session;

// A list printed as the reprint is: the print dialog (printer, copies, paper), the list drawn once per copy on
// the chosen device, which becomes current, then "REGISTRO IMPRESO". The built-in PDF device files it as
// pdf/<pdfName>.pdf. False when cancelled or when the device refused (the operator was told why).
bool printList(Session &session, QWidget *parent, const document::ListDocument &list, const QString &pdfName,
               const ShowModal &showModal = execModal);

// A list written as a CSV file the operator names (offered in the program folder as suggestedName). True when
// written; the operator is told where, or why not.
bool exportList(Session &session, QWidget *parent, const QList<QStringList> &rows, const QString &suggestedName);

} // namespace zolb::ui
