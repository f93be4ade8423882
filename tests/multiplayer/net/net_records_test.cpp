// The beacon, connect and disconnect records on the wire, checked against
// the construct descriptions in net_formats.py in both directions.
#include "multiplayer/net/net_records.h"

#include <gtest/gtest.h>

#include "multiplayer/net/wire_table.h"
#include "tests/multiplayer/net/net_fixture.h"

namespace {

std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(NetRecords, BeaconCarriesTheListenersFieldsAndZerosWhereNothingIs) {
  qzServerMessage message;
  message.gameId = 0x022B00B2;
  message.hostId = 99;  // the host's own ID goes out, not the listener's
  message.hostName = u"netpeer";
  for (int i = 0; i < kGameBlockSize; ++i) message.block[static_cast<size_t>(i)] = static_cast<uint8_t>(200 + i);
  const qzBeaconBytes beacon = EncodeBeacon(message, -123456789, 24958);
  auto fields = ConstructParse("beacon", Bytes(beacon.begin(), beacon.end()));
  EXPECT_EQ(fields["gameId"], "36372658");
  EXPECT_EQ(fields["hostId"], "-123456789");
  EXPECT_EQ(fields["port"], "24958");
  Bytes name = Bytes{'n', 'e', 't', 'p', 'e', 'e', 'r'};
  name.resize(64, 0);
  EXPECT_EQ(fields["hostName"], Hex(name.data(), name.size()));
  EXPECT_EQ(fields["block"], Hex(message.block.data(), message.block.size()));
}

TEST(NetRecords, BeaconNameIsCutTo63NarrowCharactersWithItsNul) {
  qzServerMessage message;
  message.hostName = qzWideString(70, u'x');
  message.hostName[1] = u'\x20AC';  // not on the narrow code page
  message.hostName[2] = u'\xE9';
  const qzBeaconBytes beacon = EncodeBeacon(message, 0, 0);
  const Bytes name(beacon.begin() + 12, beacon.begin() + 76);
  EXPECT_EQ(name[0], 'x');
  EXPECT_EQ(name[1], '?');
  EXPECT_EQ(name[2], 0xE9);
  EXPECT_EQ(Text(Bytes(name.begin() + 3, name.begin() + 63)), std::string(60, 'x'));
  EXPECT_EQ(name[63], 0) << "the 64th byte ends the name";

  // A name that holds a NUL ends there; the rest of the field is zeros.
  message.hostName = qzWideString(u"ab\0cd", 5);
  const qzBeaconBytes cut = EncodeBeacon(message, 0, 0);
  EXPECT_EQ(Bytes(cut.begin() + 12, cut.begin() + 16), (Bytes{'a', 'b', 0, 0}));
}

TEST(NetRecords, BeaconFromAPeerIsReadWithinItsBytes) {
  struct Case {
    const char* what;
    std::string nameHex;  // the 64 name bytes as built by the description
    qzWideString name;
  };
  const Case cases[] = {
      {"a short name",
       "48"
       "6f"
       "73"
       "74",
       u"Host"},
      {"no NUL in the name field: 63 bytes are read, the 64th is not", std::string(63 * 2, '4') + "42",
       qzWideString(63, u'D')},
      {"bytes after the NUL are not part of it",
       "41"
       "00"
       "42"
       "43",
       u"A"},
      {"bytes above 0x7F widen byte for byte",
       "e9"
       "ff",
       u"\xE9\xFF"},
  };
  for (const Case& c : cases) {
    Bytes bytes = ConstructBuild(
        "beacon", "gameId=0x022B00B2 hostId=-7 port=24958 hostName=" + c.nameHex + " block=" + std::string(128, '5'));
    ASSERT_EQ(bytes.size(), 140u) << c.what;
    qzServerMessage out;
    out.address = u"1.2.3.4";
    ASSERT_TRUE(DecodeBeacon(bytes.data(), static_cast<int32_t>(bytes.size()), out)) << c.what;
    EXPECT_EQ(out.hostName, c.name) << c.what;
    EXPECT_EQ(out.gameId, 0x022B00B2) << c.what;
    EXPECT_EQ(out.hostId, -7) << c.what;
    EXPECT_EQ(out.port, 24958) << c.what;
    EXPECT_EQ(out.block[0], 0x55) << c.what;
    EXPECT_EQ(out.block[63], 0x55) << c.what;
    EXPECT_EQ(out.address, u"1.2.3.4") << "the receiver fills the address";
  }

  // A datagram of any other length is no beacon.
  for (int32_t size : {0, 12, 139, 141, 65536}) {
    const Bytes bytes(static_cast<size_t>(size), 0x41);
    qzServerMessage out;
    EXPECT_FALSE(DecodeBeacon(bytes.data(), size, out)) << size;
  }
}

TEST(NetRecords, ConnectRecordTravelsAsTwentyBytesWithoutItsAddress) {
  qzConnectMessage message;
  message.clientId = -2;
  message.address = u"10.0.0.7";
  message.accepted = 1;
  message.validated = 1;
  const auto wire = EncodeConnectMessage(message);
  // The description's constant fields make the parse fail unless bytes 4-15
  // and the padding are zeros.
  auto fields = ConstructParse("connect", Bytes(wire.begin(), wire.end()));
  EXPECT_EQ(fields["clientId"], "-2");
  EXPECT_EQ(fields["accepted"], "1");
  EXPECT_EQ(fields["validated"], "1");

  // What another machine left in bytes 4-15 and the padding is not read.
  Bytes peer = ConstructBuild("connect", "clientId=41 accepted=1 validated=0");
  // Never written past what the description built, whatever it built.
  ASSERT_EQ(peer.size(), 20u);
  for (int i = 4; i < 16; ++i) peer[static_cast<size_t>(i)] = 0xCC;
  peer[18] = peer[19] = 0xDD;
  qzConnectMessage out;
  out.address = u"stale";
  ASSERT_TRUE(DecodeConnectMessage(peer.data(), 20, out));
  EXPECT_EQ(out.clientId, 41);
  EXPECT_EQ(out.accepted, 1);
  EXPECT_EQ(out.validated, 0);
  EXPECT_TRUE(out.address.empty());
  EXPECT_FALSE(DecodeConnectMessage(peer.data(), 19, out));
  peer.push_back(0);
  EXPECT_FALSE(DecodeConnectMessage(peer.data(), 21, out));
}

TEST(NetRecords, DisconnectRecordIsOneClientId) {
  const auto wire = EncodeDisconnectMessage(qzDisconnectMessage{0x01020304});
  EXPECT_EQ(ConstructParse("disconnect", Bytes(wire.begin(), wire.end()))["clientId"], "16909060");
  const Bytes peer = ConstructBuild("disconnect", "clientId=-9");
  ASSERT_EQ(peer.size(), 4u);
  qzDisconnectMessage out;
  ASSERT_TRUE(DecodeDisconnectMessage(peer.data(), 4, out));
  EXPECT_EQ(out.clientId, -9);
  EXPECT_FALSE(DecodeDisconnectMessage(peer.data(), 3, out));
}

TEST(NetRecords, MessageIdsAreTheHashesOfTheNames) {
  // The description hashes the names on its own; every message of the wire
  // table must carry the same ID on both sides.
  std::string names;
  for (int32_t row = 0; row < WireTableSize(); ++row)
    names += " " + qzWideToUtf8(WireMessageName(WireTableMessage(row)));
  const std::string out = NetFormats("ids" + names);
  std::string expected;
  for (int32_t row = 0; row < WireTableSize(); ++row) expected += std::to_string(WireTableMessage(row)) + "\n";
  EXPECT_EQ(out, expected);
}

}  // namespace
