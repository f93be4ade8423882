// A character's folder made of the input (skeleton, body, clips, attack,
// camera file), then a script of move inputs, turning, fire, grenades,
// kicks and damage over 200 fixed steps on ground with a wall. Nothing may
// crash or make the physics library abort on a size or a rotation.
#include "characters/character.h"
#include "fuzz/character_fuzz.h"
#include "fuzz/character_fuzz_files.h"
#include "render/models/animation.h"
#include "render/models/skeleton.h"
#include "world/session/frame_messages.h"

namespace {

void Step(qzCharacter& c, FuzzReader& in, qzScene& scene) {
  switch (in.Byte() % 8) {
    case 0: c.SetMoveInput(in.Value(), in.Value(), 0.0f, in.Value()); break;
    case 1: c.firing = !c.firing; break;
    case 2:
      c.launchPending = true;
      c.launchCountdown = in.Value();
      break;
    case 3:
      if (!c.attacks.empty()) {
        c.attacking = true;
        c.attackTime = in.Value();
        c.kickVictims.clear();
        c.Skeleton()->PlayAnimation(c.attacks[0].get(), 0.0f, 1, 0.1f, 1.0f);
      }
      break;
    case 4:
      c.yawRate = in.Value();
      c.pitchRate = in.Value();
      break;
    case 5: {
      qzExtDamageMessage d;
      d.damage.amount = in.Value();
      d.damage.kind = in.Byte() % 6;
      d.damage.hitZone = in.Byte() % 4;
      d.impactPosition = in.Vector();
      c.HandleMessage(qzExtDamageMessageMessage.id, &d, static_cast<int32_t>(sizeof d), 0);
      break;
    }
    case 6: {
      qzDamageMessage d;
      d.amount = in.Value();
      d.kind = in.Byte() % 6;
      d.hitZone = in.Byte() % 4;
      c.HandleMessage(qzDamageMessageMessage.id, &d, static_cast<int32_t>(sizeof d), 0);
      break;
    }
    default: {
      qzRender render(nullptr, 20 + in.Byte() % 12);
      c.HandleMessage(qzRenderMessage.id, &render, static_cast<int32_t>(sizeof render), 0);
      break;
    }
  }
  (void)scene;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  FuzzFolder* folder = &RegisteredFuzzFolder();
  GameWorld& world = FuzzGround("corvantis_character_fuzz");
  const size_t used = SplitFolder(*folder, "Player\\Fuzz\\", kCharacterFuzzFiles, kCharacterFuzzFileCount, data, size);
  FuzzReader in(data + used, size - used, kCharacterFuzzValues);
  qzScene& scene = *world.session->Scene();
  auto* c = new qzCharacter(u"Player\\Fuzz");
  scene.AddEntity(c);
  c->Place(qzVector3(0.37f, 0.5f, 0.53f), qzQuaternion::Identity, true);
  for (int i = 0; i < 200; ++i) {
    if (!in.Empty()) Step(*c, in, scene);
    world.Step(1.0f / 75.0f);
  }
  world.session->SendGameReset();
  scene.DeletePending();
  return 0;
}
