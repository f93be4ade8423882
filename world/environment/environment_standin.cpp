// Temporary stand-in for what the world-rendering work completes: the
// compile's occlusion pass is not built (the cells keep what they hold). The
// real compile replaces this file.
#include "world/environment/visibility.h"

void qzVisibility::Compile() {}
