// The operations whose objects (textures, buffers, vertex formats, the debug
// primitives' line format) belong to the resource and draw layers: until
// those layers exist they make nothing and draw nothing.
#include "render/video/d3d9_video.h"

qzTexture* D3D9Video::CreateTexture(const qzTextureDesc*) { return nullptr; }
qzTexture* D3D9Video::CreateRenderTargetSurface(const qzTextureDesc*) { return nullptr; }
qzVertexBuffer* D3D9Video::CreateVertexBuffer(int32_t, int32_t, bool, bool) { return nullptr; }
qzIndexBuffer* D3D9Video::CreateIndexBuffer(int32_t, int32_t, bool, bool) { return nullptr; }
qzVertexFormat* D3D9Video::CreateVertexFormat(const std::vector<qzVertexElement>&) {
  return nullptr;
}
qzDepthStencil* D3D9Video::CreateDepthStencil(const qzVideoSize&, int32_t, bool, qzTexture*) {
  return nullptr;
}

void D3D9Video::SetVertexBuffer(int32_t, qzVertexBuffer*) {}
void D3D9Video::SetIndexBuffer(qzIndexBuffer*) {}
void D3D9Video::SetVertexFormat(qzVertexFormat*) {}

void D3D9Video::DrawDebugPoint(const qzVector3&, const qzColour&) {}
void D3D9Video::DrawDebugLine(const qzVector3&, const qzVector3&, const qzColour&) {}
void D3D9Video::DrawDebugTriangle(const qzVector3&, const qzVector3&, const qzVector3&,
                                  const qzColour&) {}
