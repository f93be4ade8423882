// The car catalogue: one car type per "Vehicles\*.QZC" file, in the sorted
// order of the listing, loaded once and kept for the program's lifetime. Cars
// are made from catalogue indexes; the front end lists it.
#pragma once

#include <cstdint>

#include "engine/core/wide_string.h"
#include "vehicles/car/car_type.h"

// Fills the catalogue unless it is filled already. dataOnly reads only the
// definition files (the editor's car dialog), not the cars' folders.
void LoadCarCatalogue(bool dataOnly);
// Frees every type and leaves the catalogue empty (program exit, tests).
void ClearCarCatalogue();

int32_t CarTypeCount();
// Null outside 0 .. count - 1.
qzCarType* GetCarType(int32_t index);

// The first index whose name hash is hash; when none is, one RandomInt draw
// modulo the count if randomFallback is set, else -1. -1 for an empty
// catalogue.
int32_t FindCarTypeIndex(int32_t hash, bool randomFallback);
// FindCarTypeIndex of the upper-cased name's hash.
int32_t FindCarType(const qzWideString& name, bool randomFallback);

// The catalogue's current car type, whose name "PCPATH" gives its test
// players: the first in the catalogue's order. Null while it is empty.
const qzCarType* CurrentCarType();
