/*
 * Parses the stored date and compares it with the given day; a parse failure counts as expired.
 */
#include "issue/expiry.h"

#include "store/values.h"

namespace zolb::issue {

bool hasExpired(const QString &dmy, const QDate &today)
{
    const QDate date = store::parseDmy(dmy);
    return !date.isValid() || date <= today;
}

} // namespace zolb::issue
