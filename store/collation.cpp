/*
 * Registers a SQLite collation that orders text ignoring letter case, and offers the same
 * comparison to C++ code. compareUtf8 walks both byte runs while they stay ASCII, upper-casing a
 * to z in place, and converts the rest to QString for compareIgnoringCase only at the first byte
 * of 0x80 or above.
 */
#include "store/collation.h"

#include <QSqlDriver>
#include <QVariant>
#include <sqlite3.h>

namespace zolb::store {

int compareIgnoringCase(const QString &a, const QString &b)
{
    return a.toUpper().compare(b.toUpper());
}

namespace {

int compareUtf8(void *, int lengthA, const void *dataA, int lengthB, const void *dataB)
{
    const auto *a = static_cast<const unsigned char *>(dataA);
    const auto *b = static_cast<const unsigned char *>(dataB);
    // Plain ASCII (plates, numbers, most names) is compared without building strings.
    const int common = std::min(lengthA, lengthB);
    int i = 0;
    for (; i < common; ++i) {
        const unsigned char ca = a[i], cb = b[i];
        if (ca >= 0x80 || cb >= 0x80)
            break;
        const unsigned char ua = (ca >= 'a' && ca <= 'z') ? ca - 32 : ca;
        const unsigned char ub = (cb >= 'a' && cb <= 'z') ? cb - 32 : cb;
        if (ua != ub)
            return ua < ub ? -1 : 1;
    }
    // Every byte so far was ASCII and equal, so the shorter run sorts first: "ab" before "ABC".
    if (i == common)
        return lengthA == lengthB ? 0 : (lengthA < lengthB ? -1 : 1);
    // Byte i starts a character, since every earlier byte was a whole ASCII character.
    const QString restA = QString::fromUtf8(reinterpret_cast<const char *>(a + i), lengthA - i);
    const QString restB = QString::fromUtf8(reinterpret_cast<const char *>(b + i), lengthB - i);
    const int c = compareIgnoringCase(restA, restB);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace

bool registerTextCollation(QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    // data() points at the stored pointer; it is null when the connection is not open.
    auto *sqlite = *static_cast<sqlite3 *const *>(handle.data());
    return sqlite
        && sqlite3_create_collation(sqlite, kTextCollation, SQLITE_UTF8, nullptr, compareUtf8) == SQLITE_OK;
}

} // namespace zolb::store
