// The lobby's record readers and "CONNECT"'s argument on arbitrary bytes:
// what is read stays within what was given, texts end within their fields,
// and a record written back reads the same.
#include <cstddef>
#include <cstdint>

#include "multiplayer/browser/mp_screen.h"
#include "multiplayer/lobby/lobby_records.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

bool SameBlock(const qzGameBlock& a, const qzGameBlock& b) {
  return a.text == b.text && a.money == b.money && a.respect == b.respect && a.homies == b.homies &&
         a.progress == b.progress && a.contact == b.contact && a.slide == b.slide && a.mission == b.mission &&
         a.players == b.players && a.maxPlayers == b.maxPlayers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const auto n = static_cast<int32_t>(size);
  if (size >= kGameBlockSize) {
    const qzGameBlock block = DecodeGameBlock(data);
    Check(block.text.size() <= 16);
    // A text of 16 characters comes back cut to 15; shorter ones whole.
    if (block.text.size() < 16) Check(SameBlock(DecodeGameBlock(EncodeGameBlock(block).data()), block));
  }
  qzHostRecord host;
  if (DecodeHostRecord(data, n, host)) {
    Check(size == kHostRecordSize && host.gameName.size() <= 64);
    qzHostRecord again;
    Check(DecodeHostRecord(EncodeHostRecord(host).data(), kHostRecordSize, again));
    Check(again.gameName == host.gameName && again.block.mission == host.block.mission);
  }
  qzPlayerRecord player;
  if (DecodePlayerRecord(data, n, player)) {
    Check(size == kPlayerRecordSize && player.name.size() <= 64);
    qzPlayerRecord again;
    Check(DecodePlayerRecord(EncodePlayerRecord(player).data(), kPlayerRecordSize, again));
    Check(again.clientId == player.clientId && again.car == player.car && again.ready == player.ready);
    Check(again.name == player.name.substr(0, 63));
  }
  qzStartRecord start;
  if (DecodeStartRecord(data, n, start)) Check(size == kStartRecordSize);
  const qzWideString chat = DecodeChat(data, n);
  Check(chat.size() == size / 2 || size < 2);
  Check(EncodeChat(chat).size() == chat.size() * 2);

  qzWideString argument(data, data + size), hostText;
  int32_t port = -7;
  if (ParseConnectArgument(argument, hostText, port)) Check(port >= 0 && port <= 65535);
  else Check(port == -7);
  return 0;
}
