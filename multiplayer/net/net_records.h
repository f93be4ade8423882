// The connections' records: the host beacon by which hosts are found on the
// local network, with the qzServerMessage a host's listener fills for it and
// a browser receives for each beacon, and the connect and disconnect records
// with their 20- and 4-byte wire forms. Wire forms are written and read field
// by field, little-endian; bytes that carry nothing are zeros.
#pragma once

#include <array>
#include <cstdint>

#include "engine/core/wide_string.h"

constexpr int32_t kGameBlockSize = 64;
constexpr int32_t kBeaconSize = 140;
constexpr int32_t kBeaconNameSize = 64;
constexpr int32_t kConnectWireSize = 20;
constexpr int32_t kDisconnectWireSize = 4;

// In the process only: it holds wide strings.
struct qzServerMessage {
  int32_t gameId = 0;
  int32_t hostId = 0;
  qzWideString address;  // the beacon sender's "%d.%d.%d.%d"; empty on the host
  int32_t port = 0;
  qzWideString hostName;
  std::array<uint8_t, kGameBlockSize> block{};
};

struct qzConnectMessage {
  int32_t clientId = 0;
  qzWideString address;  // the peer's "%d.%d.%d.%d"; never transmitted
  uint8_t accepted = 0;
  uint8_t validated = 0;
};

struct qzDisconnectMessage {
  int32_t clientId = 0;
};

using qzBeaconBytes = std::array<uint8_t, kBeaconSize>;

// The beacon of a host: game identifier, name and block from the listener's
// message, host ID and port from the host. The name goes out as narrow text
// cut to 63 characters, NUL-terminated, zeros after it.
qzBeaconBytes EncodeBeacon(const qzServerMessage& message, int32_t hostId, int32_t port);
// A datagram of exactly 140 bytes; the name ends at the first NUL of its
// first 63 bytes and widens byte for byte. The address is left as it was.
bool DecodeBeacon(const void* data, int32_t size, qzServerMessage& out);

// Client ID at 0, accepted at 16, validated at 17; the rest zeros.
std::array<uint8_t, kConnectWireSize> EncodeConnectMessage(const qzConnectMessage& message);
// Exactly 20 bytes; the address stays empty (it never travels).
bool DecodeConnectMessage(const void* data, int32_t size, qzConnectMessage& out);

std::array<uint8_t, kDisconnectWireSize> EncodeDisconnectMessage(const qzDisconnectMessage& message);
bool DecodeDisconnectMessage(const void* data, int32_t size, qzDisconnectMessage& out);

// Little-endian int32 at a place in a byte buffer the caller has bounded.
inline int32_t ReadWireInt(const uint8_t* at) {
  return static_cast<int32_t>(static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
                              static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24);
}

inline void WriteWireInt(uint8_t* at, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
  at[2] = static_cast<uint8_t>(v >> 16);
  at[3] = static_cast<uint8_t>(v >> 24);
}
