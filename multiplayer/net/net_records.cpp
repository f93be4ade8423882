/*
 * Converts the beacon, connect and disconnect records to and from byte arrays of fixed size, with
 * each field at a fixed offset. The decoders compare the size first and return false before they
 * write to out, so a refused record leaves it as it was.
 */
#include "multiplayer/net/net_records.h"

#include <algorithm>
#include <string>

// The host ID and port are taken from the arguments; the message's own hostId and port are not
// read.
qzBeaconBytes EncodeBeacon(const qzServerMessage& message, int32_t hostId, int32_t port) {
  qzBeaconBytes out{};
  WriteWireInt(&out[0], message.gameId);
  WriteWireInt(&out[4], hostId);
  WriteWireInt(&out[8], port);
  // A name holding a NUL ends there, as the narrow text would.
  const std::string name = qzWideToNarrow(message.hostName);
  // Without a NUL, find gives npos and the other two bounds decide. The last byte of the name
  // field stays 0 from the initialisation.
  const size_t length = std::min({name.size(), name.find('\0'), static_cast<size_t>(kBeaconNameSize - 1)});
  std::copy(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(length), out.begin() + 12);
  std::copy(message.block.begin(), message.block.end(), out.begin() + 12 + kBeaconNameSize);
  return out;
}

bool DecodeBeacon(const void* data, int32_t size, qzServerMessage& out) {
  if (size != kBeaconSize) return false;
  const auto* bytes = static_cast<const uint8_t*>(data);
  out.gameId = ReadWireInt(bytes);
  out.hostId = ReadWireInt(bytes + 4);
  out.port = ReadWireInt(bytes + 8);
  const uint8_t* name = bytes + 12;
  // The bound keeps a name without a NUL from running on into the block behind it.
  int length = 0;
  while (length < kBeaconNameSize - 1 && name[length] != 0) ++length;
  out.hostName.assign(name, name + length);
  std::copy(bytes + 12 + kBeaconNameSize, bytes + kBeaconSize, out.block.begin());
  return true;
}

std::array<uint8_t, kConnectWireSize> EncodeConnectMessage(const qzConnectMessage& message) {
  std::array<uint8_t, kConnectWireSize> out{};
  WriteWireInt(&out[0], message.clientId);
  // Bytes 4 to 15 stay 0: the address is not sent, and the decoder clears its own.
  out[16] = message.accepted;
  out[17] = message.validated;
  return out;
}

bool DecodeConnectMessage(const void* data, int32_t size, qzConnectMessage& out) {
  if (size != kConnectWireSize) return false;
  const auto* bytes = static_cast<const uint8_t*>(data);
  out.clientId = ReadWireInt(bytes);
  out.address.clear();
  out.accepted = bytes[16];
  out.validated = bytes[17];
  return true;
}

std::array<uint8_t, kDisconnectWireSize> EncodeDisconnectMessage(const qzDisconnectMessage& message) {
  std::array<uint8_t, kDisconnectWireSize> out{};
  WriteWireInt(&out[0], message.clientId);
  return out;
}

bool DecodeDisconnectMessage(const void* data, int32_t size, qzDisconnectMessage& out) {
  if (size != kDisconnectWireSize) return false;
  out.clientId = ReadWireInt(static_cast<const uint8_t*>(data));
  return true;
}
