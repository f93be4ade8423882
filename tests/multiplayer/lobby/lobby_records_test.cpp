// The lobby's records against the construct descriptions (net_formats.py),
// field by field: what the game writes is what the description builds, and
// what the description builds reads back; texts at the edges of their fields.
#include "multiplayer/lobby/lobby_records.h"

#include <gtest/gtest.h>

#include "tests/multiplayer/net/net_fixture.h"

namespace {

template <size_t N>
Bytes ToBytes(const std::array<uint8_t, N>& a) {
  return Bytes(a.begin(), a.end());
}

TEST(LobbyRecords, EachRecordIsWhatTheDescriptionBuildsAndReadsBack) {
  qzGameBlock block;
  block.text = u"Corvantis race";
  block.money = 700;
  block.respect = -50;
  block.homies = 2;
  block.progress = 3;
  block.contact = 1;
  block.slide = 2;
  block.mission = 4;
  block.players = 3;
  block.maxPlayers = 4;
  const Bytes blockBytes = ConstructBuild("block", "text=" + NarrowHex("Corvantis race") +
                                                       " money=700 respect=-50 homies=2 progress=3 contact=1 slide=2 "
                                                       "mission=4 players=3 maxPlayers=4");
  EXPECT_EQ(ToBytes(EncodeGameBlock(block)), blockBytes);
  const qzGameBlock read = DecodeGameBlock(blockBytes.data());
  EXPECT_EQ(read.text, block.text);
  EXPECT_EQ(read.respect, -50);
  EXPECT_EQ(read.maxPlayers, 4);

  const Bytes hostBytes =
      ConstructBuild("host", "gameName=" + NarrowHex("Friday night") + " block=" + Hex(blockBytes.data(), 52));
  EXPECT_EQ(ToBytes(EncodeHostRecord(qzHostRecord{u"Friday night", block})), hostBytes);
  qzHostRecord host;
  ASSERT_TRUE(DecodeHostRecord(hostBytes.data(), kHostRecordSize, host));
  EXPECT_EQ(host.gameName, u"Friday night");
  EXPECT_EQ(host.block.mission, 4);

  const Bytes playerBytes =
      ConstructBuild("player", "clientId=7 name=" + WideHex(u"Ana\u00e9\u4e00") + " car=-12345 colour=2 ready=1");
  EXPECT_EQ(ToBytes(EncodePlayerRecord(qzPlayerRecord{7, u"Ana\u00e9\u4e00", -12345, 2, 1})), playerBytes);
  qzPlayerRecord player;
  ASSERT_TRUE(DecodePlayerRecord(playerBytes.data(), kPlayerRecordSize, player));
  EXPECT_EQ(player.name, u"Ana\u00e9\u4e00");
  EXPECT_EQ(player.car, -12345);
  EXPECT_EQ(player.ready, 1);

  const Bytes startBytes = ConstructBuild("startload", "firstId=1003 seed=-7");
  EXPECT_EQ(ToBytes(EncodeStartRecord(qzStartRecord{1003, -7})), startBytes);

  const std::vector<uint8_t> chat = EncodeChat(u"hello");
  EXPECT_EQ(chat.size(), 10u) << "a chat payload of 10 bytes carries 5 characters";
  EXPECT_EQ(DecodeChat(chat.data(), 10), u"hello");
  EXPECT_EQ(DecodeChat(chat.data(), 9), u"hell") << "an odd last byte is no character";
  EXPECT_EQ(DecodeChat(chat.data(), 1), u"");

  // Wrong sizes are not records.
  for (int32_t size : {0, 115, 117}) EXPECT_FALSE(DecodeHostRecord(hostBytes.data(), size, host)) << size;
  for (int32_t size : {0, 143, 145}) EXPECT_FALSE(DecodePlayerRecord(playerBytes.data(), size, player)) << size;
  qzStartRecord start;
  EXPECT_FALSE(DecodeStartRecord(startBytes.data(), 7, start));
}

TEST(LobbyRecords, TextsAtTheEdgesOfTheirFields) {
  // A game name of 70 characters fills all 64 bytes without a NUL, and the
  // reader stops there.
  const std::u16string seventy(70, u'g');
  const auto host = EncodeHostRecord(qzHostRecord{seventy, qzGameBlock{}});
  EXPECT_EQ(std::count(host.begin(), host.begin() + 64, 'g'), 64);
  qzHostRecord back;
  ASSERT_TRUE(DecodeHostRecord(host.data(), kHostRecordSize, back));
  EXPECT_EQ(back.gameName, std::u16string(64, u'g'));
  // Narrow text keeps each character's low byte and widens byte for byte.
  const auto accented = EncodeHostRecord(qzHostRecord{u"\u01e9x", qzGameBlock{}});
  EXPECT_EQ(accented[0], 0xE9);
  ASSERT_TRUE(DecodeHostRecord(accented.data(), kHostRecordSize, back));
  EXPECT_EQ(back.gameName, u"\u00e9x");

  // A player name over 63 units goes out cut to 63 with its NUL; a record
  // whose 64 units hold no NUL reads as 64 characters and no further.
  const auto player = EncodePlayerRecord(qzPlayerRecord{1, std::u16string(80, u'n'), 0, 0, 0});
  EXPECT_EQ(player[4 + 2 * 62], 'n');
  EXPECT_EQ(player[4 + 2 * 63], 0);
  qzPlayerRecord read;
  ASSERT_TRUE(DecodePlayerRecord(player.data(), kPlayerRecordSize, read));
  EXPECT_EQ(read.name, std::u16string(63, u'n'));
  Bytes full = ConstructBuild("player", "clientId=1 name=" + WideHex(std::u16string(64, u'm')) + " car=77");
  ASSERT_TRUE(DecodePlayerRecord(full.data(), kPlayerRecordSize, read));
  EXPECT_EQ(read.name, std::u16string(64, u'm'));
  EXPECT_EQ(read.car, 77);

  // The block's text is at most 15 characters and a NUL going out. Coming
  // in, a text of 16 bytes without a NUL (a beacon or host record from
  // elsewhere) ends after its 16 bytes, not in the money that follows.
  const auto block = EncodeGameBlock(qzGameBlock{u"A text far longer than fifteen", 1});
  EXPECT_EQ(NarrowField(block.data(), 16), u"A text far long");
  EXPECT_EQ(block[15], 0);
  const Bytes unterminated = ConstructBuild("block", "text=" + NarrowHex("Sixteen letters!") + " money=1633771873");
  EXPECT_EQ(DecodeGameBlock(unterminated.data()).text, u"Sixteen letters!");
  EXPECT_EQ(DecodeGameBlock(unterminated.data()).money, 1633771873);
}

}  // namespace
