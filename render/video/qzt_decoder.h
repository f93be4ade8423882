// The ".QZT" texture decoder: the engine's own texture files, registered
// with the texture factory by CreateVideo.
#pragma once

#include "render/video/texture.h"

class qzQZTDecoder : public qzTextureDecoder {
 public:
  qzQZTDecoder() { extensions.push_back(u".QZT"); }
  qzTexture* Load(const qzWideString& path, qzVideo* video) override;
};

// The decoder CreateVideo registers (one for the program).
qzQZTDecoder& QZTDecoder();
// Lists the ".QZT" decoder with the texture factory, once however often it is called.
void RegisterTextureDecoders();

// The .QZT file's format codes and the engine formats they stand for;
// qzTextureFormatUnknown for a code the format does not define.
int32_t TextureFormatFromQZTCode(uint8_t code);
