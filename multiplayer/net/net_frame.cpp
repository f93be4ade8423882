/*
 * Queues a frame at the end of a byte buffer, behind those already there.
 */
#include "multiplayer/net/net_frame.h"

bool AppendFrame(std::vector<uint8_t>& out, int32_t target, int32_t messageId, const void* payload, int32_t size) {
  if (size < 0 || size > kMaxFramePayload || (size > 0 && !payload)) return false;
  const size_t start = out.size();
  out.resize(start + kFrameHeaderSize + static_cast<size_t>(size));
  uint8_t* frame = out.data() + start;
  WriteWireInt(frame, target);
  WriteWireInt(frame + 4, messageId);
  // The length counts the header: a 5-byte payload gives 17.
  WriteWireInt(frame + 8, size + kFrameHeaderSize);
  if (size > 0) std::memcpy(frame + kFrameHeaderSize, payload, static_cast<size_t>(size));
  return true;
}
