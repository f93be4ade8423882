// Random words from the operating system, for what must differ between
// processes and machines (the network host's ID). The game's own sequence,
// whose draws are observable, is qzRand's and is not touched.
#pragma once

#include <cstdint>

uint32_t sysRandomWord();
