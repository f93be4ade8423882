/*
 * Turns the lobby's records into fixed-size byte arrays and back. Each encoder starts from a
 * zeroed array and writes its fields at fixed offsets, so unused bytes and text ends are zeros
 * without further work. The decoders of the host, player and start records check the exact size
 * before they read a byte, and leave the output untouched when they return false. The game block's
 * decoder takes a bare pointer instead, so its caller must supply the whole block. The host record
 * is built on the block's own pair of functions.
 */
#include "multiplayer/lobby/lobby_records.h"

#include <algorithm>

namespace {

// Each character's low byte, as many as fit; the rest of the field is zeros.
void PutNarrow(uint8_t* out, int32_t room, const qzWideString& text) {
  // Longer text is cut without a terminator; a caller that needs one passes a smaller room. Only
  // the low byte survives, so U+0142 goes out as 0x42.
  const size_t count = std::min(text.size(), static_cast<size_t>(room));
  for (size_t i = 0; i < count; ++i) out[i] = static_cast<uint8_t>(text[i] & 0xFF);
}

void PutUnit(uint8_t* at, char16_t unit) {
  // Low byte first, whatever the machine's own order: 0x20AC becomes AC 20.
  at[0] = static_cast<uint8_t>(unit & 0xFF);
  at[1] = static_cast<uint8_t>(unit >> 8);
}

char16_t GetUnit(const uint8_t* at) { return static_cast<char16_t>(at[0] | at[1] << 8); }

// The block's fields after its text, in their order.
int32_t qzGameBlock::*const kBlockInts[] = {&qzGameBlock::money,    &qzGameBlock::respect, &qzGameBlock::homies,
                                            &qzGameBlock::progress, &qzGameBlock::contact, &qzGameBlock::slide,
                                            &qzGameBlock::mission,  &qzGameBlock::players, &qzGameBlock::maxPlayers};

}  // namespace

qzWideString NarrowField(const uint8_t* bytes, int32_t count) {
  int32_t length = 0;
  while (length < count && bytes[length] != 0) ++length;
  // The bytes are unsigned, so 0xE9 widens to U+00E9 and not to a negative value's pattern.
  return qzWideString(bytes, bytes + length);
}

qzGameBlockBytes EncodeGameBlock(const qzGameBlock& block) {
  qzGameBlockBytes out{};
  // Room for 15 characters leaves byte 15 at zero, the terminator of a full-length text.
  PutNarrow(out.data(), kBlockTextSize - 1, block.text);
  int32_t at = kBlockTextSize;
  // Encoder and decoder walk the same table, so its order is the wire layout: money at byte 16,
  // then four bytes each up to maxPlayers at 48, ending at 52.
  for (int32_t qzGameBlock::*field : kBlockInts) {
    WriteWireInt(&out[static_cast<size_t>(at)], block.*field);
    at += 4;
  }
  return out;
}

qzGameBlock DecodeGameBlock(const uint8_t* bytes) {
  qzGameBlock block;
  block.text = NarrowField(bytes, kBlockTextSize);
  int32_t at = kBlockTextSize;
  for (int32_t qzGameBlock::*field : kBlockInts) {
    block.*field = ReadWireInt(bytes + at);
    at += 4;
  }
  return block;
}

std::array<uint8_t, kHostRecordSize> EncodeHostRecord(const qzHostRecord& record) {
  std::array<uint8_t, kHostRecordSize> out{};
  PutNarrow(out.data(), kGameNameSize, record.gameName);
  const qzGameBlockBytes block = EncodeGameBlock(record.block);
  // 116 less 64 is 52, exactly the block's text and its nine numbers.
  std::copy(block.begin(), block.begin() + (kHostRecordSize - kGameNameSize), out.begin() + kGameNameSize);
  return out;
}

bool DecodeHostRecord(const void* data, int32_t size, qzHostRecord& out) {
  if (size != kHostRecordSize) return false;
  const auto* bytes = static_cast<const uint8_t*>(data);
  out.gameName = NarrowField(bytes, kGameNameSize);
  // The record carries the block without its last 12 bytes, which hold nothing.
  qzGameBlockBytes block{};
  std::copy(bytes + kGameNameSize, bytes + kHostRecordSize, block.begin());
  out.block = DecodeGameBlock(block.data());
  return true;
}

std::array<uint8_t, kPlayerRecordSize> EncodePlayerRecord(const qzPlayerRecord& record) {
  std::array<uint8_t, kPlayerRecordSize> out{};
  WriteWireInt(&out[0], record.clientId);
  // At most 63 units, the last at bytes 128 and 129; bytes 130 and 131 stay zero as the NUL before
  // the car at 132.
  const size_t units = std::min(record.name.size(), static_cast<size_t>(kPlayerNameUnits - 1));
  for (size_t i = 0; i < units; ++i) PutUnit(&out[4 + 2 * i], record.name[i]);
  WriteWireInt(&out[132], record.car);
  WriteWireInt(&out[136], record.colour);
  // Bytes 141 to 143 stay zero and fill the record up to 144.
  out[140] = record.ready;
  return out;
}

bool DecodePlayerRecord(const void* data, int32_t size, qzPlayerRecord& out) {
  if (size != kPlayerRecordSize) return false;
  const auto* bytes = static_cast<const uint8_t*>(data);
  out.clientId = ReadWireInt(bytes);
  out.name.clear();
  // The unit count bounds the loop, so a name without a NUL ends at byte 132 and does not run into
  // the car.
  for (int32_t i = 0; i < kPlayerNameUnits; ++i) {
    const char16_t unit = GetUnit(bytes + 4 + 2 * i);
    if (unit == 0) break;
    out.name.push_back(unit);
  }
  out.car = ReadWireInt(bytes + 132);
  out.colour = ReadWireInt(bytes + 136);
  out.ready = bytes[140];
  return true;
}

std::array<uint8_t, kStartRecordSize> EncodeStartRecord(const qzStartRecord& record) {
  std::array<uint8_t, kStartRecordSize> out{};
  WriteWireInt(&out[0], record.firstId);
  WriteWireInt(&out[4], record.seed);
  return out;
}

bool DecodeStartRecord(const void* data, int32_t size, qzStartRecord& out) {
  if (size != kStartRecordSize) return false;
  const auto* bytes = static_cast<const uint8_t*>(data);
  out.firstId = ReadWireInt(bytes);
  out.seed = ReadWireInt(bytes + 4);
  return true;
}

std::vector<uint8_t> EncodeChat(const qzWideString& text) {
  std::vector<uint8_t> out(text.size() * 2);
  for (size_t i = 0; i < text.size(); ++i) PutUnit(&out[2 * i], text[i]);
  return out;
}

qzWideString DecodeChat(const void* data, int32_t size) {
  qzWideString text;
  if (!data || size < 2) return text;
  const auto* bytes = static_cast<const uint8_t*>(data);
  // Whole units only: 5 bytes give 2 characters.
  text.resize(static_cast<size_t>(size / 2));
  for (size_t i = 0; i < text.size(); ++i) text[i] = GetUnit(bytes + 2 * i);
  return text;
}
