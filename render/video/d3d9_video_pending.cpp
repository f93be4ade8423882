// The debug primitives, which need the debug-line shader of the draw layer:
// until it draws them they draw nothing.
#include "render/video/d3d9_video.h"

void D3D9Video::DrawDebugPoint(const qzVector3&, const qzColour&) {}
void D3D9Video::DrawDebugLine(const qzVector3&, const qzVector3&, const qzColour&) {}
void D3D9Video::DrawDebugTriangle(const qzVector3&, const qzVector3&, const qzVector3&,
                                  const qzColour&) {}
