#pragma once

#include <QtGlobal>

namespace zolb {

// Busy wait of n passes of 6100 counted increments: fixed processor work, no clock, no events.
void espera(const qint32 &n);

} // namespace zolb
