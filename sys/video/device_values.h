// The numbers of the Direct3D 9 shaped device: formats, usages, pools, render
// states, result codes and flags. They are the values the renderer and the
// game's files rely on, so they stay exactly what Direct3D 9 defines.
#pragma once

#include <cstdint>

// Results: 0 or more is success (D3D_OK), negative values are failures.
using sysResult = int32_t;
constexpr sysResult sysOk = 0;
constexpr sysResult sysErrFail = static_cast<int32_t>(0x80004005u);
constexpr sysResult sysErrOutOfMemory = static_cast<int32_t>(0x8007000Eu);
constexpr sysResult sysErrWrongTextureFormat = static_cast<int32_t>(0x88760818u);
constexpr sysResult sysErrNotFound = static_cast<int32_t>(0x88760866u);
constexpr sysResult sysErrMoreData = static_cast<int32_t>(0x88760867u);
constexpr sysResult sysErrDeviceLost = static_cast<int32_t>(0x88760868u);
constexpr sysResult sysErrDeviceNotReset = static_cast<int32_t>(0x88760869u);
constexpr sysResult sysErrNotAvailable = static_cast<int32_t>(0x8876086Au);
constexpr sysResult sysErrInvalidCall = static_cast<int32_t>(0x8876086Cu);
inline bool sysSucceeded(sysResult r) { return r >= 0; }

constexpr uint32_t sysFourCC(char a, char b, char c, char d) {
  return static_cast<uint32_t>(static_cast<uint8_t>(a)) | static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}

// Surface and texture formats (D3DFORMAT).
enum sysFormat : uint32_t {
  sysFmtUnknown = 0,
  sysFmtR8G8B8 = 20,
  sysFmtA8R8G8B8 = 21,
  sysFmtX8R8G8B8 = 22,
  sysFmtR5G6B5 = 23,
  sysFmtX1R5G5B5 = 24,
  sysFmtA1R5G5B5 = 25,
  sysFmtA4R4G4B4 = 26,
  sysFmtA8 = 28,
  sysFmtA8B8G8R8 = 32,
  sysFmtP8 = 41,
  sysFmtL8 = 50,
  sysFmtD32 = 71,
  sysFmtD24S8 = 75,
  sysFmtD24X8 = 77,
  sysFmtD16 = 80,
  sysFmtL16 = 81,
  sysFmtIndex16 = 101,
  sysFmtIndex32 = 102,
  sysFmtR16F = 111,
  sysFmtA16B16G16R16F = 113,
  sysFmtR32F = 114,
  sysFmtA32B32G32R32F = 116,
  sysFmtDXT1 = sysFourCC('D', 'X', 'T', '1'),
  sysFmtDXT3 = sysFourCC('D', 'X', 'T', '3'),
  sysFmtDXT5 = sysFourCC('D', 'X', 'T', '5'),
};

// Bits per pixel of the uncompressed formats a surface can hold in memory; 0
// for the others.
int sysFormatBitsPerPixel(uint32_t format);
// DXT formats store 4 x 4 texel blocks of 8 (DXT1) or 16 bytes.
bool sysFormatIsBlockCompressed(uint32_t format);
int sysFormatBlockBytes(uint32_t format);
// Bytes of one row of texels (of 4 x 4 blocks for DXT) and the number of such
// rows in an image of the format; 0 for a format no image can hold.
uint32_t sysFormatRowPitch(uint32_t format, uint32_t width);
uint32_t sysFormatRowCount(uint32_t format, uint32_t height);
// Side of mip level `level` of a side of `size` texels (never below 1).
inline uint32_t sysMipSide(uint32_t size, uint32_t level) {
  const uint32_t side = level < 32 ? size >> level : 0;
  return side == 0 ? 1 : side;
}
// Levels of a full mip chain down to 1 x 1 x 1.
uint32_t sysFullMipCount(uint32_t width, uint32_t height, uint32_t depth);

// Resource usage bits (D3DUSAGE).
enum : uint32_t {
  sysUsageRenderTarget = 0x1,
  sysUsageDepthStencil = 0x2,
  sysUsageWriteOnly = 0x8,
  sysUsageSoftwareProcessing = 0x10,
  sysUsageDynamic = 0x200,
  sysUsageAutoGenMipMap = 0x400,
};

// Resource types (D3DRESOURCETYPE).
enum sysResourceType : uint32_t {
  sysRtypeSurface = 1,
  sysRtypeVolume = 2,
  sysRtypeTexture = 3,
  sysRtypeVolumeTexture = 4,
  sysRtypeCubeTexture = 5,
  sysRtypeVertexBuffer = 6,
  sysRtypeIndexBuffer = 7,
};

// Memory pools (D3DPOOL).
enum sysPool : uint32_t {
  sysPoolDefault = 0,
  sysPoolManaged = 1,
  sysPoolSystemMem = 2,
  sysPoolScratch = 3,
};

// Device creation flags (D3DCREATE).
enum : uint32_t {
  sysCreateFpuPreserve = 0x2,
  sysCreateMultithreaded = 0x4,
  sysCreatePureDevice = 0x10,
  sysCreateSoftwareVertexProcessing = 0x20,
  sysCreateHardwareVertexProcessing = 0x40,
  sysCreateMixedVertexProcessing = 0x80,
};

// Presentation (D3DSWAPEFFECT, D3DPRESENTFLAG, D3DPRESENT_INTERVAL).
enum : uint32_t {
  sysSwapEffectDiscard = 1,
  sysSwapEffectFlip = 2,
  sysSwapEffectCopy = 3,
  sysPresentFlagLockableBackBuffer = 0x1,
  sysPresentFlagDiscardDepthStencil = 0x2,
  sysPresentIntervalDefault = 0,
  sysPresentIntervalOne = 1,
  sysPresentIntervalImmediate = 0x80000000u,
};

// Clear targets (D3DCLEAR).
enum : uint32_t {
  sysClearTarget = 0x1,
  sysClearZBuffer = 0x2,
  sysClearStencil = 0x4,
};

// Lock flags (D3DLOCK).
enum : uint32_t {
  sysLockReadOnly = 0x10,
  sysLockNoSysLock = 0x800,
  sysLockDiscard = 0x2000,
  sysLockNoOverwrite = 0x1000,
};

// Device capability bits (D3DDEVCAPS) and shader versions (D3DVS_VERSION,
// D3DPS_VERSION: the low byte is the minor version, the next the major).
enum : uint32_t {
  sysDevCapsHwTransformAndLight = 0x10000,
};
constexpr uint32_t sysVertexShaderVersion(uint32_t major, uint32_t minor) { return 0xFFFE0000u | (major << 8) | minor; }
constexpr uint32_t sysPixelShaderVersion(uint32_t major, uint32_t minor) { return 0xFFFF0000u | (major << 8) | minor; }
constexpr uint32_t sysShaderVersionMajor(uint32_t version) { return (version >> 8) & 0xFF; }
constexpr uint32_t sysShaderVersionMinor(uint32_t version) { return version & 0xFF; }

// Render states (D3DRENDERSTATETYPE) and their values.
enum sysRenderState : uint32_t {
  sysRsZEnable = 7,
  sysRsFillMode = 8,
  sysRsShadeMode = 9,
  sysRsZWriteEnable = 14,
  sysRsAlphaTestEnable = 15,
  sysRsLastPixel = 16,
  sysRsSrcBlend = 19,
  sysRsDestBlend = 20,
  sysRsCullMode = 22,
  sysRsZFunc = 23,
  sysRsAlphaRef = 24,
  sysRsAlphaFunc = 25,
  sysRsDitherEnable = 26,
  sysRsAlphaBlendEnable = 27,
  sysRsFogEnable = 28,
  sysRsSpecularEnable = 29,
  sysRsFogColor = 34,
  sysRsFogTableMode = 35,
  sysRsFogStart = 36,
  sysRsFogEnd = 37,
  sysRsFogDensity = 38,
  sysRsRangeFogEnable = 48,
  sysRsStencilEnable = 52,
  sysRsStencilFail = 53,
  sysRsStencilZFail = 54,
  sysRsStencilPass = 55,
  sysRsStencilFunc = 56,
  sysRsStencilRef = 57,
  sysRsStencilMask = 58,
  sysRsStencilWriteMask = 59,
  sysRsTextureFactor = 60,
  sysRsWrap0 = 128,
  sysRsClipping = 136,
  sysRsLighting = 137,
  sysRsAmbient = 139,
  sysRsFogVertexMode = 140,
  sysRsColorVertex = 141,
  sysRsLocalViewer = 142,
  sysRsNormalizeNormals = 143,
  sysRsDiffuseMaterialSource = 145,
  sysRsSpecularMaterialSource = 146,
  sysRsAmbientMaterialSource = 147,
  sysRsEmissiveMaterialSource = 148,
  sysRsVertexBlend = 151,
  sysRsClipPlaneEnable = 152,
  sysRsPointSize = 154,
  sysRsPointSizeMin = 155,
  sysRsPointSpriteEnable = 156,
  sysRsPointScaleEnable = 157,
  sysRsMultisampleAntialias = 161,
  sysRsMultisampleMask = 162,
  sysRsPointSizeMax = 166,
  sysRsIndexedVertexBlendEnable = 167,
  sysRsColorWriteEnable = 168,
  sysRsTweenFactor = 170,
  sysRsBlendOp = 171,
  sysRsScissorTestEnable = 174,
  sysRsSlopeScaleDepthBias = 175,
  sysRsTwoSidedStencilMode = 185,
  sysRsCcwStencilFail = 186,
  sysRsCcwStencilZFail = 187,
  sysRsCcwStencilPass = 188,
  sysRsCcwStencilFunc = 189,
  sysRsColorWriteEnable1 = 190,
  sysRsColorWriteEnable2 = 191,
  sysRsColorWriteEnable3 = 192,
  sysRsBlendFactor = 193,
  sysRsSrgbWriteEnable = 194,
  sysRsDepthBias = 195,
  sysRsSeparateAlphaBlendEnable = 206,
  sysRsSrcBlendAlpha = 207,
  sysRsDestBlendAlpha = 208,
  sysRsBlendOpAlpha = 209,
};
// One past the highest render-state number.
constexpr uint32_t sysRenderStateCount = 210;

enum : uint32_t {
  sysFillPoint = 1,
  sysFillWireframe = 2,
  sysFillSolid = 3,
  sysCullNone = 1,
  sysCullCW = 2,
  sysCullCCW = 3,
};

// Sampler states (D3DSAMPLERSTATETYPE) and their values (D3DTEXTUREADDRESS,
// D3DTEXTUREFILTERTYPE).
enum sysSamplerState : uint32_t {
  sysSampAddressU = 1,
  sysSampAddressV = 2,
  sysSampAddressW = 3,
  sysSampBorderColor = 4,
  sysSampMagFilter = 5,
  sysSampMinFilter = 6,
  sysSampMipFilter = 7,
  sysSampMipMapLodBias = 8,
  sysSampMaxMipLevel = 9,
  sysSampMaxAnisotropy = 10,
  sysSampSrgbTexture = 11,
  sysSampElementIndex = 12,
  sysSampDMapOffset = 13,
};
// One past the highest sampler-state number.
constexpr uint32_t sysSamplerStateCount = 14;
enum : uint32_t {
  sysTaddressWrap = 1,
  sysTaddressMirror = 2,
  sysTaddressClamp = 3,
  sysTaddressBorder = 4,
  sysTaddressMirrorOnce = 5,
  sysTexfNone = 0,
  sysTexfPoint = 1,
  sysTexfLinear = 2,
  sysTexfAnisotropic = 3,
};

// Cube faces (D3DCUBEMAP_FACES): +X, -X, +Y, -Y, +Z, -Z.
constexpr uint32_t sysCubeFaceCount = 6;

// Vertex element types (D3DDECLTYPE); sysDeclTypeUnused ends a declaration.
enum : uint32_t {
  sysDeclTypeFloat1 = 0,
  sysDeclTypeFloat2 = 1,
  sysDeclTypeFloat3 = 2,
  sysDeclTypeFloat4 = 3,
  sysDeclTypeD3DColor = 4,
  sysDeclTypeUByte4 = 5,
  sysDeclTypeShort2 = 6,
  sysDeclTypeShort4 = 7,
  sysDeclTypeUByte4N = 8,
  sysDeclTypeShort2N = 9,
  sysDeclTypeShort4N = 10,
  sysDeclTypeUShort2N = 11,
  sysDeclTypeUShort4N = 12,
  sysDeclTypeUDec3 = 13,
  sysDeclTypeDec3N = 14,
  sysDeclTypeFloat16x2 = 15,
  sysDeclTypeFloat16x4 = 16,
  sysDeclTypeUnused = 17,
};
// Bytes an element of the type takes in a vertex; 0 for an unknown type.
uint32_t sysDeclTypeSize(uint32_t type);

// Vertex element usages (D3DDECLUSAGE).
enum : uint32_t {
  sysDeclUsagePosition = 0,
  sysDeclUsageBlendWeight = 1,
  sysDeclUsageBlendIndices = 2,
  sysDeclUsageNormal = 3,
  sysDeclUsagePSize = 4,
  sysDeclUsageTexCoord = 5,
  sysDeclUsageTangent = 6,
  sysDeclUsageBinormal = 7,
  sysDeclUsageTessFactor = 8,
  sysDeclUsagePositionT = 9,
  sysDeclUsageColor = 10,
  sysDeclUsageFog = 11,
  sysDeclUsageDepth = 12,
  sysDeclUsageSample = 13,
};

// Query types (D3DQUERYTYPE).
enum : uint32_t {
  sysQueryOcclusion = 9,
};

// Primitive types (D3DPRIMITIVETYPE).
enum sysPrimitiveType : uint32_t {
  sysPrimPointList = 1,
  sysPrimLineList = 2,
  sysPrimLineStrip = 3,
  sysPrimTriangleList = 4,
  sysPrimTriangleStrip = 5,
  sysPrimTriangleFan = 6,
};

// Texture stages and vertex streams the device offers.
constexpr uint32_t sysMaxTextureStages = 16;
constexpr uint32_t sysMaxVertexStreams = 16;
