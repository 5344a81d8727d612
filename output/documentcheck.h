#pragma once
// Stand-in until the document check lands.
#include <QString>
namespace zolb::output {
struct DocumentCheck { bool ok = true; QString problem; };
inline DocumentCheck checkExtractDocument(const QString &, const QString &, const QString &) { return {}; }
}
