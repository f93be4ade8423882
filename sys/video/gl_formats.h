// How each Direct3D format lives in OpenGL, and what the OpenGL 3.3 core
// device can make of it. The adapter's format checks read this table.
#pragma once

#include <cstdint>

struct sysGLFormat {
  uint32_t d3dFormat;
  uint32_t internalFormat;  // GL internal format
  uint32_t format;          // GL pixel transfer format
  uint32_t type;            // GL pixel transfer type
  bool texture;             // sampled 2-D and cube textures
  bool volume;              // 3-D textures
  bool renderTarget;
  bool depthStencil;
  bool needsS3TC;  // only with EXT_texture_compression_s3tc
};

// Null for a format the device cannot hold at all.
const sysGLFormat* sysFindGLFormat(uint32_t d3dFormat);

// Whether a resource of this usage and type can be made in the format.
bool sysGLFormatSupported(uint32_t usage, uint32_t resourceType, uint32_t d3dFormat, bool hasS3TC);
