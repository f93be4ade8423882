// Temporary stand-in for the mission scripts (see script_standin.h).
#include "script/script_standin.h"
