#pragma once

#include "issue/issueform.h"

#include <QObject>

namespace zolb::issue {

class Expedicion;

// What the issue screen holds, read off its controls.
IssueForm readIssueForm(const Expedicion &screen);

// "GRABAR": checks the required data, settles the extract number once, makes its QR code,
// stores the row (and, for a new extract, the counter, together), puts the number on the
// clipboard, draws the page into the PDF, confirms and opens the screen afresh.
// A refused or failed save stores nothing and leaves the screen as it was.
class ExtractSave : public QObject
{
    Q_OBJECT

public:
    explicit ExtractSave(Expedicion &screen);

    // True when the extract was stored.
    bool run();

private:
    bool settleNewNumber(const QString &counter, QString *consecutivo);
    bool storeNew(const IssueForm &checked);
    bool storeModification();
    void finish(const store::ExtractRecord &stored);
    void refuse(const QString &message);

    Expedicion &m_screen;
};

} // namespace zolb::issue
