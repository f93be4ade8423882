// The recording device's shader, fixed-function, draw and query calls: each
// is written to the call list with the values a test checks.
#include <algorithm>
#include <cstring>

#include "sys/video/recording_device.h"

// Answers the device's shader, fixed-function, draw and query calls by writing them to the
// adapter's call list; nothing is compiled or drawn. Each device call records first and decides
// afterwards, so a refused CreateQuery still shows in the list. Draw calls also add to the
// adapter's primitive count. The caller owns the queries it creates, while the device keeps raw
// pointers to them, and a query takes its own pointer off that list as it is destroyed.
sysVertexShader::~sysVertexShader() = default;
sysPixelShader::~sysPixelShader() = default;
sysVideoQuery::~sysVideoQuery() = default;

namespace {
// Adds nothing to its base: the compiled code is not kept, and its constant count survives only in
// the call list.
class RecordingVertexShader : public sysVertexShader {};
class RecordingPixelShader : public sysPixelShader {};

// %g drops trailing zeros and keeps six significant digits, so a colour of 1, 0.5, 0, 1 reads
// "1,0.5,0,1" in the list.
std::string Colour(const sysColourValue& c) {
  char text[96];
  std::snprintf(text, sizeof text, "%g,%g,%g,%g", c.r, c.g, c.b, c.a);
  return text;
}
}  // namespace

sysRecordingQuery::~sysRecordingQuery() {
  if (!device_) return;
  auto& list = device_->queries_;
  // Without this the device's queries_ would keep a pointer to a destroyed query.
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

sysResult sysRecordingQuery::Issue(uint32_t flags) {
  // The flags are compared whole, not bit by bit: any value but sysIssueBegin is recorded as an
  // end.
  if (device_) device_->adapter_->Record("Query %u %s", id_, flags == sysIssueBegin ? "begin" : "end");
  return sysOk;
}

sysResult sysRecordingQuery::GetData(uint32_t* out, uint32_t flags) {
  if (device_) device_->adapter_->Record("QueryData %u flush=%u", id_, flags & sysGetDataFlush);
  // Until ready is set, the caller's value stays untouched and the call may be repeated; nothing
  // here changes ready or pixels.
  if (!ready) return sysFalse;
  *out = pixels;
  return sysOk;
}

sysResult sysRecordingDevice::CreateVertexShader(const sysCompiledShader& code, std::unique_ptr<sysVertexShader>* out) {
  adapter_->Record("CreateVertexShader constants=%zu", code.constants.size());
  *out = std::make_unique<RecordingVertexShader>();
  return sysOk;
}

sysResult sysRecordingDevice::CreatePixelShader(const sysCompiledShader& code, std::unique_ptr<sysPixelShader>* out) {
  adapter_->Record("CreatePixelShader constants=%zu samplers=%zu", code.constants.size(), code.samplers.size());
  *out = std::make_unique<RecordingPixelShader>();
  return sysOk;
}

// The data pointer is never read, so the values are absent from the list and only the range can be
// checked.
sysResult sysRecordingDevice::SetVertexShaderConstants(uint32_t offset, const void*, uint32_t size) {
  adapter_->Record("SetVertexShaderConstants %u %u", offset, size);
  return sysOk;
}

sysResult sysRecordingDevice::SetPixelShaderConstants(uint32_t offset, const void*, uint32_t size) {
  adapter_->Record("SetPixelShaderConstants %u %u", offset, size);
  return sysOk;
}

sysResult sysRecordingDevice::SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value) {
  adapter_->Record("SetTextureStageState %u %u %u", stage, state, value);
  return sysOk;
}

sysResult sysRecordingDevice::SetTransform(uint32_t state, const float* m) {
  // Reads sixteen floats in memory order, so m must point to a whole matrix.
  adapter_->Record("SetTransform %u %g,%g,%g,%g %g,%g,%g,%g %g,%g,%g,%g %g,%g,%g,%g", state, m[0], m[1], m[2], m[3],
                   m[4], m[5], m[6], m[7], m[8], m[9], m[10], m[11], m[12], m[13], m[14], m[15]);
  return sysOk;
}

sysResult sysRecordingDevice::SetMaterial(const sysMaterial& m) {
  // The strings from Colour live until the whole statement ends, which keeps their c_str pointers
  // valid during Record.
  adapter_->Record("SetMaterial diffuse=%s ambient=%s specular=%s emissive=%s power=%g", Colour(m.diffuse).c_str(),
                   Colour(m.ambient).c_str(), Colour(m.specular).c_str(), Colour(m.emissive).c_str(), m.power);
  return sysOk;
}

sysResult sysRecordingDevice::SetLight(uint32_t index, const sysLight& l) {
  adapter_->Record("SetLight %u type=%u diffuse=%s specular=%s ambient=%s direction=%g,%g,%g", index, l.type,
                   Colour(l.diffuse).c_str(), Colour(l.specular).c_str(), Colour(l.ambient).c_str(), l.direction[0],
                   l.direction[1], l.direction[2]);
  return sysOk;
}

sysResult sysRecordingDevice::LightEnable(uint32_t index, bool enable) {
  adapter_->Record("LightEnable %u %d", index, enable ? 1 : 0);
  return sysOk;
}

sysResult sysRecordingDevice::SetSoftwareVertexProcessing(bool software) {
  adapter_->Record("SetSoftwareVertexProcessing %d", software ? 1 : 0);
  return sysOk;
}

sysResult sysRecordingDevice::ValidateDevice(uint32_t* passes) {
  // The pass count is written even when validateResult is set to a failure.
  adapter_->Record("ValidateDevice");
  *passes = 1;
  return validateResult;
}

sysResult sysRecordingDevice::DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t count) {
  adapter_->Record("DrawPrimitive %u %u %u", type, startVertex, count);
  // Counts primitives, not vertices or calls: draws of 12 and 2 raise the total by 14.
  adapter_->primitiveCount_ += count;
  return sysOk;
}

sysResult sysRecordingDevice::DrawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t minIndex,
                                                   uint32_t vertexCount, uint32_t startIndex, uint32_t count) {
  adapter_->Record("DrawIndexedPrimitive %u %d %u %u %u %u", type, baseVertex, minIndex, vertexCount, startIndex,
                   count);
  adapter_->primitiveCount_ += count;
  return sysOk;
}

sysResult sysRecordingDevice::DrawPrimitiveUP(uint32_t type, uint32_t count, const void*, uint32_t stride) {
  adapter_->Record("DrawPrimitiveUP %u %u %u", type, count, stride);
  adapter_->primitiveCount_ += count;
  return sysOk;
}

sysResult sysRecordingDevice::CreateQuery(uint32_t type, std::unique_ptr<sysVideoQuery>* out) {
  adapter_->Record("CreateQuery %u", type);
  // A refusal leaves *out alone and uses up no query ID.
  if (failQueries || type != sysQueryOcclusion) return sysErrNotAvailable;
  auto query = std::make_unique<sysRecordingQuery>(this, nextQueryId_++);
  // The raw pointer must be taken before the move below, which leaves query empty.
  queries_.push_back(query.get());
  *out = std::move(query);
  return sysOk;
}
