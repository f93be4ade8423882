// The by-name operations of qzSoundSystem: finding a sound through the sound
// factory, decoding it with the loader its extension picks, and falling back
// to silence for a sound that cannot be loaded.
#include "engine/files/resource_factory.h"
#include "engine/sound/ogg_source.h"
#include "engine/sound/sound_system.h"
#include "engine/sound/wav_source.h"

void RegisterSoundDecoders() {
  static qzWavLoader wav;
  static qzOggLoader ogg;
  qzSoundFactory().AddDecoder(&wav);
  qzSoundFactory().AddDecoder(&ogg);
}

bool qzSoundSystem::LoadRequest(const qzWideString& name, qzSoundRequest& request) {
  const qzWideString path = qzSoundFactory().FindFile(name, true);
  request.name = path;
  if (path.empty()) return false;
  auto* loader = dynamic_cast<qzSoundLoader*>(qzSoundFactory().FindDecoder(path));
  if (!loader) return false;
  qzSoundSource* source = loader->CreateSource(request);
  // A file that failed its checks (already logged) is not played at all.
  if (!source->IsValid()) {
    delete source;
    return false;
  }
  if (!request.keepSource) delete request.source;
  request.source = source;
  return true;
}

qzSoundInstance* qzSoundSystem::CreateSound(const qzWideString& name, bool positional, bool streamed, bool reserved) {
  qzSoundRequest request;
  request.positional = positional;
  request.keepSource = streamed;
  request.reserved = reserved;
  if (!LoadRequest(name, request)) UseDefaultRequest(request);
  return CreateInstance(request);
}

void qzSoundSystem::PlaySound(const qzWideString& name, float volume, qzSoundHandle* handle) {
  if (!(volume > 0.0f)) return;
  qzSoundRequest request;
  if (!LoadRequest(name, request)) return;
  request.keepSource = true;
  PlayAsync(request, volume, handle);
}

void qzSoundSystem::PlaySoundAt(const qzWideString& name, const qzVector3& position, float minDistance,
                                float maxDistance, float volume, qzSoundHandle* handle) {
  if (!(volume > 0.0f)) return;
  qzSoundRequest request;
  request.positional = true;
  if (!LoadRequest(name, request)) return;
  request.keepSource = true;
  PlayAsyncAt(request, position, minDistance, maxDistance, volume, handle);
}
