// Sixteen on-foot characters running and firing for one simulated second
// ("characters"), against the work they stand for done in a plain loop over
// the same steps of the same world ("plain_work", the baseline): sixteen
// skeletons of the same figure advanced through the same clip, sixteen boxes
// collided with the world, and the same bullet and shell creations. The
// counter "vs_plain_work" is the median ratio of alternating rounds (goal
// within 1.5x). On the recording device, counting calls only; no engine.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "bench/support/rounds.h"
#include "characters/character.h"
#include "effects/projectiles/bullet.h"
#include "effects/shells/shell.h"
#include "engine/physics/physics_world.h"
#include "render/models/animation.h"
#include "render/models/skeleton.h"
#include "render/models/skinned_mesh.h"
#include "tests/support/game_world.h"
#include "tools/world/sample_worlds.h"

namespace {

constexpr int kCharacters = 16;
constexpr int kSteps = 75;  // one second at 75 Hz
constexpr float kStep = 1.0f / 75.0f;

struct World : GameWorld {
  World() {
    qzWorldFile file = GroundWorld(2000.0f);
    const std::filesystem::path game(CORVANTIS_GAME_DIR);
    Open("corvantis_character_bench", file, {game / "Models" / "Shell.QZM", game / "Models" / "PlayerFlame.QZM"});
    std::filesystem::copy(game / "Player", "Player",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    KeepProjectilePools();
    (void)qzShell::Pool();
    for (int i = 0; i < kCharacters; ++i) {
      auto* c = new qzCharacter(u"Player\\Olvek");
      session->Scene()->AddEntity(c);
      characters.push_back(c);
      // The baseline's own figures and boxes, the same files.
      body.push_back(std::make_unique<qzSkinnedMesh>(u"Player\\Olvek\\Body.QZM"));
      skeletons.push_back(std::make_unique<qzSkeleton>(u"Player\\Olvek\\Body.QZSK", body.back().get()));
      run.push_back(std::make_unique<qzAnimation>(u"Player\\Olvek\\RunF_Fire.QZA", true));
      skeletons.back()->AddAnimation(run.back().get());
      skeletons.back()->PlayAnimation(run.back().get(), 0.0f, -1, 0.0f, 1.0f);
      boxes.push_back(std::make_unique<qzPhysicsBox>(characters.back()->GetHalfExtents()));
      boxes.back()->SetCategoryBits(0x404);
      boxes.back()->SetCollideBits(0x85);
      boxes.back()->AddToWorld(&Physics());
    }
    Reset();
  }

  // Everyone back in a row, standing.
  void Reset() {
    for (int i = 0; i < kCharacters; ++i) {
      const qzVector3 at(-600.0f + 80.0f * i, 0.0f, 500.0f);
      characters[static_cast<size_t>(i)]->firing = false;
      characters[static_cast<size_t>(i)]->Place(at, qzQuaternion::Identity, true);
      boxes[static_cast<size_t>(i)]->SetPosition(at + qzVector3(0.0f, 13.0f, 0.0f));
    }
    for (int s = 0; s < 40; ++s) Step(kStep);
  }

  void Characters() {
    for (qzCharacter* c : characters) {
      c->firing = true;
      c->SetMoveInput(1.0f, 0.0f, 0.0f, 0.0f);
    }
    for (int s = 0; s < kSteps; ++s) Step(kStep);
    Reset();
  }

  void PlainWork() {
    float fire = 0.0f;
    for (int s = 0; s < kSteps; ++s) {
      Step(kStep);
      fire += 2.0f * kStep;  // two muzzles
      for (int i = 0; i < kCharacters; ++i) {
        skeletons[static_cast<size_t>(i)]->Advance(kStep);
        (void)skeletons[static_cast<size_t>(i)]->TakeRootMotion();
        Physics().CollideGeom(boxes[static_cast<size_t>(i)].get());
      }
      for (; fire > 0.05f; fire -= 0.05f)
        for (int i = 0; i < kCharacters; ++i) {
          const qzVector3 muzzle = boxes[static_cast<size_t>(i)]->GetPosition();
          qzBullet::CreateWithTracer(boxes[static_cast<size_t>(i)].get(), muzzle, qzVector3(0, 0, -1), muzzle,
                                     qzVector3(0, 0, -1), true, 1.0f);
          qzShell::Create(muzzle, qzQuaternion(), qzVector3(0, 100, 0), qzVector3(1, 2, 3), nullptr);
        }
    }
    Reset();
  }

  std::vector<qzCharacter*> characters;
  std::vector<std::unique_ptr<qzSkinnedMesh>> body;
  std::vector<std::unique_ptr<qzAnimation>> run;
  std::vector<std::unique_ptr<qzSkeleton>> skeletons;
  std::vector<std::unique_ptr<qzPhysicsBox>> boxes;
};

World& TheWorld() {
  static World* world = new World;
  return *world;
}

void BM_Characters(benchmark::State& state) {
  World& world = TheWorld();
  world.Characters();
  world.PlainWork();
  state.counters["vs_plain_work"] =
      benchrounds::MedianRatio([&] { world.Characters(); }, [&] { world.PlainWork(); }, 5, 1);
  for (auto _ : state) world.Characters();
}
BENCHMARK(BM_Characters)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
