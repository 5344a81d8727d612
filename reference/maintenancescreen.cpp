#include "reference/maintenancescreen.h"
