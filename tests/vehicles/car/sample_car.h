// The sample car "Scooter1" of the built game folder, copied into the test's
// folder and loaded as a car type.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "vehicles/car/car_type.h"

inline void LoadSampleCar(qzCarType& type) {
  const char* game = std::getenv("CORVANTIS_GAME_DIR");
  ASSERT_NE(game, nullptr);
  std::filesystem::copy(std::filesystem::path(game) / "Vehicles", "Vehicles",
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  type.Load(u"Scooter1.QZC", false);
  ASSERT_TRUE(type.IsUsable());
}
