#pragma once

#include <QString>

namespace zolb::issue {

// Where the parts of a stored extract stand, for screens that show or hand on one; the parts of
// the extract number are read by numbering.h.

// The kind of service inside a stored contract object: what follows the fixed 43-character object
// text and the blank that the save puts between the two.
QString serviceTypeOf(const QString &objeto_ct);

} // namespace zolb::issue
