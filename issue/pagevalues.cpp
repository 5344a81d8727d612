/*
 * Copies the stored row into the page through its ExtractRecord base. It then adds the company's
 * razon and nit, and the contract digits cut from nzolb, which are empty for an unsound number.
 */
#include "issue/pagevalues.h"

#include "issue/numbering.h"

namespace zolb::issue {

document::DatosExtracto pageValues(const store::ExtractRecord &record, const Company &company)
{
    document::DatosExtracto page;
    static_cast<store::ExtractRecord &>(page) = record;
    page.razon = company.razon;
    page.nit = company.nit;
    page.numcontrato = contractNumberOf(record.nzolb);
    return page;
}

} // namespace zolb::issue
