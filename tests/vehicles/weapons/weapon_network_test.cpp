// Weapons in a network game, over the scripted sockets: on the host one
// trigger makes one fire frame for the clients and one local shot; on a
// client the host's frame makes that shot, and a wreck's last gasp is the
// host's alone. Frames built by the python3-construct descriptions make the
// host's shots on a client.
#include "effects/projectiles/airstrike.h"
#include "effects/projectiles/grenade.h"
#include "effects/projectiles/missile.h"
#include "multiplayer/net/net_client_node.h"
#include "multiplayer/net/net_host.h"
#include "multiplayer/net/net_host_node.h"
#include "multiplayer/net/wire_table.h"
#include "tests/multiplayer/net/net_fixture.h"
#include "tests/vehicles/weapons/weapon_fixture.h"
#include "vehicles/weapons/flamer.h"
#include "vehicles/weapons/launchers.h"
#include "vehicles/weapons/minigun.h"

class WeaponNetworkTest : public WeaponTest {
 protected:
  void SetUp() override {
    sysSetNet(&fake);
    WeaponTest::SetUp();
    hostNode.SetConnection(&host);
    ASSERT_TRUE(host.Start(u"", 24958, false));
    socket = fake.QueueConnection(host.ListeningSocket(), kPeerAddress);
    host.Poll(0.01f);
    ASSERT_EQ(host.Slots().size(), 1u);
  }
  void TearDown() override {
    session->hostScene = nullptr;
    session->clientScene = nullptr;
    WeaponTest::TearDown();
    sysSetNet(nullptr);
  }
  std::vector<SentFrame> Sent(int32_t messageId) {
    host.Flush();
    std::vector<SentFrame> out;
    for (const SentFrame& f : SplitFrames(fake.Get(socket).sent))
      if (f.messageId == messageId) out.push_back(f);
    return out;
  }

  sysFakeSockets fake;
  qzNetHostNode hostNode;
  qzNetHost host;
  qzNetClientNode clientNode;
  int socket = -1;
};

TEST_F(WeaponNetworkTest, OneTriggerOnTheHostIsOneFrameAndOneShotAndTheClientRepeatsIt) {
  session->hostScene = &hostNode;
  auto* rocket = static_cast<qzCarRocket*>(GiveRocketItem(car, 0));
  rocket->Trigger(false, true, false, false);
  EXPECT_EQ(InScene<qzRocket>().size(), 1u) << "one shot here";
  const std::vector<SentFrame> frames = Sent(qzRocketFireMessage.id);
  ASSERT_EQ(frames.size(), 1u) << "one frame for the clients";
  EXPECT_EQ(frames[0].target, rocket->GetId());
  auto fields = ConstructParse("launch", frames[0].payload);
  qzVector3 at;
  car->GetPosition(at);
  char position[96];
  std::snprintf(position, sizeof position, "%.1f,%.1f,%.1f", at.x, at.y, at.z);
  EXPECT_EQ(fields["position"].substr(0, 3), std::string(position).substr(0, 3));
  EXPECT_EQ(fields["aimDirection"], "0.0,0.0,-1.0");

  // The same frame on a client, whose own copy of the car fires nothing by itself.
  session->hostScene = nullptr;
  session->clientScene = &clientNode;
  qzCar* copy = MakeCar(qzVector3(200.0f, 0.0f, 0.0f), true);
  auto* mirror = static_cast<qzCarRocket*>(GiveRocketItem(copy, 0));
  Bytes payload = frames[0].payload;
  mirror->HandleMessage(qzRocketFireMessage.id, payload.data(), static_cast<int32_t>(payload.size()), 0);
  EXPECT_EQ(InScene<qzRocket>().size(), 2u);
  EXPECT_EQ(mirror->shotsFired, 1);

  copy->health = 0.0f;
  Step();
  EXPECT_EQ(mirror->shotsFired, 1) << "a client's wreck waits for the host's frame";
  EXPECT_EQ(mirror->rocketsLeft, 7) << "and leaves the count to the host's frames";
}

// The host's wreck fires its last gasp; the client's copy of that wreck may
// have run steps at health 0 before the reliable frame arrives (its state
// comes sooner, unreliably). It keeps its launcher meanwhile, so the wire
// table admits the frame and the rocket flies on the client too. A client
// that emptied the launcher itself dropped it at its next step, and the
// host's frame was refused for want of a target.
TEST_F(WeaponNetworkTest, AClientsWreckKeepsItsLauncherUntilTheHostsLastGaspArrives) {
  session->hostScene = &hostNode;
  GiveRocketItem(car, 0);
  car->health = 0.0f;
  Step();
  const std::vector<SentFrame> frames = Sent(qzRocketFireMessage.id);
  ASSERT_EQ(frames.size(), 1u) << "the host's last gasp";
  for (qzRocket* r : InScene<qzRocket>()) r->Release(nullptr);

  session->hostScene = nullptr;
  session->clientScene = &clientNode;
  qzCar* copy = MakeCar(qzVector3(200.0f, 0.0f, 0.0f), true);
  auto* mirror = static_cast<qzCarRocket*>(GiveRocketItem(copy, 0));
  copy->health = 0.0f;
  Steps(2);
  EXPECT_EQ(copy->GetWeapon(), mirror) << "the wreck still carries its launcher";
  EXPECT_TRUE(InScene<qzRocket>().empty()) << "and fires nothing by itself";

  // The frame as it arrives, addressed to the launcher (one ID on every
  // machine of a game; here the copy's).
  Bytes payload = frames[0].payload;
  const qzWireVerdict verdict = CheckWireFrame(qzNetDirection::ToClient, &Scene(), mirror->GetId(),
                                               qzRocketFireMessage.id, static_cast<int32_t>(payload.size()), 0);
  ASSERT_EQ(verdict.refusal, qzWireRefusal::None) << WireRefusalText(verdict.refusal);
  ASSERT_EQ(verdict.receiver, mirror);
  verdict.receiver->HandleMessage(qzRocketFireMessage.id, payload.data(), static_cast<int32_t>(payload.size()), 0);
  const std::vector<qzRocket*> rockets = InScene<qzRocket>();
  ASSERT_EQ(rockets.size(), 1u) << "the rocket flies";
  const qzVector3 launched = rockets[0]->sphere.GetPosition();
  Step();
  EXPECT_GT((rockets[0]->sphere.GetPosition() - launched).Length(), 0.0f);
}

TEST_F(WeaponNetworkTest, TheHostsWreckSendsItsLastGaspToTheClients) {
  session->hostScene = &hostNode;
  auto* missile = static_cast<qzCarMissile*>(GiveMissileItem(car, 0));
  car->health = 0.0f;
  Step();
  EXPECT_EQ(InScene<qzMissile>().size(), 1u);
  EXPECT_TRUE(missile->used);
  const std::vector<SentFrame> frames = Sent(qzMissileFireMessage.id);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].payload.size(), 60u);
  Steps(2);
  EXPECT_EQ(Sent(qzMissileFireMessage.id).size(), 1u) << "once";
}

// The host's frames read by the descriptions and built again from what they
// read, so no byte of ours travels: on a client each makes the host's shot,
// placed by the frame and not by the client's own copy of the car.
TEST_F(WeaponNetworkTest, FramesTheDescriptionsBuildGiveAClientTheHostsShots) {
  driver->aim.target = 0;
  driver->aimTargetCopy = 0;
  const auto rebuilt = [](const std::string& kind, const Bytes& payload) {
    std::string fields;
    for (const auto& [name, value] : ConstructParse(kind, payload))
      if (name != "zero") fields += name + "=" + value + " ";
    return ConstructBuild(kind, fields);
  };
  const auto deliver = [](qzCarWeapon& to, int32_t id, Bytes payload) {
    to.HandleMessage(id, payload.data(), static_cast<int32_t>(payload.size()), 0);
  };
  const qzDriver* hostDriver = driver;
  qzCar* copy = MakeCar(qzVector3(-300.0f, 0.0f, 200.0f), true);
  const auto onClient = [&](bool client) {
    session->hostScene = client ? nullptr : &hostNode;
    session->clientScene = client ? &clientNode : nullptr;
  };

  // The air strike, missile and rocket, each shot once on the host.
  struct Launcher {
    const char* kind;
    qzCarWeapon* (*give)(qzCar*, int32_t);
    int32_t message;
    const char* description;
  } const launchers[] = {{"air strike", &GiveAirStrikeItem, qzAirStrikeFireMessage.id, "airstrikefire"},
                         {"missile", &GiveMissileItem, qzMissileFireMessage.id, "launch"},
                         {"rocket", &GiveRocketItem, qzRocketFireMessage.id, "launch"}};
  for (const Launcher& l : launchers) {
    onClient(false);
    qzCarWeapon* weapon = l.give(car, 0);
    int32_t fire = 1;
    weapon->HandleMessage(qzCarWeaponFireMessage.id, &fire, 4, 0);
    const std::vector<SentFrame> frames = Sent(l.message);
    ASSERT_EQ(frames.size(), 1u) << l.kind;
    std::vector<qzVector3> hostShot;
    for (qzMissile* m : InScene<qzMissile>()) hostShot = {m->sphere.GetPosition(), m->direction};
    for (qzRocket* r : InScene<qzRocket>()) hostShot = {r->sphere.GetPosition(), r->direction};
    std::vector<int32_t> hostTargets;
    for (qzAirstrike* s : InScene<qzAirstrike>()) hostTargets.push_back(s->target);
    for (qzMissile* m : InScene<qzMissile>()) m->Release(nullptr);
    for (qzRocket* r : InScene<qzRocket>()) r->Release(nullptr);
    for (qzAirstrike* s : InScene<qzAirstrike>()) s->Release(nullptr);

    onClient(true);
    qzCarWeapon* mirror = l.give(copy, 0);
    deliver(*mirror, l.message, rebuilt(l.description, frames[0].payload));
    std::vector<qzVector3> clientShot;
    for (qzMissile* m : InScene<qzMissile>()) clientShot = {m->sphere.GetPosition(), m->direction};
    for (qzRocket* r : InScene<qzRocket>()) clientShot = {r->sphere.GetPosition(), r->direction};
    std::vector<int32_t> clientTargets;
    for (qzAirstrike* s : InScene<qzAirstrike>()) clientTargets.push_back(s->target);
    ASSERT_EQ(clientShot.size(), hostShot.size()) << l.kind;
    for (size_t i = 0; i < hostShot.size(); ++i)
      EXPECT_LT((clientShot[i] - hostShot[i]).Length(), 1e-4f) << l.kind << " from the host's car";
    EXPECT_EQ(clientTargets, hostTargets) << l.kind;
    EXPECT_FALSE(hostShot.empty() && hostTargets.empty()) << l.kind << ": the host shot";
    for (qzMissile* m : InScene<qzMissile>()) m->Release(nullptr);
    for (qzRocket* r : InScene<qzRocket>()) r->Release(nullptr);
    for (qzAirstrike* s : InScene<qzAirstrike>()) s->Release(nullptr);
  }

  // A mine.
  onClient(false);
  static_cast<qzCarMine*>(GiveMineItem(car, 0))->Throw(1.1f);
  std::vector<SentFrame> frames = Sent(qzMineFireMessage.id);
  ASSERT_EQ(frames.size(), 1u);
  ASSERT_EQ(InScene<qzMine>().size(), 1u);
  const qzMine* hostMine = InScene<qzMine>()[0];
  const qzVector3 start = hostMine->body->GetPosition(), velocity = hostMine->body->GetLinearVel();
  onClient(true);
  deliver(*GiveMineItem(copy, 0), qzMineFireMessage.id, rebuilt("minefire", frames[0].payload));
  ASSERT_EQ(InScene<qzMine>().size(), 2u);
  const qzMine* clientMine = InScene<qzMine>()[0] == hostMine ? InScene<qzMine>()[1] : InScene<qzMine>()[0];
  EXPECT_LT((clientMine->body->GetPosition() - start).Length(), 1e-4f);
  EXPECT_LT((clientMine->body->GetLinearVel() - velocity).Length(), 1e-3f);
  EXPECT_EQ(clientMine->fuse, hostMine->fuse);

  // The minigun's switch and aim, and the flame's switch.
  onClient(false);
  auto* gun = static_cast<qzCarMiniGun*>(GiveMiniGunItem(car, 0));
  gun->StartFiring();
  Step();
  frames = Sent(qzMiniGunFireMessage.id);
  ASSERT_EQ(frames.size(), 1u);
  const std::vector<SentFrame> aims = Sent(qzMiniGunDataMessage.id);
  ASSERT_EQ(aims.size(), 1u) << "a quarter second apart";
  onClient(true);
  auto* mirrorGun = static_cast<qzCarMiniGun*>(GiveMiniGunItem(copy, 0));
  deliver(*mirrorGun, qzMiniGunFireMessage.id, rebuilt("byte", frames[0].payload));
  EXPECT_TRUE(mirrorGun->firing);
  deliver(*mirrorGun, qzMiniGunDataMessage.id, rebuilt("minigundata", aims[0].payload));
  EXPECT_LT((mirrorGun->aimOrigin - hostDriver->aim.origin).Length(), 1e-4f);
  EXPECT_LT((mirrorGun->aimDirection - hostDriver->aim.direction).Length(), 1e-4f);

  onClient(false);
  static_cast<qzCarFlamer*>(GiveFlamerItem(car, 0))->FlameOn();
  frames = Sent(qzFlamerFireMessage.id);
  ASSERT_EQ(frames.size(), 1u);
  onClient(true);
  auto* mirrorFlamer = static_cast<qzCarFlamer*>(GiveFlamerItem(copy, 0));
  deliver(*mirrorFlamer, qzFlamerFireMessage.id, rebuilt("byte", frames[0].payload));
  EXPECT_TRUE(mirrorFlamer->firing);
}

// A respawn reaches the clients in the host's next state frame of the car:
// that frame carries the reset flag, the one after it no longer does.
TEST_F(WeaponNetworkTest, ARespawnedCarsNextStateFrameCarriesTheResetFlagOnce) {
  session->hostScene = &hostNode;
  Steps(30);
  const size_t before = Sent(qzCarDataMessage.id).size();
  ASSERT_GT(before, 0u) << "the host sends the car's state";
  car->HandleMessage(qzRespawnMessageMessage.id, &g_noMessageData, 0, 0);
  std::vector<bool> resets;
  for (int i = 0; i < 75 && resets.size() < 2; ++i) {
    Step();
    const std::vector<SentFrame> frames = Sent(qzCarDataMessage.id);
    resets.clear();
    for (size_t k = before; k < frames.size(); ++k) {
      qzCarData data;
      ASSERT_TRUE(DecodeCarData(frames[k].payload.data(), static_cast<int32_t>(frames[k].payload.size()), data));
      resets.push_back((data.flags & 2) != 0);  // bit 1: reset by a respawn
    }
  }
  ASSERT_GE(resets.size(), 2u);
  EXPECT_TRUE(resets[0]) << "the first frame after the respawn";
  EXPECT_FALSE(resets[1]) << "the next one";
}
