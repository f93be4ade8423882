#include "world/environment/ambient_sound.h"

#include "engine/core/format.h"
#include "engine/files/file_system.h"
#include "engine/maths/random.h"
#include "engine/sound/sound_instance.h"
#include "framework/core/engine.h"
#include "frontend/game_sound_group.h"

namespace {

qzSoundSystem* Sound() { return g_engine ? g_engine->Sound() : nullptr; }

}  // namespace

qzAmbientSound::qzAmbientSound() = default;

qzAmbientSound::~qzAmbientSound() {
  if (qzSoundSystem* sound = Sound()) {
    sound->ForgetHandle(&handle);
    sound->ReleaseInstance(loop);
  }
}

void qzAmbientSound::Setup(const qzWideString& name) {
  qzWideString pattern;
  qzFormat(pattern, "Audio\\Ambient\\%s*.WAV", name);
  samples.clear();
  qzFileSystem::List(samples, pattern, true, true);
  pause = 0.0f;
  qzSoundSystem* sound = Sound();
  if (samples.size() != 1 || !sound) return;
  loop = sound->CreateSound(samples[0], true, false, false);
  loop->Set3DRange(nearDistance, farDistance);
  loop->Set3DPosition(position);
  GameSoundGroup.AddChild(loop);
  loop->Play(true);
}

void qzAmbientSound::OnFinished() { pause = RandomRange(5.0f, 10.0f); }
