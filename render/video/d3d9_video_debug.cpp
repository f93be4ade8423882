// The debug primitives: single points, lines and triangles in world space,
// drawn from memory through the debug-line shader, which reads its matrices
// from the block the viewport was last set with. They leave the frame's
// statistics as they were.
#include "render/shaders/shader_instance.h"
#include "render/video/d3d9_video.h"

namespace {

struct DebugVertex {
  float x, y, z;
  uint32_t colour;
};
static_assert(sizeof(DebugVertex) == 16, "debug vertices are a position and a packed colour");

}  // namespace

// Most runs draw no debug primitive, and the shader's compilation, often the
// first HLSL one, starts the translator: made with the device, it was about a
// twelfth of the processor time of a start to the menu, which draws no HLSL.
qzShaderInstance* D3D9Video::DebugLineShader() {
  if (!debugLine_) {
    debugLine_ = LoadShader(u"qzLine.QZS");
    if (debugLineParams_) debugLine_->SetParameterSource(debugLineParams_);
  }
  return debugLine_;
}

void D3D9Video::DrawDebug(uint32_t primitiveType, const qzVector3* points, int count, const qzColour& colour) {
  if (!device_) return;
  qzShaderInstance* debugLine = DebugLineShader();
  DebugVertex vertices[3];
  const uint32_t packed = PackColour(colour);
  for (int i = 0; i < count; ++i) vertices[i] = {points[i].x, points[i].y, points[i].z, packed};
  const qzVideoStatistics kept = statistics_;
  SetVertexBuffer(0, nullptr);
  SetVertexFormat(debugLineFormat_);
  SetShader(debugLine, 0, 0);
  // The first style, whatever the instance's current one.
  debugLine->BeginPass(0, 0);
  const int32_t fragments = debugLine->GetFragmentCount(0, 0);
  for (int32_t i = 0; i < fragments; ++i) {
    debugLine->ApplyFragment(0, i, 0);
    device_->DrawPrimitiveUP(primitiveType, 1, vertices, sizeof(DebugVertex));
  }
  statistics_ = kept;
}

void D3D9Video::DrawDebugPoint(const qzVector3& position, const qzColour& colour) {
  DrawDebug(sysPrimPointList, &position, 1, colour);
}

void D3D9Video::DrawDebugLine(const qzVector3& a, const qzVector3& b, const qzColour& colour) {
  const qzVector3 points[2] = {a, b};
  DrawDebug(sysPrimLineList, points, 2, colour);
}

void D3D9Video::DrawDebugTriangle(const qzVector3& a, const qzVector3& b, const qzVector3& c, const qzColour& colour) {
  const qzVector3 points[3] = {a, b, c};
  DrawDebug(sysPrimTriangleList, points, 3, colour);
}
