// The local player's head-up display, drawn in the overlay pass: the red
// damage flash, the arrow towards the nearest checkpoint, the dashboard with
// its needle, speed, gear and damage bar, and the turning mini-map.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/maths/small_types.h"
#include "engine/maths/vector3.h"

class qzCar;
class qzEntityCamera;
class qzMesh;
class qzPlayer;
class qzTexture;
struct qzRender;

// The overlay pass the display draws in.
constexpr int32_t kHudPass = 29;

class qzDriverHud {
 public:
  // Loads the dashboard, needle, damage bar and arrow when there is a video.
  qzDriverHud();
  ~qzDriverHud();
  qzDriverHud(const qzDriverHud&) = delete;
  qzDriverHud& operator=(const qzDriverHud&) = delete;

  // Nothing outside the overlay pass, or for a player without a body; only
  // the flash without a car.
  void Render(const qzRender& render, qzPlayer* player, qzEntityCamera* camera, float flash);

  // The needle's angle in radians for the engine speed: 128.57 degrees at
  // 0 revolutions a minute, 0 at 5000.
  static float NeedleAngle(float rpm);
  // The checkpoint of the car's route nearest the car; false for none.
  static bool NearestCheckpoint(const qzCar& car, qzVector3& out);
  // Where the mini-map's picture stands: the camera's place on the map,
  // turned with its heading, from the map's centre c; c itself when no
  // world gives the map a size.
  static qzVector2 MapOffset(const qzVector3& eye, const qzBox& world, const qzVector2& mapSize, const qzVector2& c,
                             float m00, float m01, float m10, float m11);

  qzTexture* dashboard = nullptr;
  qzTexture* needle = nullptr;
  qzTexture* damageBar = nullptr;
  std::unique_ptr<qzMesh> arrow;

 private:
  void DrawArrow(const qzCar& car, qzEntityCamera& camera);
  void DrawDashboard(const qzCar& car);
  void DrawMiniMap(qzEntityCamera& camera);
};
