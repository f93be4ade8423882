// The driver figure's two costs, each against the work it stands for, in
// alternating rounds (bench/support/rounds.h):
// - "load_body": loading the body file "Players\Olvek.QZC" and its move
//   tables against a bare read of the same bytes plus a plain Expat parse of
//   the same XML ("vs_bare", goal within 1.5x). qzPlayerBody::Load also reads
//   the folder's skeleton and the animations the moves name, through the
//   skeleton's and the animation's own loaders; the baseline makes the same
//   skeleton and animations with the same loaders, so the ratio weighs the
//   body file and the move tables alone. "load_ms" is the whole load, and
//   "vs_bare_bytes" weighs it against a bare read of every file it reads
//   plus the Expat parse (the skeleton and clips only read, not decoded), to
//   show what the loaders cost;
// - "seated_update": sixteen seated figures' qzUpdate for one simulated
//   second against the same skeleton blends and body moves done in a plain
//   loop ("vs_plain_loop", goal within 1.3x). The cars stand on their
//   wheels (a car in the air would lift its figure off the seat, onto the
//   jump clip) with the throttle held, so the figures lean wholly to the
//   fast steering clip and each blends that one clip: the plain loop blends
//   the same one (the setup checks that the figures have got there).
// On the recording device, counting calls only; no engine.
#include <benchmark/benchmark.h>
#include <expat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "bench/support/rounds.h"
#include "characters/driver_figure.h"
#include "characters/player_body.h"
#include "engine/physics/physics_body.h"
#include "engine/physics/physics_world.h"
#include "render/models/animation.h"
#include "render/models/skeleton.h"
#include "tests/support/game_world.h"
#include "tools/world/sample_worlds.h"
#include "vehicles/car/car.h"
#include "vehicles/car/car_type.h"
#include "world/session/frame_messages.h"

namespace {

constexpr int kFigures = 16;
constexpr int kSteps = 75;
constexpr float kStep = 1.0f / 75.0f;

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

struct World : GameWorld {
  World() {
    Open("corvantis_driver_bench", GroundWorld(4000.0f));
    const std::filesystem::path game(CORVANTIS_GAME_DIR);
    for (const char* folder : {"Players", "Moves", "Vehicles"})
      std::filesystem::copy(
          game / folder, folder,
          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    type.Load(u"Scooter1.QZC", false);
    for (int i = 0; i < kFigures; ++i) {
      qzCar* car = qzCar::Create(&type, 1);
      car->Spawn(qzVector3(-800.0f + 100.0f * i, 0.0f, 0.0f), qzQuaternion::Identity, qzVector3(), 0);
      car->throttle = 1.0f;
      car->steering = 0.5f;
      auto body = std::make_unique<qzPlayerBody>();
      body->Load(u"Olvek.QZC");
      auto* figure = new qzAnimatedDriver(std::move(body), car);
      session->Scene()->AddEntity(figure);
      figures.push_back(figure);
      // The plain loop's own skeleton, clips and bodies, the same files.
      skeletons.push_back(std::make_unique<qzSkeleton>(u"Players\\Olvek\\Body.QZSK", nullptr));
      clips.push_back(std::make_unique<qzAnimation>(u"Players\\Olvek\\Steer.QZA", true));
      skeletons.back()->AddAnimation(clips.back().get());
      std::vector<std::unique_ptr<qzPhysicsBody>> own;
      for (size_t b = 0; b < figure->Bones().size(); ++b) own.push_back(std::make_unique<qzPhysicsBody>(&Physics()));
      bodies.push_back(std::move(own));
    }
    // The cars drop onto their wheels: the figures sit in them.
    for (int s = 0; !AllOnTheirWheels(); ++s) {
      if (s == 750) std::abort();
      Step(kStep);
    }
    // The figures lean to the fast clip with the throttle held: a second of
    // updates takes them there, and the plain loop blends what they blend.
    SeatedUpdates();
    for (const qzAnimatedDriver* figure : figures)
      if (figure->steerBlend != 1.0f || figure->jumpBlend > 0.001f) std::abort();
    for (const char* file :
         {"Players/Olvek.QZC", "Players/Olvek/Body.QZSK", "Moves/HiPunch.xml", "Moves/LoPunch.xml", "Moves/HiKick.xml",
          "Players/Olvek/HiPunch.QZA", "Players/Olvek/LoPunch.QZA", "Players/Olvek/HiKick.QZA"})
      files.push_back(file);
  }

  qzPhysicsWorld& Physics() { return session->World().Physics(); }

  bool AllOnTheirWheels() const {
    for (const qzAnimatedDriver* figure : figures)
      if (!figure->Car()->HasWheelContact()) return false;
    return true;
  }

  void LoadBody() {
    qzPlayerBody body;
    body.Load(u"Olvek.QZC");
    benchmark::DoNotOptimize(body.moves.size());
  }

  static void XMLCALL Start(void* user, const XML_Char*, const XML_Char** attributes) {
    for (const XML_Char** a = attributes; *a; a += 2) ++*static_cast<int*>(user);
  }

  // A bare read of the file, and an Expat parse of it when it is XML.
  static void ReadAndParse(const std::string& file, int& attributes) {
    const std::string bytes = Bytes(file);
    if (file.size() > 4 && file.compare(file.size() - 4, 4, ".xml") == 0) {
      XML_Parser parser = XML_ParserCreate(nullptr);
      XML_SetUserData(parser, &attributes);
      XML_SetStartElementHandler(parser, Start);
      XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), 1);
      XML_ParserFree(parser);
    }
    benchmark::DoNotOptimize(bytes.data());
  }

  // The body file and the move tables read bare and parsed, and the skeleton
  // and animations the load makes, made by their own loaders.
  void BareLoad() {
    int attributes = 0;
    for (const char* file : {"Players/Olvek.QZC", "Moves/HiPunch.xml", "Moves/LoPunch.xml", "Moves/HiKick.xml"})
      ReadAndParse(file, attributes);
    qzSkeleton skeleton(u"Players\\Olvek\\Body.QZSK", nullptr);
    for (const char16_t* clip :
         {u"Players\\Olvek\\HiPunch.QZA", u"Players\\Olvek\\LoPunch.QZA", u"Players\\Olvek\\HiKick.QZA"}) {
      qzAnimation animation(clip, true);
      benchmark::DoNotOptimize(animation.KeyCount());
    }
    benchmark::DoNotOptimize(skeleton.BoneCount());
    benchmark::DoNotOptimize(attributes);
  }

  // Every file the load reads, read bare, the XML parsed.
  void BareBytes() {
    int attributes = 0;
    for (const std::string& file : files) ReadAndParse(file, attributes);
    benchmark::DoNotOptimize(attributes);
  }

  void SeatedUpdates() {
    float dt = kStep;
    for (int s = 0; s < kSteps; ++s)
      for (qzAnimatedDriver* figure : figures) figure->HandleMessage(qzUpdateMessage.id, &dt, sizeof dt, 0);
  }

  void PlainLoop() {
    for (int s = 0; s < kSteps; ++s) {
      for (int i = 0; i < kFigures; ++i) {
        qzAnimatedDriver& figure = *figures[static_cast<size_t>(i)];
        qzSkeleton& skeleton = *skeletons[static_cast<size_t>(i)];
        qzAnimation* fast = clips[static_cast<size_t>(i)].get();
        skeleton.SetBlend({{fast, fast->GetDuration(true) * 0.75f, 1.0f}});
        skeleton.Advance(kStep);
        const qzMatrix seat = figure.SeatFrame();
        const auto& records = figure.Bones();
        auto& own = bodies[static_cast<size_t>(i)];
        for (size_t b = 0; b < records.size(); ++b) {
          const qzMatrix toWorld = skeleton.BoneMatrix(records[b].bone->index) * seat;
          const qzVector3 position = records[b].restCentre.Transform(toWorld);
          qzQuaternion rotation;
          rotation.FromMatrix(records[b].restBasis * toWorld);
          const qzVector3 old = own[b]->GetPosition();
          own[b]->SetPosition(position);
          own[b]->SetQuaternion(rotation);
          own[b]->SetLinearVel((position - old) / kStep);
          own[b]->SetAngularVel(qzVector3());
          own[b]->Disable();
        }
      }
    }
  }

  qzCarType type;
  std::vector<qzAnimatedDriver*> figures;
  std::vector<std::unique_ptr<qzSkeleton>> skeletons;
  std::vector<std::unique_ptr<qzAnimation>> clips;
  std::vector<std::vector<std::unique_ptr<qzPhysicsBody>>> bodies;
  std::vector<std::string> files;
};

World& TheWorld() {
  static World* world = new World;
  return *world;
}

void BM_LoadBody(benchmark::State& state) {
  World& world = TheWorld();
  world.LoadBody();
  world.BareLoad();
  state.counters["vs_bare"] = benchrounds::MedianRatio([&] { world.LoadBody(); }, [&] { world.BareLoad(); }, 9, 20);
  state.counters["vs_bare_bytes"] =
      benchrounds::MedianRatio([&] { world.LoadBody(); }, [&] { world.BareBytes(); }, 9, 20);
  state.counters["load_ms"] = benchrounds::SecondsOf([&] { world.LoadBody(); }, 20) * 1000.0;
  for (auto _ : state) world.LoadBody();
}
BENCHMARK(BM_LoadBody)->Name("load_body")->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_SeatedUpdate(benchmark::State& state) {
  World& world = TheWorld();
  world.SeatedUpdates();
  world.PlainLoop();
  state.counters["vs_plain_loop"] =
      benchrounds::MedianRatio([&] { world.SeatedUpdates(); }, [&] { world.PlainLoop(); }, 7, 1);
  for (auto _ : state) world.SeatedUpdates();
}
BENCHMARK(BM_SeatedUpdate)->Name("seated_update")->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
