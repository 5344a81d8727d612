#pragma once

#include <QString>
#include <QStringList>

namespace zolb::reference {

// Completes a shortened plate: every stored plate whose text from the fifth character on
// (trimmed) equals the typed text (trimmed) replaces it, later plates comparing with the
// replaced text. "123" finds "ABC 123" and "ABC-123".
QString completePlate(const QStringList &plates, const QString &typed);

} // namespace zolb::reference
