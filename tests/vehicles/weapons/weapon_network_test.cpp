// Weapons in a network game, over the scripted sockets: on the host one
// trigger makes one fire frame for the clients and one local shot; on a
// client the host's frame makes that shot, and a wreck's last gasp is the
// host's alone.
#include "effects/projectiles/missile.h"
#include "multiplayer/net/net_client_node.h"
#include "multiplayer/net/net_host.h"
#include "multiplayer/net/net_host_node.h"
#include "tests/multiplayer/net/net_fixture.h"
#include "tests/vehicles/weapons/weapon_fixture.h"
#include "vehicles/weapons/launchers.h"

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
  EXPECT_EQ(mirror->rocketsLeft, 0) << "yet it empties the launcher";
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
