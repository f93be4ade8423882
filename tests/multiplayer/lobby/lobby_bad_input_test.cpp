// What a hostile or broken peer sends a lobby: a table of frames from a host
// into a client lobby and from a client into a host lobby. None crashes the
// lobby; each ends as the row says.
#include <climits>
#include <functional>

#include "frontend/mission_select.h"
#include "tests/multiplayer/lobby/lobby_fixture.h"

namespace {

// The records the game writes itself were checked against the descriptions
// (lobby_records_test.cpp); only texts no writer of the game makes are built
// by hand here.
Bytes Player(int32_t clientId, const std::u16string& name, int32_t car, int32_t colour) {
  // The game's own encoder lays out the record, so the bytes are well formed and only the values
  // are odd.
  const auto record = EncodePlayerRecord(qzPlayerRecord{clientId, name, car, colour, 0});
  return Bytes(record.begin(), record.end());
}

// A record whose name fills all 64 units, without a NUL.
Bytes FullNamePlayer(int32_t clientId, char16_t letter) {
  Bytes record = Player(clientId, u"", 0, 0);
  // The name starts after the 4-byte client ID, two bytes a unit with the low byte first. Unit 0
  // is at bytes 4 and 5, unit 63 at 130 and 131. Every unit is overwritten, so no terminator is
  // left from the empty name. Only the low byte of the letter is kept, so it must be below 256.
  for (int i = 0; i < 64; ++i) {
    record[4 + 2 * i] = static_cast<uint8_t>(letter);
    record[5 + 2 * i] = 0;
  }
  return record;
}

// Announces a player. The client lobby needs this before a player record for the same ID has a row
// to change.
Bytes Connect(int32_t clientId) {
  qzConnectMessage message;
  message.clientId = clientId;
  message.accepted = 1;
  const auto bytes = EncodeConnectMessage(message);
  return Bytes(bytes.begin(), bytes.end());
}

// Contact, slide state and mission go in unchecked, so a row can pass values out of range. The
// name arrives as hex, which lets it fill its field without a terminator.
Bytes HostRecord(const std::string& nameHex, int32_t contact, int32_t slide, int32_t mission) {
  const Bytes block = ConstructBuild("block", "text=" + NarrowHex("Sixteen letters!") + " money=900 respect=400" +
                                                  " homies=4 progress=5 contact=" + std::to_string(contact) +
                                                  " slide=" + std::to_string(slide) +
                                                  " mission=" + std::to_string(mission) + " players=2 maxPlayers=4");
  // The block is built first, because the host record takes it as a nested field in hex, 52 bytes
  // long.
  return ConstructBuild("host", "gameName=" + nameHex + " block=" + Hex(block.data(), 52));
}

Bytes StartBytes(int32_t firstId, int32_t seed) {
  const auto bytes = EncodeStartRecord(qzStartRecord{firstId, seed});
  return Bytes(bytes.begin(), bytes.end());
}

using Frames = std::vector<std::pair<const qzTypeRecord*, Bytes>>;

// The rows' lambdas sit in the class that TEST_F derives from this one. C++ lets that class reach
// protected members through its own type but not through a LobbyBadInput reference, so the members
// used that way are made public here.
class LobbyBadInput : public ScriptedLobbyTest {
 public:
  // What the table's rows reach through the fixture they are handed.
  using LobbyTest::hubs;
  using ScriptedLobbyTest::Take;
};

TEST_F(LobbyBadInput, FramesFromAHostIntoAClientLobby) {
  const struct Row {
    const char* name;
    Frames frames;
    std::function<void(LobbyBadInput&, qzNewCarMPSection&)> check;
  } rows[] = {
      {"a name of 64 units without a NUL reads as 64 characters",
       {{&qzConnectMessageMessage, Connect(20)}, {&qzPlayerMessageMessage, FullNamePlayer(20, u'x')}},
       [](LobbyBadInput&, qzNewCarMPSection& l) { EXPECT_EQ(l.players.at(0).name, std::u16string(64, u'x')); }},
      {"an unknown car hash is listed as such; colours 99 and -5 are kept",
       {{&qzConnectMessageMessage, Connect(20)},
        {&qzConnectMessageMessage, Connect(21)},
        {&qzPlayerMessageMessage, Player(20, u"Ana", 0x1234567, 99)},
        {&qzPlayerMessageMessage, Player(21, u"Bo", 0, -5)}},
       [](LobbyBadInput&, qzNewCarMPSection& l) {
         // Column 1 shows the car's name. Neither 0x1234567 nor 0 matches a car in the test
         // folder, so both rows show the fallback text.
         EXPECT_EQ(Cells(l, 1), (std::vector<std::string>{"no such car", "no such car"}));
         EXPECT_EQ(l.players.at(0).colour, 99);
         EXPECT_EQ(l.players.at(1).colour, -5);
       }},
      {"a record for a player never announced changes nothing",
       {{&qzPlayerMessageMessage, Player(33, u"Ghost", 0, 0)}},
       [](LobbyBadInput&, qzNewCarMPSection& l) { EXPECT_TRUE(l.players.empty()); }},
      {"chat lines of 1 and 1,023 characters are listed whole",
       {{&qzChatMessageMessage, EncodeChat(u"!")}, {&qzChatMessageMessage, EncodeChat(std::u16string(1023, u'c'))}},
       [](LobbyBadInput&, qzNewCarMPSection& l) {
         // Order counts as well: the short line was sent first and is listed first.
         EXPECT_EQ(Chat(l), (std::vector<std::string>{"!", std::string(1023, 'c')}));
       }},
      {"a flood of chat keeps the newest 500 lines", Frames(501, {&qzChatMessageMessage, EncodeChat(u"flood")}),
       [](LobbyBadInput&, qzNewCarMPSection& l) { EXPECT_EQ(l.chatList.items.size(), 500u); }},
      {"six connects with repeated IDs list four players, each once",
       {{&qzConnectMessageMessage, Connect(20)},
        {&qzConnectMessageMessage, Connect(20)},
        {&qzConnectMessageMessage, Connect(21)},
        {&qzConnectMessageMessage, Connect(22)},
        {&qzConnectMessageMessage, Connect(23)},
        {&qzConnectMessageMessage, Connect(24)}},
       [](LobbyBadInput&, qzNewCarMPSection& l) {
         // The second 20 adds nothing, 21 to 23 fill the list to four, and 24 finds no room. The
         // widget's rows must agree with the player list.
         std::vector<int32_t> ids;
         for (const qzLobbyPlayer& p : l.players) ids.push_back(p.clientId);
         EXPECT_EQ(ids, (std::vector<int32_t>{20, 21, 22, 23})) << "a hostile host cannot add rows without end";
         EXPECT_EQ(l.playerList.rows.size(), 4u);
       }},
      {"a game name of 64 characters without a NUL, contact 99 and mission -5",
       {{&qzHostMessageMessage, HostRecord(NarrowHex(std::string(64, 'G')), 99, 0, -5)}},
       [](LobbyBadInput& t, qzNewCarMPSection& l) {
         EXPECT_EQ(l.gameName.GetText(), std::u16string(64, u'G'));
         qzMissionSelect& missions = t.hubs[0]->Menu()->Missions();
         // Contact 99 is brought down to the last valid index instead of being used as it came.
         EXPECT_EQ(missions.currentContact, 4) << "the last of the five";
         EXPECT_EQ(missions.SelectedMission(), nullptr) << "no mission row -5";
         // The fixture's own settings have respect 50 and homies 1, so 400 and 4 can only have
         // come from the host's block.
         EXPECT_EQ(t.hubs[0]->Menu()->respect, 400) << "the host's profile copy";
         EXPECT_EQ(t.hubs[0]->Menu()->homies, 4);
       }},
      {"contact -1 and slide state 7",
       {{&qzHostMessageMessage, HostRecord(NarrowHex("g"), -1, 7, 0)}},
       [](LobbyBadInput& t, qzNewCarMPSection&) {
         qzMissionSelect& missions = t.hubs[0]->Menu()->Missions();
         // Only the range is fixed here, not which contact a -1 turns into.
         EXPECT_GE(missions.currentContact, 0);
         EXPECT_LE(missions.currentContact, 4);
       }},
      {"a start record only reaches the log until the game start exists",
       {{&qzStartLoadMessageMessage, StartBytes(INT32_MIN, 0)}},
       [](LobbyBadInput& t, qzNewCarMPSection&) { EXPECT_FALSE(t.hubs[0]->Menu()->leaving); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    qzNewCarMPSection& lobby = ClientLobby();
    // All of a row's frames are queued before the first step, so the lobby may meet them together,
    // in the order listed. ClientLobby has just set hostSocket to the new lobby's socket.
    for (const auto& [message, payload] : row.frames) Send(hostSocket, 1, *message, payload);
    for (int i = 0; i < 3; ++i) Step();
    row.check(*this, lobby);
    ClearHubs();
  }
}

TEST_F(LobbyBadInput, FramesFromAClientIntoAHostLobby) {
  const struct Row {
    const char* name;
    Frames frames;
    std::function<void(LobbyBadInput&, qzNewCarMPSection&, int)> check;
  } rows[] = {
      {"a record that claims another player's ID speaks for its sender",
       {{&qzPlayerMessageMessage, Player(0x7FFFFFFF, u"Ana", 0, 0)}},
       [](LobbyBadInput&, qzNewCarMPSection& l, int) { EXPECT_EQ(Names(l).at(1), "Ana"); }},
      {"a name of 64 units without a NUL is relayed and listed",
       {{&qzPlayerMessageMessage, FullNamePlayer(0, u'y')}},
       [](LobbyBadInput& t, qzNewCarMPSection& l, int peer) {
         // Index 0 is the host's own client and index 1 the peer, in every row of this table.
         EXPECT_EQ(l.players.at(1).name, std::u16string(64, u'y'));
         // The relay is read from the sender's own socket: the host sends the record back to the
         // client it came from as well.
         EXPECT_FALSE(Only(t.Take(peer), qzPlayerMessageMessage).empty());
       }},
      {"chat of 1,023 characters is refused by the wire; 1 character is relayed",
       {{&qzChatMessageMessage, EncodeChat(std::u16string(1023, u'c'))}, {&qzChatMessageMessage, EncodeChat(u"!")}},
       [](LobbyBadInput& t, qzNewCarMPSection&, int peer) {
         std::vector<std::u16string> lines;
         // The host puts the sender's name and a colon before the text. This peer never sent a
         // player record, so its name is empty and "!" becomes ": !". One entry in the list shows
         // that the long line was not relayed while the next one still was.
         for (const SentFrame& f : Only(t.Take(peer), qzChatMessageMessage))
           lines.push_back(DecodeChat(f.payload.data(), static_cast<int32_t>(f.payload.size())));
         EXPECT_EQ(lines, (std::vector<std::u16string>{u": !"})) << "the nameless sender's line alone";
       }},
      {"a departure names only its sender",
       {{&qzDisconnectMessageMessage, Int32Bytes(1)}},
       [](LobbyBadInput&, qzNewCarMPSection& l, int) {
         // Host and peer make two rows, and the goodbye takes away one. The 1 in the payload does
         // not choose whose.
         EXPECT_EQ(l.players.size(), 1u) << "the host's own row stays";
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    qzNewCarMPSection& lobby = HostLobby();
    // Peer needs the listener that HostLobby has just set, and steps once so that the connection
    // is accepted before any frame is fed to it.
    const int peer = Peer();
    // Discards what the host sent on joining, so that the checks see only the answers to the row's
    // frames.
    Take(peer);
    for (const auto& [message, payload] : row.frames) Send(peer, 0, *message, payload);
    for (int i = 0; i < 4; ++i) Step();
    row.check(*this, lobby, peer);
    ClearHubs();
  }
}

}  // namespace
