/*
 * Wraps the store's column read so that a failed read gives an empty list instead of nothing.
 */
#include "issue/columnvalues.h"

#include "store/datasource.h"

namespace zolb::issue {

QStringList columnValues(const store::Database &database, const store::RecordSource &source, const QString &field)
{
    return store::columnTexts(database, source, field).value_or(QStringList());
}

} // namespace zolb::issue
