#pragma once

#include <QSqlDatabase>

namespace zolb::store {

// Name of the collation every text column is declared with: letter case is ignored,
// also for Ñ and accented vowels (SQLite's own NOCASE knows ASCII only).
inline constexpr const char *kTextCollation = "ZOLB_NOCASE";

// Registers the collation on an open SQLite connection; false when the driver is not SQLite.
bool registerTextCollation(QSqlDatabase &db);

// Compares the way the collation does: upper-cased, then by UTF-16 code unit.
int compareIgnoringCase(const QString &a, const QString &b);

// Upper bound of a prefix range: every text beginning with the prefix sorts below it.
QString prefixUpperBound(const QString &prefix);

} // namespace zolb::store
