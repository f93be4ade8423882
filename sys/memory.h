// Large blocks of fresh memory the engine fills at once (a decoded sound):
// asked for whole, where touching each page in turn faulted once a page.
#pragma once

#include <cstddef>

// Makes the pages of the block present now, as huge pages where the system
// allows. Does nothing to blocks below a couple of megabytes; the contents
// are kept.
void sysPrepareFreshMemory(void* data, size_t bytes);
