#pragma once

#include "document/datosextracto.h"
#include "store/extractrecord.h"

namespace zolb::issue {

// The issuing company as the page names it.
struct Company {
    QString razon;
    QString nit;
};

// The page record of an extract: its stored values, the company, and the contract number
// the printing screen shows.
document::DatosExtracto pageValues(const store::ExtractRecord &record, const Company &company,
                                 const QString &contractNumber);

} // namespace zolb::issue
