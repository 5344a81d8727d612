#include "screens/reference/maintenancescreen.h"
