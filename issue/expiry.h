#pragma once

#include <QDate>
#include <QString>

namespace zolb::issue {

// An operation card or licence whose "dd/mm/yyyy" date is today or earlier has expired. A missing or
// unreadable date counts as expired too: its validity cannot be shown.
bool hasExpired(const QString &dmy, const QDate &today);

} // namespace zolb::issue
