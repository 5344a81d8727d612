#pragma once

#include <QString>

namespace zolb::issue {

// Where the parts of a stored extract stand, for screens that show or hand on one.

// The contract number inside a full-width extract number (office 3, resolution 4, habilitation
// year 2 and contract year 4 characters before it).
QString contractNumberOf(const QString &nzolb);

// The kind of service inside a stored contract object: what follows the fixed 43-character object
// text and the blank that the save puts between the two.
QString serviceTypeOf(const QString &objeto_ct);

} // namespace zolb::issue
