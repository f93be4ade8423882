// The hit-sound sets: eight pre-made positional instances per set, so a
// knock never loads or creates a sound.
#include "engine/core/format.h"
#include "engine/files/file_system.h"
#include "engine/log/log_hub.h"
#include "engine/maths/random.h"
#include "engine/sound/sound_instance.h"
#include "engine/sound/sound_system.h"
#include "framework/core/engine.h"
#include "frontend/game_sound_group.h"
#include "world/city/world_geometry.h"

// Never destroyed at exit: the sets hold sound instances that only the
// running sound system may release. The world scene's release frees them.
std::vector<std::unique_ptr<qzHitSoundSet>>& qzHitSoundSets = *new std::vector<std::unique_ptr<qzHitSoundSet>>;
// Sets of an earlier load: objects of that load may still end in them.
std::vector<std::unique_ptr<qzHitSoundSet>>& qzRetiredHitSoundSets = *new std::vector<std::unique_ptr<qzHitSoundSet>>;

namespace {

constexpr int32_t kInstancesPerSet = 8;

}  // namespace

qzHitSoundSet::qzHitSoundSet(const qzWideString& setName) {
  canFollow = 0;
  qzWideString pattern;
  qzFormat(pattern, "Audio\\%s*.WAV", setName);
  const qzStringArray files = qzFileSystem::FindFiles(pattern);
  if (files.count == 0) {
    ConsolePrintf(g_logHub, "%s not found", setName);
    return;
  }
  qzSoundSystem* sound = qzEngineSound();
  if (!sound) return;
  instances.resize(kInstancesPerSet);
  for (qzSoundInstance*& instance : instances) {
    const qzWideString& file = files[qzRand() % files.count];
    instance = sound->CreateSound(file, true, false, false);
    instance->Set3DRange(25.0f, 250.0f);
    instance->SetPriority(1.0f);
    GameSoundGroup.AddChild(instance);
  }
}

qzHitSoundSet::~qzHitSoundSet() {
  if (qzSoundSystem* sound = qzEngineSound())
    for (qzSoundInstance* instance : instances) sound->ReleaseInstance(instance);
}

void qzHitSoundSet::Play(const qzVector3& position) {
  const int32_t frame = g_engine ? g_engine->FrameCounter() : 0;
  if (frame == lastFrame) return;
  lastFrame = frame;
  if (instances.empty()) return;
  qzSoundInstance* instance = instances[static_cast<size_t>(nextIndex)];
  instance->StopAndRewind();
  instance->Set3DPosition(position);
  instance->Play(false);
  nextIndex = (nextIndex + 1) % static_cast<int32_t>(instances.size());
}

void CreateHitSoundSets() {
  static const char16_t* const kNames[] = {u"Hit_Wood",  u"Hit_Phone",   u"Hit_Light", u"Hit_Park",
                                           u"Hit_Metal", u"Hit_Traffic", u"Hit_Leafs", u"Hit_Cone"};
  for (std::unique_ptr<qzHitSoundSet>& set : qzHitSoundSets) qzRetiredHitSoundSets.push_back(std::move(set));
  qzHitSoundSets.clear();
  qzHitSoundSets.resize(8);
  for (size_t slot = 0; slot < 8; ++slot) qzHitSoundSets[slot] = std::make_unique<qzHitSoundSet>(kNames[slot]);
}
