// The beacon, connect and disconnect records on arbitrary bytes: what is read
// is within what was given, and written back it reads the same.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "multiplayer/net/net_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const auto n = static_cast<int32_t>(size);
  qzServerMessage beacon;
  if (DecodeBeacon(data, n, beacon)) {
    if (size != kBeaconSize || beacon.hostName.size() > 63) __builtin_trap();
    const qzBeaconBytes again = EncodeBeacon(beacon, beacon.hostId, beacon.port);
    qzServerMessage reread;
    if (!DecodeBeacon(again.data(), kBeaconSize, reread)) __builtin_trap();
    if (reread.hostName != beacon.hostName || reread.gameId != beacon.gameId || reread.block != beacon.block)
      __builtin_trap();
    // Only the name's unused bytes may differ from what came.
    if (std::memcmp(again.data(), data, 12) != 0 || std::memcmp(again.data() + 76, data + 76, 64) != 0)
      __builtin_trap();
  }
  qzConnectMessage connect;
  if (DecodeConnectMessage(data, n, connect)) {
    const auto again = EncodeConnectMessage(connect);
    if (std::memcmp(again.data(), data, 4) != 0 || again[16] != data[16] || again[17] != data[17]) __builtin_trap();
    for (int i : {4, 8, 12, 18, 19})
      if (again[static_cast<size_t>(i)] != 0) __builtin_trap();
  }
  qzDisconnectMessage disconnect;
  if (DecodeDisconnectMessage(data, n, disconnect)) {
    const auto again = EncodeDisconnectMessage(disconnect);
    if (std::memcmp(again.data(), data, 4) != 0) __builtin_trap();
  }
  return 0;
}
