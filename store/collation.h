#pragma once

#include <QSqlDatabase>

namespace zolb::store {

// Name of the collation the first version of the file declared its text columns with: letter
// case is ignored, also for Ñ and accented vowels. Files are upgraded to plain columns at start;
// the collation is registered so such a file can still be read and rebuilt.
inline constexpr const char *kTextCollation = "ZOLB_NOCASE";

// Registers the collation on an open SQLite connection; false when the driver is not SQLite.
bool registerTextCollation(QSqlDatabase &db);

// Compares the way the collation does: upper-cased, then by UTF-16 code unit.
int compareIgnoringCase(const QString &a, const QString &b);

} // namespace zolb::store
