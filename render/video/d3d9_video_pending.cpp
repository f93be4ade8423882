// The operations whose objects (textures, buffers, vertex formats, shader
// instances, occlusion queries) belong to the resource and draw layers: until
// those layers exist they make nothing and draw nothing.
#include "render/video/d3d9_video.h"

qzTexture* D3D9Video::CreateTexture(const qzTextureDesc*) { return nullptr; }
qzTexture* D3D9Video::CreateRenderTargetSurface(const qzTextureDesc*) { return nullptr; }
qzShaderInstance* D3D9Video::LoadShader(const qzWideString&) { return nullptr; }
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
void D3D9Video::SetShader(qzShaderInstance*, int32_t, int32_t) {}
void D3D9Video::SetShaderDetail(int32_t) {}

void D3D9Video::AcquireQuery(qzOcclusionQuery*) {}
void D3D9Video::ReleaseQuery(qzOcclusionQuery*) {}
void D3D9Video::BeginQuery(qzOcclusionQuery*) {}
void D3D9Video::EndQuery(qzOcclusionQuery*) {}
void D3D9Video::PollQueries(bool) {}

void D3D9Video::DrawIndexed(const qzRange&, const qzRange&, int32_t) {}
void D3D9Video::Draw(const qzRange&, int32_t) {}
void D3D9Video::DrawDebugPoint(const qzVector3&, const qzColour&) {}
void D3D9Video::DrawDebugLine(const qzVector3&, const qzVector3&, const qzColour&) {}
void D3D9Video::DrawDebugTriangle(const qzVector3&, const qzVector3&, const qzVector3&,
                                  const qzColour&) {}
