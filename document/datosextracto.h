#pragma once

#include "store/extractrecord.h"

#include <QImage>
#include <QList>
#include <QString>

namespace zolb::document {

// The values one extract page is drawn from: the extract's row as stored (nzolb is the number the
// page shows; the drivers of the groups that hold one are drawn in order), and what only the page
// holds. An empty field prints nothing after its label.
struct datos_extracto : store::ExtractRecord {
    QString razon;       // the issuing company
    QString nit;
    QString numcontrato; // the contract number inside the extract's number

    bool logos = true; // reprint page: whether the three logo images are drawn
    QImage qrCode;     // the verification code of this very number, drawn where the page shows QR.jpg

    // The drivers the page shows, in order; it has room for three.
    QList<store::DriverGroup> drivers() const
    {
        QList<store::DriverGroup> entered;
        for (const store::DriverGroup &driver : conductores) {
            if (!driver.isEmpty())
                entered.append(driver);
        }
        return entered;
    }
};

using DatosExtracto = datos_extracto;

} // namespace zolb::document
