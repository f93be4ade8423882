#include "world/environment/ambient_sound.h"

#include "engine/core/format.h"
#include "engine/files/file_system.h"
#include "engine/maths/random.h"
#include "engine/sound/sound_instance.h"
#include "framework/core/engine.h"
#include "frontend/game_sound_group.h"
#include "render/models/camera.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"

qzAmbientSound::qzAmbientSound() {
  QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id, (qzForward<qzAmbientSound, &qzAmbientSound::Update>));
}

qzAmbientSound::~qzAmbientSound() {
  if (qzSoundSystem* sound = qzEngineSound()) {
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
  qzSoundSystem* sound = qzEngineSound();
  if (samples.size() != 1 || !sound) return;
  loop = sound->CreateSound(samples[0], true, false, false);
  loop->Set3DRange(nearDistance, farDistance);
  loop->Set3DPosition(position);
  GameSoundGroup.AddChild(loop);
  loop->Play(true);
}

void qzAmbientSound::OnFinished() { pause = RandomRange(5.0f, 10.0f); }

int32_t qzAmbientSound::Update(void* data) {
  if (samples.empty() || loop) return 1;
  pause -= static_cast<qzUpdate*>(data)->time;
  const qzCamera* camera = g_gameSession ? g_gameSession->World().camera : nullptr;
  if (pause >= 0.0f || !camera) return 1;
  const qzVector3 d = camera->Position() - position;
  if (Dot(d, d) >= farDistance * farDistance) return 1;
  qzSoundSystem* sound = qzEngineSound();
  const float volume = GameSoundGroup.GetVolume();
  // A muted group plays nothing and so would never report an end: the
  // emitter would stay silent for good. It waits until the group is heard.
  if (!sound || !(volume > 0.0f)) return 1;
  // No other start while this one plays: its end sets the next pause.
  pause = 10000000.0f;
  const qzWideString& sample = samples[static_cast<size_t>(RandomInt()) % samples.size()];
  sound->PlaySoundAt(sample, position, nearDistance, farDistance, volume, &handle);
  return 1;
}
