// Loading textures by name: the texture factory finds the file, a decoder
// reads it, and the video's cache by name hands clones of one device texture
// to every later request. The checkerboard stands in for what cannot be had.
#include <algorithm>

#include "engine/log/log_hub.h"
#include "render/video/qzt_decoder.h"
#include "render/video/video.h"

namespace {

constexpr int32_t kCheckerSide = 64;

// White where x + y is odd, black where it is even.
qzTexture* MakeCheckerboard(qzVideo* video) {
  qzTextureDesc desc;
  desc.format = qzTextureFormatR8G8B8;
  desc.width = desc.height = desc.textureWidth = desc.textureHeight = kCheckerSide;
  desc.levels = 1;
  qzTexture* texture = video->CreateTexture(&desc);
  if (!texture) return nullptr;
  std::vector<uint8_t> texels(kCheckerSide * kCheckerSide * 3);
  for (int32_t y = 0; y < kCheckerSide; ++y) {
    for (int32_t x = 0; x < kCheckerSide; ++x) {
      const uint8_t value = (x + y) % 2 ? 255 : 0;
      std::fill_n(&texels[static_cast<size_t>(y * kCheckerSide + x) * 3], 3, value);
    }
  }
  texture->LoadLevelFromMemory(qzIntRect{0, 0, kCheckerSide, kCheckerSide}, 0, {texels.data(), kCheckerSide * 3},
                               qzTextureFormatR8G8B8);
  return texture;
}

}  // namespace

qzTexture* qzVideo::LoadTexture(const qzWideString& name) {
  const qzWideString path = qzTextureFactory().FindFile(name, true);
  // A missing file is cached under the name asked for, so every later request
  // shares one checkerboard.
  const qzWideString& key = path.empty() ? name : path;
  for (TextureCacheEntry& entry : textureCache_) {
    if (entry.name == key && !entry.textures.empty()) {
      qzTexture* clone = entry.textures.front()->Clone();
      if (clone != entry.textures.front()) entry.textures.push_back(clone);
      return clone;
    }
  }
  qzTexture* texture = nullptr;
  if (!path.empty()) {
    auto* decoder = dynamic_cast<qzTextureDecoder*>(qzTextureFactory().FindDecoder(path));
    if (decoder) texture = decoder->Load(path, this);
  }
  if (!texture) texture = MakeCheckerboard(this);
  if (!texture) return nullptr;
  textureCache_.push_back({key, {texture}});
  return texture;
}

void qzVideo::ForgetCachedTexture(qzTexture* texture) {
  for (TextureCacheEntry& entry : textureCache_) {
    entry.textures.erase(std::remove(entry.textures.begin(), entry.textures.end(), texture), entry.textures.end());
  }
  textureCache_.erase(std::remove_if(textureCache_.begin(), textureCache_.end(),
                                     [](const TextureCacheEntry& e) { return e.textures.empty(); }),
                      textureCache_.end());
  for (qzTexture*& target : renderTargets_) {
    if (target == texture) target = nullptr;
  }
}
