#pragma once

#include "document/datosextracto.h"
#include "issue/company.h"
#include "store/extractrecord.h"

namespace zolb::issue {

// The page of an extract: its row, the company, and the contract number inside its number. One rule
// for the document a save makes, the one made again from the stored row, and a reprint.
document::DatosExtracto pageValues(const store::ExtractRecord &record, const Company &company);

} // namespace zolb::issue
