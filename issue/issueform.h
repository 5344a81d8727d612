#pragma once

#include "store/extractrecord.h"

#include <QDate>
#include <QList>
#include <QString>

namespace zolb::issue {

// What the issue screen holds when "GRABAR" is pressed, read off its controls.
struct IssueForm {
    // The stored columns that a box of their own gives, as the boxes give them: the party (Text2(0),
    // Text2(1), Text2(3) to Text2(6)), the route (Text1(2), line breaks as stored), the association
    // (Option1, "CON:" Text1(3)), the dates (dtfecha1, dtfecha2) and the vehicle (Text3(0) to
    // Text3(5)). The number, the day of elaboration, the object and the drivers are the save's own.
    store::ExtractRecord values;
    QString objeto;       // Text1(1)
    QString tipoServicio; // Combo1
    QList<store::DriverGroup> conductores; // grid1 rows 1..3
    QString consecutivo;  // Text1(0)
    QString contrato;     // Text2(2): the party's contract number, which a new extract's number takes
    QString contractYear; // Text4(3)
};

// The control name of the first required box that is empty, in the order of the screen; empty when
// nothing is missing. The drivers are required as grid rows, each with its licence date: the entry
// boxes of a driver are not stored.
QString firstMissingBox(const IssueForm &form);
inline bool hasRequiredData(const IssueForm &form) { return firstMissingBox(form).isEmpty(); }

// The contract object as stored and printed: the object text, one blank, the kind of service.
QString objetoContrato(const IssueForm &form);

// Line breaks of the route: a multi-line box gives LF, the stored and printed text has CR LF.
QString routeForStorage(const QString &boxText);
QString routeForDisplay(const QString &stored);

// A stored extract handed to the issue screen, and what the screen's boxes showed of it right after.
// The boxes cannot always show a stored value as it is (line breaks, blanks, a length past the box's,
// drivers in later groups), so a value whose boxes still show what they showed then is stored as it came.
struct HandedExtract {
    store::ExtractRecord stored;
    IssueForm shown;
};

// The row the save writes for this form under the number settled for it, elaborated on the given
// day. With a handed extract, every value whose boxes the operator left as they were is the stored
// one, byte for byte.
store::ExtractRecord extractRecord(const IssueForm &form, const QString &number, const QDate &elaborated,
                                   const HandedExtract *handed = nullptr);

} // namespace zolb::issue
