// Temporary: the names of the two script messages the network carries, until
// the script kernel lands with the rest of its vocabulary.
#pragma once

#include "engine/core/type_record.h"

// Fires a node; payload: int32 activator entity ID (4 bytes).
QZ_MESSAGE(qzTriggerMessage);
// A script link's client side; payload: int32 next entity ID, int32 activator (8 bytes).
QZ_MESSAGE(qzScriptLinkMessage);
