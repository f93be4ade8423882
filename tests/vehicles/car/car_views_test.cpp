// A car and the local players' views: the view riding the car follows it;
// far (over 2000 units) from every view a car ignores unforced damage, skips
// its impact test and drops contacts with other cars; and the host's echo of
// the local player's own controls does not overwrite them.
#include "effects/messages/entity_messages.h"
#include "engine/physics/physics_messages.h"
#include "tests/vehicles/car/car_session_fixture.h"
#include "vehicles/drivers/player.h"
#include "world/session/game.h"

namespace {

class CarViewsTest : public CarInSessionTest {
 protected:
  void SetUp() override {
    CarInSessionTest::SetUp();
    game = new qzGame;
    Scene().AddEntity(game);
    session->currentGame = game;
  }
  void View(const qzVector3& at, int32_t entityId = 0) {
    qzPlacementRecord view;
    view.entityId = entityId;
    view.position = at;
    game->placements.push_back(view);
  }
  void Damage(float amount, uint8_t forced) {
    qzDamageMessage hit;
    hit.amount = amount;
    hit.kind = qzDamageBullet;
    hit.forced = forced;
    car->HandleMessage(qzDamageMessageMessage.id, &hit, sizeof hit, 0);
  }

  qzGame* game = nullptr;
};

TEST_F(CarViewsTest, TheViewRidingTheCarFollowsIt) {
  View(qzVector3(1.0f, 2.0f, 3.0f), car->GetId());
  View(qzVector3(7.0f, 8.0f, 9.0f), car->GetId() + 100);
  Launch(kFarAway, 50.0f);
  Drive(3, 0.0f, 0.0f, 0.0f);
  qzVector3 at;
  qzQuaternion q;
  car->GetPosition(at);
  car->GetOrientation(q);
  const qzPlacementRecord& riding = game->placements[0];
  EXPECT_EQ(riding.position, at);
  EXPECT_EQ(riding.more[0], q.x);
  EXPECT_EQ(riding.more[3], q.w);
  EXPECT_EQ(game->placements[1].position, qzVector3(7.0f, 8.0f, 9.0f)) << "another car's view";
}

TEST_F(CarViewsTest, FarFromEveryViewACarTakesOnlyForcedDamageAndSkipsItsImpactTest) {
  Launch(kFarAway, 0.0f);
  const struct {
    const char* views;
    qzVector3 view;  // none when the list stays empty
    bool hasView;
    uint8_t forced;
    bool near;  // no views, or one within 2000 units
  } rows[] = {{"no views at all", qzVector3(), false, 0, true},
              {"a view 1999 units away", kFarAway + qzVector3(1999.0f, 0.0f, 0.0f), true, 0, true},
              {"the only view 2001 units away", kFarAway + qzVector3(0.0f, 0.0f, 2001.0f), true, 0, false},
              {"forced, far from the view", kFarAway + qzVector3(0.0f, 0.0f, 2001.0f), true, 1, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.views);
    game->placements.clear();
    if (row.hasView) View(row.view);
    car->health = 500.0f;
    Damage(50.0f, row.forced);
    EXPECT_EQ(car->health < 500.0f, row.near || row.forced);

    // A jolt of 150 units a second in one step.
    car->driveable = 1;
    Launch(kFarAway, 0.0f);
    car->previousVelocity = qzVector3(150.0f, 0.0f, 0.0f);
    Drive(1, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(car->driveable == 0, row.near) << "the impact test runs near a view";
  }
}

TEST_F(CarViewsTest, ContactsBetweenCarsFarFromEveryViewAreDropped) {
  auto* other = new NotingCar(type.get(), 0, &flat.Physics());
  flat.scene.AddEntity(other);
  other->SetPlacement(kFarAway + qzVector3(30.0f, 0.0f, 0.0f), qzQuaternion(), qzVector3());
  const auto touch = [&](const qzVector3& at) {
    qzContactInfo contact;
    contact.ownGeom = car->ChassisGeom();
    contact.otherGeom = other->ChassisGeom();
    contact.ownOwner = car;
    contact.otherOwner = other;
    contact.position = at;
    contact.normal = qzVector3(1.0f, 0.0f, 0.0f);
    car->HandleMessage(qzContactMessage.id, &contact, sizeof contact, 0);
    return contact;
  };
  View(kFarAway + qzVector3(0.0f, 0.0f, 2500.0f));
  car->collisionCountdown = 0.0f;
  qzContactInfo far = touch(kFarAway);
  EXPECT_EQ(far.accept, 0);
  EXPECT_EQ(far.proceed, 0);
  EXPECT_EQ(car->collisionCountdown, 0.0f) << "a dropped contact is no collision";
  View(kFarAway + qzVector3(0.0f, 0.0f, 1500.0f));
  qzContactInfo near = touch(kFarAway);
  EXPECT_EQ(near.accept, 1);
  EXPECT_EQ(car->collisionCountdown, 0.5f);
}

// On a client the host echoes every car's controls; the local player's own
// are newer and stay, while health and engine speed come from the host.
TEST_F(CarViewsTest, TheHostsStateLeavesTheLocalPlayersOwnControls) {
  for (const bool own : {true, false}) {
    SCOPED_TRACE(own ? "the local player's car" : "another car");
    game->LocalPlayer()->carId = own ? car->GetId() : car->GetId() + 1;
    car->throttle = 1.0f;
    car->steering = -0.5f;
    car->gear = 2;
    qzCarDataValues state;
    state.position = kFarAway;
    state.steering = 0.25f;
    state.gear = 1;
    state.rpm = 2500.0f;
    state.health = 250.0f;
    state.driveable = true;
    const qzCarDataBytes bytes = EncodeCarData(MakeCarData(state, car->maxHealth));
    car->HandleMessage(qzCarDataMessage.id, const_cast<uint8_t*>(bytes.data()), kCarDataSize, 0);
    EXPECT_EQ(car->throttle, own ? 1.0f : 0.0f);
    EXPECT_EQ(car->gear, own ? 2 : 1);
    EXPECT_NEAR(car->steering, own ? -0.5f : 0.25f, 0.01f);
    EXPECT_EQ(car->engineRpm, 2500.0f);
    EXPECT_NEAR(car->health, 250.0f, 4.0f);
  }
}

}  // namespace
