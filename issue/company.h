#pragma once

#include "issue/numbering.h"
#include "store/database.h"

#include <QSqlError>
#include <QString>

#include <optional>

namespace zolb::issue {

// The issuing company (the first row of table empresa) as an extract takes it.
struct Company {
    QString razon; // as the page names it
    QString nit;
    CompanyIds ids; // as it enters the extract number
};

// Read once for each extract made, so the number and the page name the same company. Nothing when the
// table holds no row or cannot be read; then *error tells which (valid when the read failed).
std::optional<Company> readCompany(const store::Database &database, QSqlError *error = nullptr);

} // namespace zolb::issue
