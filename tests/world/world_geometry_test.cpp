// The world geometry: the catch plane under the city, the rare fire of a
// bullet hit, "SHOWCOLLISION" and the collision view, the pushes it
// gathers; and the hit-sound sets knocked props share.
#include "effects/fire/fire.h"
#include "effects/messages/entity_messages.h"
#include "engine/maths/random.h"
#include "engine/physics/physics_joint.h"
#include "engine/physics/physics_messages.h"
#include "engine/sound/sound_instance.h"
#include "tests/engine/core/engine_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/world/world_fixture.h"

namespace {

// A boxed body that takes part in the physics world and copies each damage message it gets, so a
// test can count them and read their fields afterwards. It links itself into the world it is
// given, so it has to be destroyed first; as a local of a test it goes before TearDown resets the
// session.
class Faller : public qzEntity {
  QZ_DECLARE_TYPE(Faller)
  QZ_DECLARE_DISPATCH(Faller, qzEntity)

 public:
  Faller(qzPhysicsWorld& world, const qzVector3& position) : body(&world), box(qzVector3(2, 2, 2)) {
    // The lambda captures nothing and gets its Faller as an argument, so a message lands in the
    // list of the instance it was sent to.
    QZ_REGISTER_HANDLER(s_messages, qzDamageMessageMessage.id, [](Faller& f, void* data, int32_t size, int32_t) {
      EXPECT_EQ(size, static_cast<int32_t>(sizeof(qzDamageMessage)));
      f.damage.push_back(*static_cast<qzDamageMessage*>(data));
      return 1;
    });
    box.SetCategoryBits(0x204);
    box.SetCollideBits(0xFFFFFFFF);
    box.owner = this;
    body.SetGeom(&box);
    body.SetMass(100.0f);
    body.SetBoxInertia(qzVector3(2, 2, 2));
    body.SetPosition(position);
    body.Enable();
    box.AddToWorld(&world);
  }
  qzPhysicsBody body;
  qzPhysicsBox box;
  std::vector<qzDamageMessage> damage;
};

TEST_F(WorldTest, WhatFallsThroughTheCityMeetsTheCatchPlaneAndIsDestroyed) {
  WriteWorld(GroundWorld(500.0f));
  LoadAll();
  qzPhysicsWorld& physics = World().Physics();
  Faller above(physics, {0, 100, 0});
  Faller below(physics, {100, -355, 0});
  // Collide runs first so that Step has the current contacts to work on. The loop stops at the
  // second message and gives up after 60 steps, 60 / 75 = 0.8 simulated seconds; the lower box
  // starts with its centre 5 units above the plane at -360.
  for (int step = 0; step < 60 && below.damage.size() < 2; ++step) {
    physics.Collide();
    physics.Step(1.0f / 75.0f);
  }
  ASSERT_EQ(below.damage.size(), 2u) << "one message per contact step while it touches the plane";
  EXPECT_EQ(below.damage[0].amount, 5000000.0f);
  EXPECT_EQ(below.damage[0].kind, 4);
  EXPECT_EQ(below.damage[0].forced, 1);
  EXPECT_EQ(below.damage[0].source, nullptr);
  EXPECT_GT(below.body.GetPosition().y, -360.0f - 2.5f) << "the plane also holds it up";
  EXPECT_TRUE(above.damage.empty());
}

TEST_F(WorldTest, OneBulletHitInThirtyTwoNearTheCameraLeavesAShortFire) {
  WriteWorld(GroundWorld());
  LoadAll();
  qzWorldGeometry& geometry = *World().worldGeometry;
  auto hit = [&](int32_t kind, const qzVector3& at) {
    qzExtDamageMessage damage;
    damage.damage.kind = kind;
    damage.impactPosition = at;
    damage.impactDirection = {0, 0, 1};
    geometry.HandleMessage(qzExtDamageMessageMessage.id, &damage, sizeof damage, 0);
  };
  // The draws are recorded first and replayed from the same seed, which makes the number of fires
  // predictable. This holds while each kind 0 hit takes one number from the shared generator and
  // nothing else does; an extra draw would shift the later ones.
  qzSrand(77);
  std::vector<int> draws;
  for (int i = 0; i < 200; ++i) draws.push_back(qzRand());
  qzSrand(77);
  for (int i = 0; i < 200; ++i) {
    hit(2, {0, 0, 100});  // other kinds draw nothing
    hit(0, {0, 0, 100});
  }
  size_t expected = 0;
  for (int r : draws) expected += r % 32 == 0;
  ASSERT_GT(expected, 0u);
  auto fires = [&] {
    std::vector<qzFire*> out;
    for (const auto& entry : Scene().Entities())
      if (auto* fire = dynamic_cast<qzFire*>(entry.second)) out.push_back(fire);
    return out;
  };
  const std::vector<qzFire*> lit = fires();
  ASSERT_EQ(lit.size(), expected);
  const qzFire& fire = *lit[0];
  EXPECT_EQ(fire.position, qzVector3(0, 0, 115)) << "15 units along the hit";
  EXPECT_EQ(fire.life, 3.0f);
  EXPECT_EQ(fire.damageRate, 0.0f);
  EXPECT_EQ(fire.attacker, 0);
  EXPECT_EQ(fire.burning, 0);

  // The first fires have to leave the scene, or the search would find them again. At one in 32,
  // another 200 hits would light about six (200 / 32 = 6.25) if distance did not count.
  for (qzFire* f : lit) f->Recycle(nullptr);
  for (int i = 0; i < 200; ++i) hit(0, {1500, 0, 0});
  EXPECT_TRUE(fires().empty()) << "1500 units from the camera";
}

class SegmentVideo : public RecordingVideo {
 public:
  void DrawDebugLine(const qzVector3& a, const qzVector3& b, const qzColour&) override { lines.push_back({a, b}); }
  std::vector<std::pair<qzVector3, qzVector3>> lines;
};

TEST_F(WorldTest, ShowCollisionTogglesTheViewAndPrintsTheCounts) {
  qzWorldFile w = GroundWorld(500.0f);
  // A triangle far behind the camera, which looks down -z.
  w.vertices.insert(w.vertices.end(), {{0, 0, 3000}, {10, 0, 3000}, {0, 10, 3000}});
  // The ground's vertices take indices 0 to 3, so the added ones are 4 to 6. The counts printed
  // below follow: 4 + 3 = 7 vertices and 2 + 1 = 3 triangles.
  w.triangles.push_back({4, 5, 6, -1});
  WriteWorld(w);
  LoadAll();
  SegmentVideo lines;
  qzVideo* previous = qzModelVideo();
  qzSetModelVideo(&lines);
  // Sends one render message by hand and returns how many lines it caused. The list is emptied
  // first, so a call counts its own pass alone.
  auto draw = [&](int32_t pass) {
    lines.lines.clear();
    qzRender render;
    render.camera = &camera;
    render.pass = pass;
    render.passBit = 1u << pass;
    World().worldGeometry->HandleMessage(qzRenderMessage.id, &render, sizeof render, 0);
    return lines.lines.size();
  };
  EXPECT_EQ(draw(16), 0u) << "off at the start";
  for (bool on : {true, false}) {
    LogCapture log;
    EXPECT_TRUE(g_gameSession->TryCommand(u"SHOWCOLLISION", u""));
    EXPECT_EQ(qzShowCollision, on);
    EXPECT_TRUE(log.Saw("VertexCount = 7")) << log.All();
    EXPECT_TRUE(log.Saw("TriangleCount = 3"));
  }
  // The two toggles above left the view off, so this third command turns it on although its
  // argument is 0.
  g_gameSession->TryCommand(u"SHOWCOLLISION", u"0");
  ASSERT_TRUE(qzShowCollision) << "any argument is ignored";
  EXPECT_EQ(draw(15), 0u) << "pass 16 only";
  ASSERT_EQ(draw(16), 6u) << "three edges of each ground triangle; the one behind is culled";
  EXPECT_EQ(lines.lines[0].first, qzVector3(500, 0, 500)) << "c to b first";
  qzSetModelVideo(previous);
}

TEST_F(WorldTest, PushesOnTheWorldAreGatheredPerBodyAndLetGoEveryTenthFrame) {
  WriteWorld(GroundWorld(500.0f));
  LoadAll();
  qzWorldGeometry& geometry = *World().worldGeometry;
  Faller a(World().Physics(), {0, 2, 0});
  qzPhysicsBody other(&World().Physics());
  qzContactJoint joint;
  joint.SetBodies(&a.body, nullptr);
  qzPhysicsForceInfo info;
  info.joint = &joint;
  info.stepLength = 0.5f;
  info.force1 = {0, 30000, 0};
  geometry.HandleMessage(qzPhysicsForceMessage.id, &info, sizeof info, 0);
  geometry.HandleMessage(qzPhysicsForceMessage.id, &info, sizeof info, 0);
  // The message holds a pointer to the joint, so changing the joint's body is enough to make the
  // same push come from another body. That starts a second entry, while the first two pushes were
  // summed: 0.5 x 30000 / 15000 = 1, twice makes 2.
  joint.SetBodies(&other, nullptr);
  geometry.HandleMessage(qzPhysicsForceMessage.id, &info, sizeof info, 0);
  ASSERT_EQ(geometry.forces.size(), 2u);
  EXPECT_EQ(geometry.forces[0].force, qzVector3(0, 2, 0)) << "step x force / 15000, twice";
  while (engine.FrameCounter() % 10 == 0) Frame();
  // The frame counter decides, not the time passed in: between multiples of 10 the pushes stay,
  // and at a multiple the same call empties the list.
  geometry.ProcessForces(0.02f);
  EXPECT_EQ(geometry.forces.size(), 2u);
  while (engine.FrameCounter() % 10 != 0) Frame();
  geometry.ProcessForces(0.02f);
  EXPECT_TRUE(geometry.forces.empty());
}

TEST_F(WorldTest, HitSoundSetsFillEightSlotsFromTheirFilesAtRandom) {
  WriteSound("Audio/Hit_Wood1.WAV");
  WriteSound("Audio/Hit_Wood2.WAV");
  WriteSound("Audio/Hit_Cone.WAV");
  WriteWorld(GroundWorld());
  // Predicts the picks between the two wood files by drawing them beforehand and seeding again.
  // Wood is the first set filled, so it uses the first eight numbers; cone needs no prediction,
  // having a single file.
  qzSrand(3);
  std::vector<int> draws;
  for (int i = 0; i < 8; ++i) draws.push_back(qzRand() % 2);
  qzSrand(3);
  LogCapture log;
  RunStage(0);
  ASSERT_EQ(qzHitSoundSets.size(), 8u);
  for (const char* missing : {"Hit_Phone", "Hit_Light", "Hit_Park", "Hit_Metal", "Hit_Traffic", "Hit_Leafs"})
    EXPECT_TRUE(log.Saw(std::string(missing) + " not found")) << missing;
  EXPECT_FALSE(log.Saw("Hit_Wood not found"));
  EXPECT_TRUE(qzHitSoundSets[1]->instances.empty());
  ASSERT_EQ(audio->created.size(), 16u);
  for (size_t slot = 0; slot < 8; ++slot) {
    EXPECT_EQ(audio->created[slot], draws[slot] ? "HIT_WOOD2.WAV" : "HIT_WOOD1.WAV") << slot;
    EXPECT_EQ(audio->created[8 + slot], "HIT_CONE.WAV") << "one file fills every slot";
  }
  for (qzSoundInstance* instance : qzHitSoundSets[0]->instances) {
    EXPECT_EQ(instance->Parent(), &GameSoundGroup);
    float near = 0, far = 0;
    instance->Get3DRange(near, far);
    EXPECT_EQ(near, 25.0f);
    EXPECT_EQ(far, 250.0f);
  }
}

TEST_F(WorldTest, HitSoundsPlayOncePerSetPerFrameRoundRobin) {
  WriteSound("Audio/Hit_Metal.WAV");
  WriteWorld(GroundWorld());
  RunStage(0);
  // A set keeps its place when others have no files, so metal is at index 4 although it alone has
  // sounds here.
  qzHitSoundSet& metal = *qzHitSoundSets[4];
  ASSERT_EQ(metal.instances.size(), 8u);
  Frame();
  std::vector<int32_t> played;
  for (int frame = 0; frame < 10; ++frame) {
    metal.Play({1, 2, 3});
    metal.Play({4, 5, 6});  // a second knock in the same frame plays nothing
    played.push_back(metal.nextIndex);
    Frame();
  }
  // Eight instances take turns, so nextIndex goes from 7 back to 0. Ten frames give each instance
  // a turn, and the position checked below comes from the first knock of a frame, not the ignored
  // second.
  EXPECT_EQ(played, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 0, 1, 2}));
  ASSERT_NE(metal.instances[1]->Positional(), nullptr);
  EXPECT_EQ(metal.instances[1]->Positional()->position, qzVector3(1, 2, 3));
  qzHitSoundSets[1]->Play({0, 0, 0});  // a set without sounds plays nothing
}

}  // namespace
