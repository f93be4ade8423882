// The ".QZT" texture decoder: the engine's own texture files, registered
// with the texture factory by CreateVideo.
#pragma once

#include <functional>

#include "engine/files/read_stream.h"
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

// The header of a ".QZT" file, checked.
struct qzQZTHeader {
  float lodBias = 0.0f;
  int32_t imageWidth = 0;
  int32_t imageHeight = 0;
  int32_t format = 0;  // qzTextureFormat
  int32_t levels = 0;
  int32_t width = 0;  // level 0
  int32_t height = 0;
};
// False, after a line naming the file, for a file that is not a texture of
// one frame with a known format and sizes a device can make.
bool ReadQZTHeader(qzReadStream& stream, const qzWideString& path, qzQZTHeader* out);
// Walks the levels: each must have the size the chain gives it and hold
// exactly its texels, all within the file; fill then reads its bytes from
// the stream (tightly packed rows of pitch bytes). False after a line naming
// the file, or when fill says so.
using qzQZTLevelFill = std::function<bool(int32_t level, int32_t width, int32_t height, uint32_t pitch, int32_t bytes)>;
bool ReadQZTLevels(qzReadStream& stream, const qzWideString& path, const qzQZTHeader& header,
                   const qzQZTLevelFill& fill);
