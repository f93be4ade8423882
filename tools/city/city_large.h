// make_city's large mode and the visibility benchmark: a generated grid city
// in place of the sample city's street, building and lamp lines.
#pragma once

#include <cstdint>

#include "tools/city/city_source.h"

// blocks x blocks city blocks 240 units apart around the origin: flat
// ground, 40-unit roads between the blocks, one box building on each and a
// lamp on every second block's road. The sky's lines come from the sources
// read after it. Fewer than one block gives an empty description.
qzCitySource LargeCitySource(int32_t blocks);
