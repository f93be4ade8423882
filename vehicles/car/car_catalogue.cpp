/*
 * Keeps the car types in one function-local vector that the functions here read, directly or
 * through one another. LoadCarCatalogue has to run first: until then the count is 0, lookups by
 * index give null and searches give -1.
 */
#include "vehicles/car/car_catalogue.h"

#include <memory>
#include <vector>

#include "engine/core/hash.h"
#include "engine/files/file_system.h"
#include "engine/maths/random.h"

namespace {

// Freed when the program ends.
std::vector<std::unique_ptr<qzCarType>>& Catalogue() {
  static std::vector<std::unique_ptr<qzCarType>> catalogue;
  return catalogue;
}

}  // namespace

void LoadCarCatalogue(bool dataOnly) {
  std::vector<std::unique_ptr<qzCarType>>& catalogue = Catalogue();
  // A second call does nothing, whatever its dataOnly says: a catalogue filled with definitions
  // only stays so until ClearCarCatalogue empties it.
  if (!catalogue.empty()) return;
  // Sorted, so every machine numbers the cars alike.
  std::vector<qzWideString> files;
  qzFileSystem::List(files, u"Vehicles\\*.QZC", false, true);
  catalogue.reserve(files.size());
  for (const qzWideString& file : files) {
    auto type = std::make_unique<qzCarType>();
    type->Load(file, dataOnly);
    catalogue.push_back(std::move(type));
  }
}

void ClearCarCatalogue() { Catalogue().clear(); }

int32_t CarTypeCount() { return static_cast<int32_t>(Catalogue().size()); }

qzCarType* GetCarType(int32_t index) {
  if (index < 0 || index >= CarTypeCount()) return nullptr;
  return Catalogue()[static_cast<size_t>(index)].get();
}

int32_t FindCarTypeIndex(int32_t hash, bool randomFallback) {
  const int32_t count = CarTypeCount();
  if (count == 0) return -1;
  for (int32_t i = 0; i < count; ++i) {
    if (Catalogue()[static_cast<size_t>(i)]->nameHash == hash) return i;
  }
  // The draw comes only after the whole list has failed to match, so a known name uses up no
  // random number.
  return randomFallback ? RandomInt() % count : -1;
}

int32_t FindCarType(const qzWideString& name, bool randomFallback) {
  return FindCarTypeIndex(HashNameUpper(name), randomFallback);
}

const qzCarType* CurrentCarType() { return GetCarType(0); }
