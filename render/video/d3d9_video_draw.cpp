// D3D9Video's draw path: the bound shader, the draw calls that run one device
// draw per fragment of the bound pass, and the caches in front of the device
// for sampler states, texture-stage states, shaders and shader constants.
#include <algorithm>
#include <cstring>

#include "render/shaders/shader_instance.h"
#include "render/shaders/shader_params.h"
#include "render/video/buffers.h"
#include "render/video/d3d9_video.h"

namespace {

// Primitives drawn from n vertices or indices; 0 for a type outside 1 to 6.
int32_t PrimitiveCount(int32_t type, int32_t n) {
  switch (type) {
    case sysPrimPointList: return n;
    case sysPrimLineList: return n / 2;
    case sysPrimLineStrip: return n - 1;
    case sysPrimTriangleList: return n / 3;
    case sysPrimTriangleStrip:
    case sysPrimTriangleFan: return n - 2;
    default: return 0;
  }
}

}  // namespace

void D3D9Video::InvalidateShaderCaches() {
  for (auto& sampler : samplerStates_) std::fill(std::begin(sampler), std::end(sampler), 0xFDFDFDFDu);
  for (auto& stage : stageStates_) std::fill(std::begin(stage), std::end(stage), 0xFDFDFDFDu);
  softwareVertexProcessing_ = 0xFDFDFDFDu;
  for (FixedTransform& transform : fixedTransforms_) transform = FixedTransform{};
  ResetFixedFunctionCaches();
}

void D3D9Video::SetShader(qzShaderInstance* instance, int32_t pass, int32_t styleId) {
  shader_ = instance;
  shaderPass_ = pass;
  shaderRow_ = instance ? instance->StyleIndexById(styleId) : -2;
}

void D3D9Video::SetShaderDetail(int32_t level) { qzShaderInstance::SetDetailLevel(level); }

template <class DeviceDraw>
void D3D9Video::DrawFragments(const DeviceDraw& draw) {
  shader_->BeginPass(shaderPass_, shaderRow_);
  const int32_t fragments = shader_->GetFragmentCount(shaderPass_, shaderRow_);
  for (int32_t i = 0; i < fragments; ++i) {
    statistics_.DrawCalls += 1;
    shader_->ApplyFragment(shaderPass_, i, shaderRow_);
    if (device_) draw();
  }
}

// The base vertex and base index of the bound buffers arrive with the vertex
// buffers; until then both are 0.
void D3D9Video::Draw(const qzRange& vertices, int32_t primitiveType) {
  const int32_t primitives = PrimitiveCount(primitiveType, vertices.count);
  if (primitives <= 0 || !shader_) return;
  statistics_.Vertices += vertices.count;
  statistics_.Primitives += primitives;
  const int32_t baseVertex = StreamBaseVertex();
  DrawFragments([&] {
    device_->DrawPrimitive(static_cast<uint32_t>(primitiveType), static_cast<uint32_t>(baseVertex + vertices.first),
                           static_cast<uint32_t>(primitives));
  });
}

void D3D9Video::DrawIndexed(const qzRange& indices, const qzRange& vertices, int32_t primitiveType) {
  const int32_t primitives = PrimitiveCount(primitiveType, indices.count);
  if (primitives <= 0 || !shader_) return;
  statistics_.Vertices += vertices.count;
  statistics_.Primitives += primitives;
  const int32_t baseVertex = StreamBaseVertex();
  const int32_t baseIndex = boundIndices_ ? boundIndices_->BaseIndex() : 0;
  DrawFragments([&] {
    device_->DrawIndexedPrimitive(static_cast<uint32_t>(primitiveType), baseVertex,
                                  static_cast<uint32_t>(vertices.first), static_cast<uint32_t>(vertices.count),
                                  static_cast<uint32_t>(baseIndex + indices.first), static_cast<uint32_t>(primitives));
  });
}

void D3D9Video::SetSamplerState(uint32_t sampler, uint32_t state, uint32_t value) {
  if (sampler >= sysMaxTextureStages || state >= sysSamplerStateCount) return;
  if (samplerStates_[sampler][state] == value) return;
  samplerStates_[sampler][state] = value;
  if (device_) device_->SetSamplerState(sampler, state, value);
}

void D3D9Video::SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value) {
  if (stage >= 8 || state >= sysTextureStageStateCount) return;
  if (stageStates_[stage][state] == value) return;
  stageStates_[stage][state] = value;
  if (device_) device_->SetTextureStageState(stage, state, value);
}

void D3D9Video::SetSoftwareVertexProcessing(bool software) {
  const uint32_t value = software ? 1u : 0u;
  if (softwareVertexProcessing_ == value) return;
  softwareVertexProcessing_ = value;
  if (device_) device_->SetSoftwareVertexProcessing(software);
}

void D3D9Video::SetVertexShader(sysVertexShader* shader) {
  if (vertexShader_ == shader) return;
  vertexShader_ = shader;
  if (device_) device_->SetVertexShader(shader);
}

void D3D9Video::SetPixelShader(sysPixelShader* shader) {
  if (pixelShader_ == shader) return;
  pixelShader_ = shader;
  if (device_) device_->SetPixelShader(shader);
}

// Buffers made for hardware vertex processing move to system memory here;
// the vertex buffers arrive with the resource layer, and with none bound
// there is nothing to move.
void D3D9Video::UploadVertexConstants(uint32_t offset, uint32_t size, const qzShaderVariable* variable) {
  UploadConstants(true, offset, size, variable);
}

void D3D9Video::UploadPixelConstants(uint32_t offset, uint32_t size, const qzShaderVariable* variable) {
  UploadConstants(false, offset, size, variable);
}

void D3D9Video::UploadConstants(bool vertex, uint32_t offset, uint32_t size, const qzShaderVariable* variable) {
  const void* data = variable ? variable->Data() : nullptr;
  if (!data || size == 0) return;
  std::vector<uint8_t>& shadow = vertex ? vertexConstants_ : pixelConstants_;
  std::vector<ConstantOwner>& owners = vertex ? vertexOwners_ : pixelOwners_;
  // A program's constants must lie inside the registers the device has.
  if (offset >= shadow.size() || size > shadow.size() - offset) return;
  const uint32_t first = offset / 16;
  const uint32_t last = (offset + size - 1) / 16;
  if (last >= owners.size()) return;
  // Owners are known by serial: a variable that went may have left its
  // address, and its change counter, to the next one.
  const uint64_t serial = variable->serial;
  if (owners[first].serial == serial && owners[last].serial == serial) {
    if (owners[first].version == variable->version) return;
    owners[first].version = variable->version;
  } else {
    owners[first] = {serial, variable->version};
    for (uint32_t r = first + 1; r < last; ++r) owners[r] = ConstantOwner{};
    owners[last].serial = serial;
  }
  const uint32_t length = std::min(size, variable->Size());
  if (std::memcmp(shadow.data() + offset, data, length) == 0) {
    statistics_.ConstantSkips += 1;
    return;
  }
  statistics_.ConstantUploads += 1;
  std::memcpy(shadow.data() + offset, data, length);
  if (!device_) return;
  if (vertex) {
    device_->SetVertexShaderConstants(offset, shadow.data() + offset, size);
  } else {
    device_->SetPixelShaderConstants(offset, shadow.data() + offset, size);
  }
}
