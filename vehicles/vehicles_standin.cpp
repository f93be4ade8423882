// Temporary stand-in (see vehicles_standin.h).
#include "vehicles/vehicles_standin.h"

qzWideString qzCurrentCarTypeName = u"Scooter1";
