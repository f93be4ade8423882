// The records the lobby exchanges between host and clients and shows to the
// host browsers: the 64-byte game description block, the 116-byte host
// record, the 144-byte player record, the 8-byte start record and the chat
// text. Written and read field by field, little-endian; narrow text widens
// byte for byte and narrows to each character's low byte.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/wide_string.h"
#include "multiplayer/net/net_records.h"

// This game's identifier in beacons and the lobby web server's lists.
constexpr int32_t kLobbyGameId = 0x022B00B2;
constexpr int32_t kLobbyMaxPlayers = 4;
constexpr int32_t kBlockTextSize = 16;
constexpr int32_t kHostRecordSize = 116;
constexpr int32_t kGameNameSize = 64;
constexpr int32_t kPlayerRecordSize = 144;
constexpr int32_t kPlayerNameUnits = 64;  // the NUL included
constexpr int32_t kStartRecordSize = 8;

struct qzGameBlock {
  qzWideString text;
  int32_t money = 0;
  int32_t respect = 0;
  int32_t homies = 0;
  int32_t progress = 0;
  int32_t contact = 0;
  int32_t slide = 0;
  int32_t mission = 0;
  int32_t players = 0;
  int32_t maxPlayers = 0;
};

struct qzHostRecord {
  qzWideString gameName;
  qzGameBlock block;
};

struct qzPlayerRecord {
  int32_t clientId = 0;
  qzWideString name;
  int32_t car = 0;  // the car type's name hash
  int32_t colour = 0;
  uint8_t ready = 0;
};

struct qzStartRecord {
  int32_t firstId = 0;
  int32_t seed = 0;
};

// The random choices every machine makes alike from the start record's
// seed: x := x * 1664525 + 1013904223 with 32-bit wrap-around, a draw is |x|
// mod n. |x| is taken in 64 bits, so INT32_MIN gives 2^31, not a negative
// index.
class qzSeedDraws {
 public:
  explicit qzSeedDraws(int32_t seed) : x_(static_cast<uint32_t>(seed)) {}
  // A value in [0, n); 0 when n is not positive (the draw still advances).
  int32_t Next(int32_t n) {
    x_ = x_ * 1664525u + 1013904223u;
    const int64_t value = static_cast<int32_t>(x_);
    if (n <= 0) return 0;
    return static_cast<int32_t>((value < 0 ? -value : value) % n);
  }

 private:
  uint32_t x_;
};

using qzGameBlockBytes = std::array<uint8_t, kGameBlockSize>;

// The text goes out cut to 15 characters and NUL-terminated; the 12 bytes at
// the end are zeros.
qzGameBlockBytes EncodeGameBlock(const qzGameBlock& block);
// The text ends at its first NUL or after its 16 bytes, whichever comes
// first: a beacon or record from elsewhere need not hold a NUL.
qzGameBlock DecodeGameBlock(const uint8_t* bytes);

// The game name's characters and NUL as far as they fit in 64 bytes (a name
// of 64 characters or more keeps no NUL), then block bytes 0 to 51.
std::array<uint8_t, kHostRecordSize> EncodeHostRecord(const qzHostRecord& record);
// Exactly 116 bytes; the name ends at its first NUL or after 64 bytes.
bool DecodeHostRecord(const void* data, int32_t size, qzHostRecord& out);

// The name is cut to 63 units and ends in a NUL; zeros fill the rest.
std::array<uint8_t, kPlayerRecordSize> EncodePlayerRecord(const qzPlayerRecord& record);
// Exactly 144 bytes; the name ends at its first NUL in its 64 units.
bool DecodePlayerRecord(const void* data, int32_t size, qzPlayerRecord& out);

std::array<uint8_t, kStartRecordSize> EncodeStartRecord(const qzStartRecord& record);
bool DecodeStartRecord(const void* data, int32_t size, qzStartRecord& out);

// The text's UTF-16LE units without a terminator.
std::vector<uint8_t> EncodeChat(const qzWideString& text);
// Two bytes a character; an odd last byte belongs to no character.
qzWideString DecodeChat(const void* data, int32_t size);

// Narrow text of at most count bytes, ending at the first NUL.
qzWideString NarrowField(const uint8_t* bytes, int32_t count);
