// The explosion types: five sound sets, each with its own animations of
// every "Textures\FX\Explosion*" folder.
#include "effects/explosions/explosion_shared.h"
#include "engine/core/format.h"
#include "engine/files/file_system.h"
#include "engine/log/log_hub.h"
#include "render/models/mesh.h"
#include "render/video/video.h"

namespace {

// The key is what FindType matches; the pattern selects the sound files of that type.
struct TypeEntry {
  int32_t key;
  const char16_t* soundPattern;
};

constexpr TypeEntry kTypes[5] = {
    {0, u"Audio\\Explosion*.WAV"},         {1, u"Audio\\Rocket_Explosion*.WAV"},    {2, u"Audio\\Mine_Explosion*.WAV"},
    {3, u"Audio\\Missile_Explosion*.WAV"}, {4, u"Audio\\Airstrike_Explosion*.WAV"},
};

constexpr const char16_t* kFolderPattern = u"Textures\\FX\\Explosion*.";

// Returns null when there is no video, no matching file or no texture that loads. A single frame
// that fails to load is left out, so the animation gets shorter instead of holding a null frame.
std::unique_ptr<qzExplosionAnimation> LoadAnimation(const qzWideString& folder) {
  qzVideo* video = qzModelVideo();
  if (!video) return nullptr;
  qzWideString pattern;
  qzFormat(pattern, "%s\\*.QZT", folder);
  std::vector<qzWideString> names;
  qzFileSystem::List(names, pattern, true, true);
  if (names.empty()) return nullptr;
  auto frames = std::make_shared<qzAnimationFrames>();
  for (const qzWideString& name : names)
    if (qzTexture* texture = video->LoadTexture(name)) frames->textures.push_back(texture);
  if (frames->textures.empty()) return nullptr;
  auto animation = std::make_unique<qzExplosionAnimation>(frames);
  // Both offsets are fractions of the flash size, because SetFlashSize multiplies them by it.
  animation->offsetX = 0.078125f;
  animation->offsetY = -0.1796875f;
  return animation;
}

}  // namespace

// Fills the shared table once. The table has its five entries after the first run even if no
// animation could be loaded, and later calls then return at once, so the video must exist before
// the first call.
void qzExplosion::LoadTypes() {
  std::vector<std::unique_ptr<qzExplosionType>>& types = ExplosionShared().types;
  if (!types.empty()) return;
  std::vector<qzWideString> folders;
  qzFileSystem::List(folders, kFolderPattern, true, false);
  for (const TypeEntry& entry : kTypes) {
    auto type = std::make_unique<qzExplosionType>();
    type->key = entry.key;
    // The folders are listed once, but each type loads its own animations from them: three usable
    // folders give fifteen animations over the five types.
    for (const qzWideString& folder : folders)
      if (std::unique_ptr<qzExplosionAnimation> animation = LoadAnimation(folder))
        type->animations.push_back(std::move(animation));
    const qzStringArray sounds = qzFileSystem::FindFiles(entry.soundPattern);
    for (int32_t i = 0; i < sounds.count; ++i) type->soundNames.push_back(sounds[i]);
    // When no file matches, the pattern itself stands in as the only name, so soundNames has at
    // least one entry for whoever picks from it.
    if (type->soundNames.empty()) type->soundNames.push_back(entry.soundPattern);
    types.push_back(std::move(type));
  }
  if (folders.empty())
    LogWarning(g_logHub, "qzExplosion: no folder matches \"%s\"; explosions show no flash", kFolderPattern);
}

// An unknown key falls back to the first type, key 0. The result is null only while the table is
// empty, before LoadTypes has run. The table keeps ownership of what is returned.
qzExplosionType* qzExplosion::FindType(int32_t key) {
  std::vector<std::unique_ptr<qzExplosionType>>& types = ExplosionShared().types;
  for (const std::unique_ptr<qzExplosionType>& type : types)
    if (type->key == key) return type.get();
  return types.empty() ? nullptr : types.front().get();
}

const std::vector<std::unique_ptr<qzExplosionType>>& qzExplosion::Types() { return ExplosionShared().types; }
