// The cars' drawing on the recording device (counting calls only): 32 sample
// cars on a ground, each sent the game camera's visibility test and then the
// render passes 1 to 31 ("cars_s"), against drawing the same models with the
// same matrices directly, passes 1 to 31 each ("direct_s"), in the same
// iterations. The counter "vs_direct" is the ratio; the goal is within 1.5.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <vector>

#include "engine/files/resource_factory.h"
#include "render/models/mesh.h"
#include "tests/support/game_world.h"
#include "tools/world/sample_worlds.h"
#include "vehicles/camera/entity_camera.h"
#include "vehicles/car/car.h"
#include "vehicles/car/car_type.h"
#include "world/environment/visibility.h"

namespace {

constexpr int kCars = 32;

struct Parking : GameWorld {
  Parking() {
    // The sample car and what it draws with, beside the world.
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / "corvantis_car_render_bench";
    fs::create_directories(dir);
    for (const char* folder : {"Vehicles", "Shaders", "Textures", "Models"})
      fs::copy(fs::path(CORVANTIS_GAME_DIR) / folder, dir / folder,
               fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    Open("corvantis_car_render_bench", GroundWorld(2000.0f));
    // Where the engine's set-up would have the factories look.
    qzShaderFactory().AddFolder(u"Shaders");
    qzTextureFactory().AddFolder(u"Textures");
    qzModelFactory().AddFolder(u"Models");
    type.Load(u"Scooter1.QZC", false);
    // The game camera, still, above and behind four rows of eight cars.
    camera = new qzEntityCamera;
    camera->SetViewport(0, 0, 64, 48);
    camera->mode = 16;
    camera->ownPosition = qzVector3(0.0f, 250.0f, 420.0f);
    camera->ownRotation = qzQuaternion::FromAxisAngle(qzVector3(1.0f, 0.0f, 0.0f), 0.55f);
    session->Scene()->AddEntity(camera);
    session->camera = camera;
    session->World().camera = camera;
    camera->Update();
    for (int i = 0; i < kCars; ++i) {
      qzCar* car = qzCar::Create(&type, i % 2);
      car->Spawn(qzVector3(static_cast<float>(i % 8) * 40.0f - 140.0f, 0.0f, static_cast<float>(i / 8) * -60.0f),
                 qzQuaternion(), qzVector3(), 0);
      cars.push_back(car);
    }
    for (int s = 0; s < 75; ++s) Step(1.0f / 75.0f);  // settled on their wheels
    session->World().SetViewAndProjection(camera->View(), camera->Projection());
  }

  // What the session does for each car in a frame.
  int Cars() {
    int drawn = 0;
    for (qzCar* car : cars) {
      qzVisTest test;
      test.camera = camera;
      car->HandleMessage(qzVisTestMessage.id, &test, sizeof test, 0);
      if (!test.visible) continue;
      ++drawn;
      for (int32_t pass = 1; pass <= 31; ++pass) {
        qzRender render(camera, pass);
        car->HandleMessage(qzRenderMessage.id, &render, sizeof render, 0);
      }
    }
    return drawn;
  }

  // The models the cars drew, each with its car's matrix, all passes.
  void Direct(const std::vector<std::pair<qzMesh*, qzMatrix>>& models) {
    for (const auto& [model, matrix] : models)
      for (int32_t pass = 1; pass <= 31; ++pass) model->Render(matrix, pass, 0);
  }

  qzCarType type;
  qzEntityCamera* camera = nullptr;
  std::vector<qzCar*> cars;
};

Parking& TheParking() {
  static Parking* parking = new Parking;  // never ended, as GameWorld's session
  return *parking;
}

void BM_CarsVisibilityAndPasses(benchmark::State& state) {
  Parking& parking = TheParking();
  int drawn = parking.Cars();  // the first frame tags the models' nodes
  std::vector<std::pair<qzMesh*, qzMatrix>> models;
  for (qzCar* car : parking.cars)
    if (car->CurrentModel()) models.emplace_back(car->CurrentModel(), car->GetDriverMatrix(true, true, false));
  double cars = 0.0, direct = 0.0;
  for (auto _ : state) {
    parking.video->BeginScene();
    const auto a = std::chrono::steady_clock::now();
    drawn = parking.Cars();
    const auto b = std::chrono::steady_clock::now();
    parking.Direct(models);
    const auto c = std::chrono::steady_clock::now();
    parking.video->EndScene();
    cars += std::chrono::duration<double>(b - a).count();
    direct += std::chrono::duration<double>(c - b).count();
  }
  state.counters["cars_drawn"] = drawn;
  state.counters["models"] = static_cast<double>(models.size());
  state.counters["cars_s"] = cars;
  state.counters["direct_s"] = direct;
  state.counters["vs_direct"] = direct > 0.0 ? cars / direct : 0.0;
}
BENCHMARK(BM_CarsVisibilityAndPasses)->Iterations(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
