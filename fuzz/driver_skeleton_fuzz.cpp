// The driver figure over a skeleton made of the input ("Players\Fuzz\
// Body.QZSK", the first part of the split), in the sample car on flat
// ground: 100 steps seated, then thrown for 100 more with a byte script of
// steering, throttle and jumps. Nothing may crash or make the physics
// library abort on a size, an anchor or an axis.
#include <filesystem>
#include <memory>

#include "characters/driver_figure.h"
#include "characters/player_body.h"
#include "fuzz/character_fuzz.h"
#include "vehicles/car/car.h"
#include "vehicles/car/car_type.h"
#include "world/session/game_session.h"

namespace {
const char* const kFiles[] = {"Body.QZSK"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  FuzzFolder* folder = &RegisteredFuzzFolder();
  GameWorld& world = FuzzGround("corvantis_driver_fuzz");
  // The sample car from the built game folder.
  static qzCarType* type = [] {
    const std::filesystem::path back = std::filesystem::current_path();
    std::filesystem::current_path(CORVANTIS_GAME_DIR);
    auto* t = new qzCarType;
    t->Load(u"Scooter1.QZC", false);
    std::filesystem::current_path(back);
    return t;
  }();
  const size_t used = SplitFolder(*folder, "Players\\Fuzz\\", kFiles, 1, data, size);
  FuzzReader in(data + used, size - used, kCharacterFuzzValues);
  qzScene& scene = *world.session->Scene();
  qzCar* car = qzCar::Create(type, 0);
  if (!car) return 0;
  car->Spawn(qzVector3(0.0f, 20.0f, 0.0f), qzQuaternion::Identity, qzVector3(), 0);
  auto body = std::make_unique<qzPlayerBody>();
  body->Load(u"Fuzz.QZC");
  auto* figure = new qzAnimatedDriver(std::move(body), car);
  scene.AddEntity(figure);
  for (int i = 0; i < 200; ++i) {
    const uint8_t b = in.Byte();
    car->steering = (b & 3) == 1 ? 1.0f : (b & 3) == 2 ? -1.0f : 0.0f;
    car->throttle = (b & 4) ? 1.0f : 0.0f;
    if (i == 100) car->driveable = 0;
    world.Step(1.0f / 75.0f);
  }
  world.session->SendGameReset();
  scene.DeletePending();
  return 0;
}
