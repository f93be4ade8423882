// One lobby over the scripted sockets, its peers played frame by frame: what
// a newcomer is sent, what the host relays, the pings' limits, and what a
// hostile host or client can and cannot make a lobby do. Records are built
// and read with the construct descriptions (net_formats.py).
#include "engine/core/hash.h"
#include "tests/multiplayer/lobby/lobby_fixture.h"
#include "tests/support/log_capture.h"

namespace {

// A player record as a client sends it.
Bytes PlayerBytes(const std::u16string& name, int32_t car, int32_t colour, int ready) {
  return ConstructBuild("player", "clientId=0 name=" + WideHex(name) + " car=" + std::to_string(car) +
                                      " colour=" + std::to_string(colour) + " ready=" + std::to_string(ready));
}

std::string Field(const std::map<std::string, std::string>& fields, const std::string& name) {
  auto it = fields.find(name);
  return it == fields.end() ? std::string("(none)") : it->second;
}

class ScriptedLobby : public ScriptedLobbyTest {};

TEST_F(ScriptedLobby, ANewcomerLearnsEveryPlayerThenTheGameThenItsOwnArrival) {
  qzNewCarMPSection& host = HostLobby(u"Olvek");
  const int ana = Peer(), bo = Peer();
  Send(ana, 0, qzPlayerMessageMessage, PlayerBytes(u"Ana", HashNameUpper(u"Beta"), 1, 1));
  Send(bo, 0, qzPlayerMessageMessage, PlayerBytes(u"Bo", 12345, 0, 0));
  for (int i = 0; i < 3; ++i) Step();
  ASSERT_EQ(host.players.size(), 3u);
  ASSERT_EQ(Names(host), (std::vector<std::string>{"Olvek", "Ana", "Bo"}));

  const int cy = Peer();
  const std::vector<SentFrame> frames = Take(cy);
  const int32_t cyId = host.players[3].clientId;
  std::vector<int32_t> kinds;
  for (const SentFrame& f : frames) kinds.push_back(f.messageId);
  const int32_t login = qzLoginMessage.id, connect = qzConnectMessageMessage.id, player = qzPlayerMessageMessage.id,
                record = qzHostMessageMessage.id;
  ASSERT_EQ(kinds, (std::vector<int32_t>{login, connect, player, connect, player, connect, player, record, connect}))
      << "qzLogin, three present players with their records, the host record, then Cy's own arrival";
  for (const SentFrame& f : frames) EXPECT_EQ(f.target, 1) << "to the client's listener";
  EXPECT_EQ(Field(ConstructParse("login", frames[0].payload), "clientId"), std::to_string(cyId));
  const char* names[3] = {"Olvek", "Ana", "Bo"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(names[i]);
    const auto c = ConstructParse("connect", frames[1 + 2 * i].payload);
    const auto p = ConstructParse("player", frames[2 + 2 * i].payload);
    EXPECT_EQ(Field(c, "clientId"), std::to_string(host.players[static_cast<size_t>(i)].clientId));
    EXPECT_EQ(Field(c, "accepted"), "1");
    EXPECT_EQ(Field(p, "clientId"), Field(c, "clientId"));
    const std::u16string name = qzWideFromUtf8(names[i]);
    EXPECT_EQ(Field(p, "name"), WideHex(name) + std::string(256 - 4 * name.size(), '0'));
  }
  const auto anaRecord = ConstructParse("player", frames[4].payload);
  EXPECT_EQ(Field(anaRecord, "car"), std::to_string(HashNameUpper(u"Beta")));
  EXPECT_EQ(Field(anaRecord, "colour"), "1");
  EXPECT_EQ(Field(anaRecord, "ready"), "1");
  EXPECT_EQ(Field(ConstructParse("player", frames[2].payload), "ready"), "1") << "the host's own player is ready";
  const auto game = ConstructParse("host", frames[7].payload);
  EXPECT_EQ(Field(game, "gameName"), NarrowHex("Friday night") + std::string(128 - 24, '0'));
  const auto block =
      ConstructParse("block", Concat({Bytes(frames[7].payload.begin() + 64, frames[7].payload.end()), Bytes(12, 0)}));
  EXPECT_EQ(Field(block, "text"), NarrowHex("Corvantis race") + "0000");
  EXPECT_EQ(Field(block, "money"), "700");
  EXPECT_EQ(Field(block, "respect"), "50");
  EXPECT_EQ(Field(block, "homies"), "1");
  EXPECT_EQ(Field(block, "progress"), "2");
  EXPECT_EQ(Field(block, "players"), "3") << "before Cy's row";
  EXPECT_EQ(Field(block, "maxPlayers"), "4");
  EXPECT_EQ(Field(ConstructParse("connect", frames[8].payload), "clientId"), std::to_string(cyId));

  // The others hear of Cy; the unknown car shows as such.
  const std::vector<SentFrame> toAna = Only(Take(ana), qzConnectMessageMessage);
  ASSERT_FALSE(toAna.empty());
  EXPECT_EQ(Field(ConstructParse("connect", toAna.back().payload), "clientId"), std::to_string(cyId));
  EXPECT_EQ(Cells(host, 1)[2], "no such car");
}

TEST_F(ScriptedLobby, TheHostRelaysRecordsAndChatWithTheSendersOwnIdAndName) {
  qzNewCarMPSection& host = HostLobby(u"Olvek");
  const int ana = Peer(), bo = Peer();
  const int32_t anaId = host.players[1].clientId;
  Take(bo);
  // Ana claims Bo's client ID: the host writes her own in.
  Bytes record = PlayerBytes(u"Ana", 0, 0, 0);
  WriteWireInt(record.data(), host.players[2].clientId);
  Send(ana, 0, qzPlayerMessageMessage, record);
  Send(ana, 0, qzChatMessageMessage, EncodeChat(u"hi"));
  Send(ana, 0, qzPlayerMessageMessage, PlayerBytes(u"Anna", 0, 0, 0));
  for (int i = 0; i < 3; ++i) Step();
  const std::vector<SentFrame> toBo = Take(bo);
  int fromAna = 0;
  for (const SentFrame& f : Only(toBo, qzPlayerMessageMessage)) {
    const auto fields = ConstructParse("player", f.payload);
    EXPECT_NE(Field(fields, "clientId"), std::to_string(host.players[2].clientId)) << "nobody speaks for Bo";
    fromAna += Field(fields, "clientId") == std::to_string(anaId);
  }
  EXPECT_EQ(fromAna, 2) << "both of Ana's records, as hers";
  std::vector<std::string> chat;
  for (const SentFrame& f : Only(toBo, qzChatMessageMessage))
    chat.push_back(qzWideToUtf8(DecodeChat(f.payload.data(), static_cast<int32_t>(f.payload.size()))));
  EXPECT_EQ(chat, (std::vector<std::string>{"Ana joined", "Ana: hi", "Ana is now Anna"}));
  EXPECT_EQ(Names(host)[1], "Anna");
}

TEST_F(ScriptedLobby, PingsKeepPlayersUntilFiveSecondsOfSilenceOnEitherSide) {
  // The host: a row goes 10 s after its ping, or after its arrival when it
  // never pinged (a newcomer's machine builds its hub after it connected);
  // the host's own row never goes.
  qzNewCarMPSection& host = HostLobby(u"Olvek");
  const int ana = Peer();
  Play(5.0f);
  const int bo = Peer();
  Send(bo, 0, qzLobbyPingMessageMessage, {0});
  Step(0.0f);
  EXPECT_EQ(Only(Take(bo), qzLobbyPingMessageMessage).size(), 1u) << "answered";
  Take(ana);
  Play(4.9f);
  EXPECT_EQ(host.players.size(), 3u) << "ten seconds for a newcomer's first ping";
  Step(0.2f);
  ASSERT_EQ(host.players.size(), 2u) << "Ana never pinged";
  EXPECT_FALSE(fake.Get(ana).open) << "her connection is closed";
  Step(0.0f);  // the next flush
  EXPECT_EQ(Only(Take(bo), qzDisconnectMessageMessage).size(), 1u) << "Bo hears she left";
  Play(4.7f);
  EXPECT_EQ(host.players.size(), 2u) << "Bo's ping holds for 10 s";
  Step(0.3f);
  EXPECT_EQ(host.players.size(), 1u);
  EXPECT_EQ(host.players[0].clientId, host.hostClientId);
  Play(50.0f);
  EXPECT_EQ(host.players.size(), 1u) << "the host's own row stays";
}

TEST_F(ScriptedLobby, AClientPingsAtOnceAndGivesTheHostUpFiveSecondsAfterAnUnansweredPing) {
  qzNewCarMPSection& lobby = ClientLobby();
  Step(0.5f);
  EXPECT_EQ(Only(Take(hostSocket), qzLobbyPingMessageMessage).size(), 1u) << "the first frame pings";
  // Answered, the next ping goes five seconds after the last one went.
  Send(hostSocket, 1, qzLobbyPingMessageMessage, {0});
  Step(0.5f);
  EXPECT_EQ(lobby.pingSent, 0);
  Play(4.5f);
  EXPECT_TRUE(Only(Take(hostSocket), qzLobbyPingMessageMessage).empty());
  Step(0.5f);
  EXPECT_EQ(Only(Take(hostSocket), qzLobbyPingMessageMessage).size(), 1u);
  Play(5.0f);
  EXPECT_FALSE(hubs[0]->Menu()->leaving) << "five seconds after the ping exactly the host still counts";
  Step(0.01f);
  EXPECT_TRUE(hubs[0]->Menu()->leaving);
  EXPECT_NE(dynamic_cast<qzMPScreen*>(engine.CurrentMLP()), nullptr) << "back at the host browser";
}

TEST_F(ScriptedLobby, AStallOfTheClientsOwnMachineIsNotTheHostsSilence) {
  // Eight seconds in one frame right after the ping went out: the client read
  // nothing meanwhile, and the host's answer is in its socket. Counting the
  // whole stall as silence sent the player back to the host browser.
  ClientLobby();
  Step(0.5f);
  ASSERT_EQ(Only(Take(hostSocket), qzLobbyPingMessageMessage).size(), 1u);
  Send(hostSocket, 1, qzLobbyPingMessageMessage, {0});
  Step(8.0f);
  Step();
  EXPECT_FALSE(hubs[0]->Menu()->leaving);
  EXPECT_EQ(Only(Take(hostSocket), qzLobbyPingMessageMessage).size(), 1u)
      << "the answer was read, and the next ping, overdue, went at once";
  // Truly silent, it still gives the host up five seconds of play later.
  Play(4.9f);
  EXPECT_FALSE(hubs[0]->Menu()->leaving);
  Play(0.5f);
  EXPECT_TRUE(hubs[0]->Menu()->leaving);
}

TEST_F(ScriptedLobby, AStallOfTheHostsOwnMachineDropsNoPingingClient) {
  qzNewCarMPSection& host = HostLobby(u"Olvek");
  const int ana = Peer();
  Send(ana, 0, qzLobbyPingMessageMessage, {0});
  Step(0.0f);
  Play(4.5f);
  Send(ana, 0, qzLobbyPingMessageMessage, {0});  // sent on time, read after the stall
  Step(12.0f);
  Step();
  EXPECT_EQ(host.players.size(), 2u);
  EXPECT_TRUE(fake.Get(ana).open);
}

}  // namespace
