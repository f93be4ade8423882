// What a host may send the nodes of a client's mission: frames of any
// target, size and content carrying the pedestrian and car creations and
// relayed triggers, through the client's real receive path (the wire table refuses
// and logs what it must) into a client session whose scene holds a mission
// of creating, changing, hurting, arming, driving, resetting, destroying and
// ending nodes, on the projectile tests' ground with the sample figures and cars;
// then ten fixed steps. Nothing may crash or abort the physics library.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/files/read_stream.h"
#include "fuzz/fuzz_script_world.h"
#include "multiplayer/net/net_client.h"
#include "multiplayer/net/net_client_node.h"
#include "multiplayer/net/net_records.h"
#include "render/models/camera.h"
#include "script/car_actions.h"
#include "script/messages/create_ped_message.h"
#include "script/script_loading.h"
#include "script/script_nesting.h"
#include "script/serialize.h"
#include "script/trigger_messages.h"
#include "sys/net_fake_sockets.h"
#include "tools/script/mission_writer.h"
#include "world/session/game_session.h"
#include "world/session/player_list.h"

namespace {

// The client's mission: every node a host's frames may reach, and what they
// answer and act on. The writer writes only what the roots reach, so each
// node no other node names is a root.
const char* const kMission = R"(roots p r e a x
node p qzCreatePed
 type "BOB"
 position 10 0 10
 animation "Wave.QZA"
 target q
 targets m
node q qzCreatePed
 type "NOBODY"
 position -10 0 10
 rotation 0 1 0 0
node m qzModifyPed
 setMode 1
 mode 4
 setAnimation 1
 animation "Pray.QZA"
 subjects p q
 targets c
node c qzCreateCharacter
 name "Olvek"
 position 0 0 40
 spawn 1
 targets h
node h qzHurtEntity
 subjects p c
 source q
 damage 30
 targets g
node g qzGiveItem
 subjects p c
 kind 10
node r qzResetTrigger
 targets k p
node k qzCountTrigger
 limit 2
 targets d
node d qzDestroyEntity
 targets p q c
node e qzEndGame
 targets r
node a qzCreateCar
 type "Scooter1"
 position 0 0 60
 colour 1
 driver "Olvek"
 targets v
node v qzCreateAIDriver
 aiTargets c
 allowWeapons 1
node x qzCreateTextMessage
 key 72001
 targets y
node y qzCutSceneBars
 targets z
node z qzScreenImage
 wait 0.05
 targets w
node w qzHUDLink
 kind 2
 sources a
 targets o
node o qzCreateSound
 sound "Hit_*.WAV"
 spatial 1
 looped 1
 attach a
 targets u n l t
node u qzDestroySound
 targets o
node n qzPlayMusic
 music "Intro.OGG"
node l qzLoadSky
 sky "Night1"
node t qzCreateCamera
 target a
 fovTime 0.05
)";
// In the order the writer numbers them (depth first from the roots): the
// car nodes, then the screen, sound, sky and camera nodes come last, so older
// seeds still name the nodes they were written for.
const char* const kNodes = "pqmchgrkdeavxyzwounlt";

// The messages a frame carries: the node messages a host sends, then one
// the input names.
const int32_t kMessages[] = {qzCreatePedMessageMessage.id, qzTriggerMessageMessage.id, qzCreateCarMessageMessage.id};
constexpr int kMessageCount = static_cast<int>(sizeof(kMessages) / sizeof(kMessages[0]));

// At most this many frames an input: each may make a character, a
// pedestrian or a car, which reads its folder.
constexpr int kMostFrames = 24;

struct World : ClientScriptFuzzWorld {
  World() : ClientScriptFuzzWorld("corvantis_script_net_fuzz", kMission) {}
};

void PutInt(std::vector<uint8_t>& out, int32_t value) {
  uint8_t bytes[4];
  WriteWireInt(bytes, value);
  out.insert(out.end(), bytes, bytes + 4);
}

// Frames from the input: a target byte (a node of the mission, or an ID the
// next four bytes give), a message byte (the list's, or an ID from the
// input), a size byte and that many payload bytes as they come.
std::vector<uint8_t> Frames(const uint8_t* data, size_t size, int32_t firstNode) {
  std::vector<uint8_t> stream;
  size_t at = 0;
  auto byte = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
  auto word = [&]() -> int32_t {
    int32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<int32_t>(static_cast<uint32_t>(byte()) << (8 * i));
    return v;
  };
  const int32_t nodeCount = static_cast<int32_t>(std::string(kNodes).size());
  for (int frame = 0; frame < kMostFrames && at < size; ++frame) {
    const uint8_t t = byte();
    const int32_t target = t < 240 ? firstNode + t % nodeCount : word();
    const uint8_t m = byte();
    const int32_t message = m < 250 ? kMessages[m % kMessageCount] : word();
    const size_t length = std::min<size_t>(byte(), size - at);
    PutInt(stream, target);
    PutInt(stream, message);
    PutInt(stream, static_cast<int32_t>(length) + 12);
    stream.insert(stream.end(), data + at, data + at + length);
    at += length;
  }
  return stream;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1024) return 0;
  static World* world = new World;
  World& w = *world;
  ScriptFuzzWorld::Run inFolder(w);
  qzSetScriptDeliveryBudget(20000);
  const int32_t firstNode = w.LoadMission();
  sysFakeSockets fake;
  sysSetNet(&fake);
  {
    qzNetClient client;
    w.clientScene->SetConnection(&client);
    if (client.Connect(u"127.0.0.1", 24958)) {
      const std::vector<uint8_t> frames = Frames(data, size, firstNode);
      if (!frames.empty()) fake.Feed(client.Socket(), frames);
      for (int i = 0; i < 64 && !fake.Get(client.Socket()).incoming.empty() && client.IsConnected(); ++i)
        client.Poll(0.01f, true);
    }
    w.TenSteps();
    w.clientScene->SetConnection(nullptr);
  }
  sysSetNet(nullptr);
  w.EndRun();
  qzSetScriptDeliveryBudget(-1);
  return 0;
}
