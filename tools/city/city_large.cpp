// The generator's large mode: a square grid of city blocks with a building
// on each, for measuring how the visibility file pays off on a world far
// bigger than the sample city.
#include "tools/city/city_large.h"

#include <string>

namespace {

constexpr float kPitch = 240.0f;    // one block and one road
constexpr float kHalfRoad = 20.0f;  // roads are 40 units wide
constexpr float kPavement = 10.0f;  // between a road and a building
constexpr float kMargin = 60.0f;    // ground beyond the outer roads

qzCityPlace Place(int32_t line) { return qzCityPlace{"large city", line}; }

}  // namespace

qzCitySource LargeCitySource(int32_t blocks) {
  qzCitySource s;
  if (blocks < 1) return s;
  const float half = static_cast<float>(blocks) * kPitch * 0.5f;
  auto line = [&](int32_t k) { return static_cast<float>(k) * kPitch - half; };
  int32_t record = 0;
  s.hasWorld = true;
  s.ground = {-half - kMargin, -half - kMargin, half + kMargin, half + kMargin};
  s.groundY = -25.0f;
  s.worldPlace = Place(++record);

  // Roads along x over the whole city; those along z run between them, so
  // that no piece overlaps another.
  for (int32_t k = 0; k <= blocks; ++k)
    s.roads.push_back({"X" + std::to_string(k),
                       {-half - kHalfRoad, line(k) - kHalfRoad, half + kHalfRoad, line(k) + kHalfRoad},
                       Place(++record)});
  for (int32_t i = 0; i <= blocks; ++i)
    for (int32_t k = 0; k < blocks; ++k)
      s.roads.push_back({"Z" + std::to_string(i) + "_" + std::to_string(k),
                         {line(i) - kHalfRoad, line(k) + kHalfRoad, line(i) + kHalfRoad, line(k + 1) - kHalfRoad},
                         Place(++record)});

  // One building a block, 60 to 200 units high in a fixed pattern, so that
  // near blocks hide far ones from some places and not from others.
  const float inset = kHalfRoad + kPavement;
  for (int32_t i = 0; i < blocks; ++i)
    for (int32_t k = 0; k < blocks; ++k) {
      qzCityBuilding b;
      b.rect = {line(i) + inset, line(k) + inset, line(i + 1) - inset, line(k + 1) - inset};
      b.height = 60.0f + static_cast<float>((i * 7 + k * 13) % 8) * 20.0f;
      b.place = Place(++record);
      s.buildings.push_back(b);
    }

  // A lamp at the middle of every second block's north road edge.
  for (int32_t i = 0; i < blocks; i += 2)
    for (int32_t k = 0; k <= blocks; k += 2) {
      qzCityLamp l;
      l.x = line(i) + kPitch * 0.5f;
      l.z = line(k) + kHalfRoad - 4.0f;
      l.height = 40.0f;
      l.facing = 0.0f;
      l.place = Place(++record);
      s.lamps.push_back(l);
    }
  return s;
}
