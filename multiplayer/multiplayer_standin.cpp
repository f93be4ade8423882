// Temporary stand-in for the network scenes (see multiplayer_standin.h).
#include "multiplayer/multiplayer_standin.h"

void qzNetHostNode::SendReliable(int32_t target, int32_t messageId, const void* payload, int32_t size,
                                 int32_t clientKey) {
  const auto* bytes = static_cast<const uint8_t*>(payload);
  reliableSent.push_back(
      Frame{target, messageId, std::vector<uint8_t>(bytes, bytes + (size > 0 ? size : 0)), clientKey});
}
