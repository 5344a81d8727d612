#pragma once

#include "delivery/printers.h"

namespace zolb::ui {

// Every printer Qt's print support knows of on this machine, each opened as a print job of its own.
delivery::InstalledPrinters systemPrinters();

} // namespace zolb::ui
