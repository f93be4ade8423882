// Dynamic objects in the physics: props a car knocks loose (and the
// neighbours they knock in turn, three deep), their fall, rest,
// displacement and return home with the body pooled; leaves that start
// falling, water that sends things back, and the distance filter.
#include <cmath>

#include "effects/decals/decal_renderer.h"
#include "effects/messages/entity_messages.h"
#include "engine/physics/physics_messages.h"
#include "tests/world/world_fixture.h"
#include "vehicles/car/car.h"
#include "world/city/world_light.h"

namespace {

// Stands for a car: a box of category bits 0x204 on a body, counting the
// messages the world sends it.
class TestCar : public qzEntity {
  QZ_DECLARE_TYPE(TestCar)
  QZ_DECLARE_DISPATCH(TestCar, qzEntity)

 public:
  TestCar(qzPhysicsWorld& world, const qzVector3& position) : body(&world), box(qzVector3(4, 4, 4)) {
    QZ_REGISTER_HANDLER(s_messages, qzRespawnMessageMessage.id, [](TestCar& c, void*, int32_t, int32_t) {
      ++c.respawns;
      return 1;
    });
    QZ_REGISTER_HANDLER(s_messages, qzDamageMessageMessage.id, [](TestCar& c, void* data, int32_t, int32_t) {
      c.damage.push_back(*static_cast<qzDamageMessage*>(data));
      return 1;
    });
    box.SetCategoryBits(0x204);
    box.SetCollideBits(0xFFFFFFFF);
    box.owner = this;
    body.SetGeom(&box);
    body.SetMass(1000.0f);
    body.SetBoxInertia(qzVector3(4, 4, 4));
    body.SetPosition(position);
    body.Enable();
    box.AddToWorld(&world);
  }
  qzPhysicsBody body;
  qzPhysicsBox box;
  int respawns = 0;
  std::vector<qzDamageMessage> damage;
};

class KnockTest : public WorldTest {
 protected:
  // One fixed step of the physics, then the world render object's update.
  void Step(float dt = 1.0f / 75.0f) {
    qzPhysicsWorld& physics = World().Physics();
    physics.Collide();
    physics.Step(dt);
    World().WorldRender()->HandleMessage(qzUpdateMessage.id, &dt, sizeof dt, 0);
  }
  void Look(const qzVector3& position) {
    camera.SetPosition(position);
    camera.Update();
  }
  bool Tested(qzEntity* e) {
    const auto& list = World().Visibility()->Tested();
    return std::find(list.begin(), list.end(), e) != list.end();
  }
};

TEST_F(KnockTest, AKnockedPropFallsRestsGoesOutOfRangeAndComesHome) {
  qzWorldFile w = GroundWorld();
  // A row of props 9 units apart, each overlapping the next, starting with a lamp.
  for (int i = 0; i < 5; ++i) {
    qzDynamicObjectRecord d = DynamicRecord(i == 0 ? u"BULB_ROW" : u"BARREL", {9.0f * i, 20.0f, 0}, 1, 1);
    w.dynamics.push_back(d);
  }
  WriteWorld(w);
  LoadAll();
  ASSERT_EQ(qzWorldLightList.size(), 1u);
  qzWorldLight& lamp = *qzWorldLightList[0];

  TestCar car(World().Physics(), {-6, 20, 0});
  Step();
  // The car knocked the first prop; each knocked prop knocks its neighbour,
  // three levels deep.
  for (int i = 0; i < 4; ++i) {
    EXPECT_NE(Dynamic(i).body, nullptr) << i;
    EXPECT_TRUE(Tested(&Dynamic(i))) << "moving objects are tested every frame";
  }
  EXPECT_EQ(Dynamic(4).body, nullptr) << "the fourth level is not knocked";
  EXPECT_EQ(qzMovedObjectList.size(), 4u);
  EXPECT_EQ(lamp.switchedOff, 1) << "knocking switches the lamp off";
  EXPECT_EQ(Dynamic(0).body->GetMass(), 100.0f);
  EXPECT_EQ(Dynamic(0).body->offset, qzVector3(0, 0, 0));

  // They fall to the ground and slide on it: contacts with props have no
  // friction. One that slides slower than about 15.8 units a second counts
  // as resting and sleeps after 0.75 s of it.
  car.box.RemoveFromWorld(&World().Physics());
  for (int i = 0; i < 75; ++i) Step();
  qzDynamicObject& slow = Dynamic(3);
  EXPECT_NEAR(slow.GetPosition().y, 5.05f, 0.2f) << "on the ground, not through it";
  slow.body->SetLinearVel({12, 0, 0});
  int steps = 0;
  while (slow.body->IsEnabled() && steps < 100) {
    Step();
    ++steps;
  }
  EXPECT_EQ(steps, 57) << "0.75 s of steps of 1/75 s, and one more";
  EXPECT_NEAR(slow.worldBox.centre.x, slow.GetPosition().x, 1e-3f) << "the box follows the body";
  EXPECT_EQ(slow.displaced, 0);
  EXPECT_TRUE(Dynamic(2).body->IsEnabled()) << "the fast ones slide on";

  // Fling one far: while its home stays in range it is only displaced.
  qzDynamicObject& flung = Dynamic(1);
  flung.body->Enable();
  flung.body->SetPosition({3000, 20, 0});
  Step();
  EXPECT_EQ(flung.displaced, 1);
  EXPECT_FALSE(flung.body->IsEnabled());
  EXPECT_EQ(qzMovedObjectList.size(), 4u);
  qzVisTest t;
  t.camera = &camera;
  flung.HandleMessage(qzVisTestMessage.id, &t, sizeof t, 0);
  EXPECT_EQ(t.answered, 0) << "a displaced object is not drawn";

  // The camera moves away from its home too: it goes home, its body to the pool.
  Look({-3000, 0, 0});
  Step();
  EXPECT_EQ(flung.body, nullptr);
  EXPECT_EQ(flung.displaced, 0);
  EXPECT_FALSE(Tested(&flung));
  EXPECT_EQ(flung.worldBox.centre, qzVector3(9, 20, 0));
  EXPECT_EQ(flung.box.GetPosition(), qzVector3(9, 20, 0));
  EXPECT_EQ(qzFreeBodyPool.size(), 4u) << "everything out of range went home";
  EXPECT_TRUE(qzMovedObjectList.empty());
  EXPECT_EQ(lamp.switchedOff, 1) << "going home does not light the lamp again";

  // A new knock takes a pooled body, still.
  Look({0, 0, 0});
  TestCar again(World().Physics(), {27 + 9.0f, 20, 0});
  Step();
  EXPECT_NE(Dynamic(4).body, nullptr);
  EXPECT_LT(qzFreeBodyPool.size(), 4u);

  // A game reset sends every object home at once.
  uint8_t payload = 0;
  Scene().Broadcast(qzGameResetMessage.id, &payload, 1, 0);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Dynamic(i).body, nullptr) << i;
  EXPECT_TRUE(qzMovedObjectList.empty());
  EXPECT_FALSE(Tested(&Dynamic(4)));
}

TEST_F(KnockTest, WhatKnocksPropsAndWhatLeavesThemStanding) {
  struct Case {
    const char* what;
    uint32_t category;
    int32_t behaviour;
    bool knocked;
  } cases[] = {
      {"a car", 0x204, 1, true},
      {"another knocker bit", 0x40, 2, true},
      {"a plain geom", 0x1, 1, false},
      {"a static prop", 0x204, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewWorld();
    qzWorldFile w = GroundWorld();
    w.dynamics = {DynamicRecord(u"PROP", {0, 20, 0}, 1, c.behaviour)};
    WriteWorld(w);
    LoadAll();
    TestCar car(World().Physics(), {-6, 20, 0});
    car.box.SetCategoryBits(c.category);
    Step();
    EXPECT_EQ(Dynamic(0).body != nullptr, c.knocked);
  }
}

TEST_F(KnockTest, PropsFarFromTheCameraTakePartInNoCollision) {
  qzWorldFile w = GroundWorld(4000.0f);
  w.dynamics = {DynamicRecord(u"PROP", {2500, 20, 0})};
  WriteWorld(w);
  LoadAll();
  TestCar car(World().Physics(), {2494, 20, 0});
  Step();
  EXPECT_EQ(Dynamic(0).body, nullptr) << "2500 units from the camera";
  Look({2000, 0, 0});
  Step();
  EXPECT_NE(Dynamic(0).body, nullptr);
}

TEST_F(KnockTest, HiddenPropsCollideWithNothing) {
  qzWorldFile w = GroundWorld();
  w.dynamics = {DynamicRecord(u"NOVISPROP", {0, 20, 0})};
  WriteWorld(w);
  LoadAll();
  TestCar car(World().Physics(), {-6, 20, 0});
  Step();
  EXPECT_EQ(Dynamic(0).body, nullptr);
}

TEST_F(KnockTest, LeavesStartFallingOnTheirFirstTouchAndBlockNothing) {
  qzWorldFile w = GroundWorld();
  w.dynamics = {DynamicRecord(u"DYNAMIC_LEAF", {0, 20, 0}, 2, 3)};
  WriteWorld(w);
  LoadAll();
  // Leaves meet only geoms of category 8: a knocked prop's box.
  TestCar car(World().Physics(), {-6, 20, 0});
  car.box.SetCategoryBits(8);
  const float before = car.body.GetPosition().x;
  car.body.SetLinearVel({30, 0, 0});
  Step();
  EXPECT_GT(Dynamic(0).fallTimer, 0.0001f) << "touched, and counting";
  EXPECT_EQ(Dynamic(0).body, nullptr) << "leaves are not knocked loose";
  ASSERT_EQ(qzMovedObjectList.size(), 1u);
  for (int i = 0; i < 10; ++i) Step();
  EXPECT_NEAR(Dynamic(0).fallTimer, 0.0001f + 11.0f / 75.0f, 1e-4f);
  EXPECT_EQ(qzMovedObjectList.size(), 1u) << "leaves stay in the list";
  EXPECT_GT(car.body.GetPosition().x, before + 11 * 30.0f / 75.0f - 0.5f) << "nothing held the car back";
  uint8_t payload = 0;
  Scene().Broadcast(qzGameResetMessage.id, &payload, 1, 0);
  EXPECT_EQ(Dynamic(0).fallTimer, 0.0f);
}

TEST_F(KnockTest, WaterSendsWhatFallsInBackAndSplashes) {
  qzWorldFile w = GroundWorld();
  w.dynamics = {DynamicRecord(u"POND", {0, 20, 0}, 1, 4)};
  WriteWorld(w);
  LoadAll();
  GameSoundGroup.SetVolume(0.5f);
  WriteSound("Audio/Plons.WAV");
  TestCar car(World().Physics(), {-6, 20, 0});
  Step();
  EXPECT_GE(car.respawns, 1);
  ASSERT_GE(audio->Count("Plons.WAV"), 1);
  EXPECT_FLOAT_EQ(audio->volumes.back(), 0.5f) << "at the in-game group's volume";

  // A network client without the host leaves it to the host.
  qzNetClientNode* client = reinterpret_cast<qzNetClientNode*>(&Scene());
  g_gameSession->clientScene = client;
  const int before = car.respawns;
  Step();
  EXPECT_EQ(car.respawns, before);
  g_gameSession->clientScene = nullptr;
}

TEST_F(KnockTest, ContactsWithPropsSlideAndPropsKeptStillDoNotPushCars) {
  qzWorldFile w = GroundWorld();
  w.dynamics = {DynamicRecord(u"BOLLARD", {0, 20, 0}, 1, 2), DynamicRecord(u"CONE", {0, 20, 50}, 1, 1)};
  WriteWorld(w);
  LoadAll();
  TestCar car(World().Physics(), {0, 40, 0});
  for (int i = 0; i < 2; ++i) {
    qzContactInfo contact;
    contact.ownGeom = &Dynamic(i).box;
    contact.otherGeom = &car.box;
    Dynamic(i).HandleMessage(qzContactMessage.id, &contact, sizeof contact, 0);
    EXPECT_EQ(contact.friction, 0.0f);
    EXPECT_EQ(contact.friction2, 0.0f);
    EXPECT_EQ(contact.keepOtherBodyStill, i == 0 ? 1 : 0) << i;
  }
}

}  // namespace
