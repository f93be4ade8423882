// A car's special switched on the host reaches the same special on a client
// over loopback sockets, on and off, while a client's input reaches the
// host's car only when the client controls that car.
#include <gtest/gtest.h>

#include <memory>

#include "tests/multiplayer/net/loopback_fixture.h"
#include "tests/vehicles/car/test_car.h"
#include "vehicles/car/car.h"
#include "vehicles/car/car_gadgets.h"
#include "world/session/game_session.h"

namespace {

// Each test gives an entity a fixed ID in the host's scene, acts on one end, and runs the
// fixture's poll until the effect shows on the other. The poll runs the host before the client.
// SetUp joins the two and returns once the host lists a slot, so the tests may read Slots()[0] at
// once.
constexpr int32_t kSpecial = 60;

class CarOverLoopback : public LoopbackTest {
 protected:
  void SetUp() override {
    LoopbackTest::SetUp();
    session = std::make_unique<qzGameSession>();
    hostScene.SetConnection(&host);
    clientScene.SetConnection(&client);
    StartHost(host, false);
    ASSERT_TRUE(client.Connect(u"127.0.0.1", kSysGamePort));
    // The host takes the connection in while it polls, so a successful Connect alone does not mean
    // the slot exists yet.
    ASSERT_TRUE(PollUntil(poll, [&] { return host.Slots().size() == 1; }));
  }
  void TearDown() override {
    session.reset();
    LoopbackTest::TearDown();
  }

  qzNetHostNode hostScene;
  qzNetClientNode clientScene;
  qzNetHost host;
  qzNetClient client;
  std::unique_ptr<qzGameSession> session;
  const std::function<void()> poll = [this] {
    host.Poll(0.01f);
    client.Poll(0.01f, true);
  };
};

TEST_F(CarOverLoopback, TheSirenSwitchedOnTheHostSwitchesTheClientsSiren) {
  qzCarCop onHost(u"siren.wav"), onClient(u"siren.wav");
  hostScene.AddEntityWithId(&onHost, kSpecial);
  clientScene.AddEntityWithId(&onClient, kSpecial);
  session->hostScene = &hostScene;
  // Each later round waits for the opposite of the value the client just reached, so a leftover
  // state cannot satisfy it.
  for (uint8_t on : {1, 0, 1, 0}) {
    if (on) onHost.SwitchOn();
    else onHost.SwitchOff();
    EXPECT_EQ(onHost.on, on) << "the host's own special switches at once";
    ASSERT_TRUE(PollUntil(poll, [&] { return onClient.on == on; })) << int(on);
  }
  session->hostScene = nullptr;
  hostScene.RemoveEntity(&onHost);
  clientScene.RemoveEntity(&onClient);
}

TEST_F(CarOverLoopback, OnlyTheControllingClientsInputDrivesTheHostsCar) {
  const std::unique_ptr<qzCarType> type = cartest::MakeTestCarType();
  qzCar* car = qzCar::Create(type.get(), 0);
  ASSERT_NE(car, nullptr);
  hostScene.AddEntityWithId(car, 70);
  const int32_t me = host.Slots()[0].clientId;
  qzCarInput input;
  input.throttle = 1.0f;
  const qzCarInputBytes bytes = EncodeCarInput(input);
  // With a client ID of 5 the owners are 6, 0 and 5: the first two must leave the throttle at 0,
  // the last must bring it to 1.
  for (int32_t owner : {me + 1, 0, me}) {
    car->controllingClient = owner;
    // Reset each round, so a throttle of 1 can only come from this round's input.
    car->throttle = 0.0f;
    // A ping after the input: once it is in, the input was read.
    client.Send(70, qzCarInputMessage.id, bytes.data(), kCarInputSize);
    const uint8_t ping = 1;
    int32_t pings = 0;
    Probe listener(nullptr, {qzLobbyPingMessageMessage.id});
    listener.onMessage = [&](int32_t, void*, int32_t, int32_t) { ++pings; };
    hostScene.SetDefaultListener(&listener);
    client.Send(0, qzLobbyPingMessageMessage.id, &ping, 1);
    ASSERT_TRUE(PollUntil(poll, [&] { return pings == 1; }));
    // The listener lives for one round only, so the scene must let go of it before it is
    // destroyed.
    hostScene.SetDefaultListener(nullptr);
    EXPECT_EQ(car->throttle, owner == me ? 1.0f : 0.0f) << "owner " << owner << ", sender " << me;
  }
  hostScene.DeleteEntity(car);
}

}  // namespace
