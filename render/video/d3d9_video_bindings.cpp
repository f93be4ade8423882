// D3D9Video's geometry bindings: vertex streams, the index buffer and the
// vertex format, each sent to the device only when it changes.
#include "render/video/buffers.h"
#include "render/video/d3d9_video.h"

void D3D9Video::SetVertexBuffer(int32_t stream, qzVertexBuffer* buffer) {
  if (stream < 0 || stream >= static_cast<int32_t>(sysMaxVertexStreams)) return;
  const size_t index = static_cast<size_t>(stream);
  if (buffer) {
    if (streams_.size() < index + 1) streams_.resize(index + 1, nullptr);
    if (streams_[index] == buffer) return;
    streams_[index] = buffer;
    if (device_) {
      device_->SetStreamSource(static_cast<uint32_t>(stream), buffer->DeviceBuffer(), 0,
                               static_cast<uint32_t>(buffer->VertexSize()));
    }
    return;
  }
  // Null unbinds this stream and every higher one.
  for (size_t i = index; i < streams_.size(); ++i) {
    if (streams_[i] && device_) device_->SetStreamSource(static_cast<uint32_t>(i), nullptr, 0, 0);
  }
  if (streams_.size() > index) streams_.resize(index);
}

void D3D9Video::SetIndexBuffer(qzIndexBuffer* buffer) {
  if (buffer == boundIndices_) return;
  boundIndices_ = buffer;
  if (device_) device_->SetIndices(buffer ? buffer->DeviceBuffer() : nullptr);
}

void D3D9Video::SetVertexFormat(qzVertexFormat* format) {
  // Equal element lists share one record, so they never count as a change.
  qzVertexFormatRecord* record = format ? format->Record() : nullptr;
  if (record == boundFormat_) return;
  boundFormat_ = record;
  if (device_) device_->SetVertexDeclaration(record ? record->declaration.get() : nullptr);
}

int32_t D3D9Video::StreamBaseVertex() const { return !streams_.empty() && streams_[0] ? streams_[0]->BaseVertex() : 0; }

void D3D9Video::ForgetBuffer(const void* buffer) {
  for (qzVertexBuffer*& stream : streams_) {
    if (stream == buffer) stream = nullptr;
  }
  if (boundIndices_ == buffer) boundIndices_ = nullptr;
}

void D3D9Video::ForgetTexture(const qzTexture* texture) {
  for (qzTexture*& bound : boundTextures_) {
    if (bound == texture) bound = nullptr;
  }
}

// A vertex shader the device must run in software needs its buffers in
// system memory; each moves there and is bound again.
void D3D9Video::SwitchBoundBuffersToSoftware() {
  for (size_t i = 0; i < streams_.size(); ++i) {
    qzVertexBuffer* buffer = streams_[i];
    if (!buffer || (buffer->Usage() & sysUsageSoftwareProcessing)) continue;
    buffer->SetUsageAndPool(buffer->Usage() | sysUsageSoftwareProcessing, sysPoolSystemMem);
    buffer->ConvertToSoftware();
    streams_[i] = nullptr;
    SetVertexBuffer(static_cast<int32_t>(i), buffer);
  }
  qzIndexBuffer* indices = boundIndices_;
  if (indices && !(indices->Usage() & sysUsageSoftwareProcessing)) {
    indices->SetUsageAndPool(indices->Usage() | sysUsageSoftwareProcessing, sysPoolSystemMem);
    indices->ConvertToSoftware();
    boundIndices_ = nullptr;
    SetIndexBuffer(indices);
  }
}
