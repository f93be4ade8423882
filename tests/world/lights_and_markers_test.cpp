// Lamps with their flares and light pools, the crowding pass, traffic-light
// poles named by group, phase and road node, and the markers that place
// hooker pedestrians, ambient sounds and drop points.
#include <cmath>

#include "characters/ambient_ped.h"
#include "engine/sound/sound_instance.h"
#include "tests/support/log_capture.h"
#include "tests/world/world_fixture.h"
#include "world/city/world_light.h"
#include "world/environment/ambient_sound.h"
#include "world/environment/traffic_light.h"

namespace {

float Length(const qzVector3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Places one lamp per case and compares what loading made of its name and tags. BULB_1 gets a
// flare with no tag at all, STREETLAMP a pool and no flare, and the lower-case tag of GLOW works
// like the upper-case one. BULB_2 shows that tags move the light point of a BULB back to the
// object's origin.
TEST_F(WorldTest, LampsTakeTheirLightPointFromTheirNameAndTags) {
  struct Case {
    const char16_t* name;
    const char16_t* tags;
    // In the object's own space, before its rotation and position are applied.
    qzVector3 point;
    bool flare, decal;
  } cases[] = {
      {u"BULB_1", u"", {0, -8, -4}, true, false},
      {u"STREETLAMP", u"POLE -LIGHTDECAL", {0, 20, 0}, false, true},
      {u"BULB_2", u"-LIGHTDECAL -LIGHTFLARE", {0, 0, 0}, true, true},
      {u"GLOW", u"-lightflare", {0, 0, 0}, true, false},
  };
  qzWorldFile w = GroundWorld();
  for (size_t i = 0; i < std::size(cases); ++i) {
    qzDynamicObjectRecord d = DynamicRecord(cases[i].name, {300.0f * i, 50, 0}, 0, 0, cases[i].tags);
    // A turn of one radian, so that a flare placed without the object's rotation would miss.
    // BULB_1 is the case that shows it: its point lies 4 units off the y axis, while the other two
    // flares sit at the origin, which no turn moves.
    d.rotation = qzQuaternion::FromAxisAngle({0, 1, 0}, 1.0f);
    w.dynamics.push_back(d);
  }
  WriteWorld(w);
  LoadAll();
  // The loops below rely on lamps being listed in the order of their records: index i stands for
  // the case, the lamp and the object alike.
  ASSERT_EQ(qzWorldLightList.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(qzWideToUtf8(c.name));
    qzWorldLight& light = *qzWorldLightList[i];
    EXPECT_EQ(light.owner, &Dynamic(i));
    EXPECT_EQ(Dynamic(i).extensions, &light);
    ASSERT_EQ(light.points.size(), 1u);
    EXPECT_EQ(light.points[0].point, c.point);
    EXPECT_EQ(light.points[0].flare != nullptr, c.flare);
    EXPECT_EQ(light.decalShown != 0, c.decal);
    EXPECT_EQ(Dynamic(i).lightDecal != 0, c.decal);
    if (c.flare) {
      const qzParticle& flare = *light.points[0].flare;
      const qzVector3 expected = c.point.Transform(PoseMatrix(w.dynamics[i].rotation, w.dynamics[i].position));
      EXPECT_NEAR(Length(flare.position - expected), 0.0f, 1e-4f);
      // Both bits are masked and one is expected: a flare starts out hidden, and it is Draw that
      // makes it visible.
      EXPECT_EQ(flare.flags & (qzParticleOneFrame | qzParticleVisible), qzParticleOneFrame);
      ASSERT_EQ(flare.quads.size(), 1u);
      EXPECT_EQ(flare.quads[0].width, 20.0f);
      // Half the diagonal of a square of side 20: sqrt(10 x 10 + 10 x 10), about 14.14.
      EXPECT_NEAR(flare.radius, std::sqrt(200.0f), 1e-4f);
    }
    if (c.decal) {
      // A square of 150 to 225 units on each side of the pool's centre, on
      // the ground raised 1.6 units along its normal.
      const qzDecal& pool = light.decal;
      EXPECT_EQ(pool.material, qzLightDecalMaterial.get());
      for (const qzVector3& corner : pool.corners) EXPECT_NEAR(corner.y, 1.6f, 1e-4f);
      // Corners 1 and 2 are the neighbours of corner 0, and corner 3 lies opposite it. The size
      // varies within a range, so the shape is checked against the side measured here: a side of
      // 300 needs a diagonal of about 424.
      const float side = Length(pool.corners[2] - pool.corners[0]);
      EXPECT_GE(side, 300.0f);
      EXPECT_LE(side, 450.0f);
      EXPECT_NEAR(Length(pool.corners[1] - pool.corners[0]), side, 1e-2f);
      EXPECT_NEAR(Length(pool.corners[3] - pool.corners[0]), side * std::sqrt(2.0f), 1e-2f);
      // The object stands at 50 with a half height of 5, and the pool lowers its box by another
      // 100, to -55. That is below the ground at 0, so the box takes in the pool.
      const qzVector3 low = Dynamic(i).worldBox.centre - Dynamic(i).worldBox.halfExtents;
      EXPECT_NEAR(low.y, 50.0f - 5.0f - 100.0f, 1e-3f) << "the box reaches down to the pool";
    }
  }
  EXPECT_EQ(Decals()->materials,
            (std::vector<qzDecalMaterial*>{qzShared.bloodMaker->SplatMaterial(), qzLightDecalMaterial.get()}))
      << "one shared material, after the blood maker's";

  // Drawing marks the flares and queues the pool, unless the lamp was knocked.
  qzWorldLight& both = *qzWorldLightList[2];
  both.Draw();
  EXPECT_TRUE(both.points[0].flare->flags & qzParticleVisible);
  EXPECT_EQ(qzDecalFrame.size(), 1u);
  both.SwitchOff();
  // The first Draw left a queued pool and a visible flare. Both are cleared here, or the checks
  // after the second Draw would see the old results.
  Decals()->ClearFrame();
  both.points[0].flare->flags = 0;
  both.Draw();
  EXPECT_TRUE(qzDecalFrame.empty());
  EXPECT_EQ(both.points[0].flare->flags, 0);
}

// The same tag gives a pool to lamps 50 units up in the test above. From 1100 the ray ends before
// the ground, and neither the lamp nor its object is marked as having a pool.
TEST_F(WorldTest, ALampWithNoGroundWithinItsRayLaysNoPool) {
  qzWorldFile w = GroundWorld();
  w.dynamics = {DynamicRecord(u"LAMP", {0, 1100, 0}, 0, 0, u"-LIGHTDECAL")};
  WriteWorld(w);
  LoadAll();
  EXPECT_EQ(qzWorldLightList[0]->decalShown, 0);
  EXPECT_EQ(Dynamic(0).lightDecal, 0);
}

TEST_F(WorldTest, LampsInClustersOfMoreThanFourLoseTheirPools) {
  // Four and five lie on either side of the limit. The lamps stand 10 units apart, so five of them
  // span 40 units.
  for (int lamps : {4, 5}) {
    SCOPED_TRACE(lamps);
    NewWorld();
    qzWorldFile w = GroundWorld();
    for (int i = 0; i < lamps; ++i)
      w.dynamics.push_back(DynamicRecord(u"LAMP", {10.0f * i, 30, 0}, 0, 0, u"-LIGHTDECAL"));
    // At least 460 units from the cluster, so it shows that crowding counts neighbours and not all
    // the lamps of the world.
    w.dynamics.push_back(DynamicRecord(u"LAMP_FAR", {500, 30, 0}, 0, 0, u"-LIGHTDECAL"));
    WriteWorld(w);
    LoadAll();
    // With five lamps the whole cluster goes dark, not just the fifth lamp.
    for (int i = 0; i < lamps; ++i) EXPECT_EQ(qzWorldLightList[static_cast<size_t>(i)]->decalShown, lamps == 4) << i;
    EXPECT_EQ(qzWorldLightList.back()->decalShown, 1);
    // The crowding pass clears decalShown on the lamp but leaves lightDecal on the object, so the
    // two may differ after loading.
    EXPECT_EQ(Dynamic(0).lightDecal, 1) << "the object keeps its widened box";
  }
}

// A name carries three numbers: the group after TRAFFICLITE, two digits of phase after STATE and
// three digits of road node after BOX. The second case shows that letter case does not matter.
TEST_F(WorldTest, TrafficLightPolesJoinTheirGroupAndGuardTheirRoadNode) {
  struct Case {
    const char16_t* name;
    const char16_t* group;  // none: no traffic light
    int32_t phase;
    // An index into the graph's nodes, not the number in the name: BOX123 is the third node below,
    // index 2.
    size_t node;
  } cases[] = {
      {u"TRAFFICLITE001_STATE02_BOX123", u"001", 2, 2},
      {u"trafficlite001_state00_box100", u"001", 0, 0},
      {u"TRAFFICLITE002_STATE01_BOX101", u"002", 1, 1},
      {u"TRAFFICLITE003_STATE01_BOX999", u"003", 1, 0},   // no such node: node 0
      {u"TRAFFICLITE004_BOX123", nullptr, 0, 0},          // no "STATE"
      {u"TRAFFICLITE004_STATE01", nullptr, 0, 0},         // no "BOX"
      {u"TRAFFICLITE004_STATE01_BOX12", nullptr, 0, 0},   // the node digits run past the end
      {u"TRAFFICLITE004_STATE0", nullptr, 0, 0},          // so do the phase digits
      {u"TRAFFICLITE004_STATE-1_BOX123", nullptr, 0, 0},  // a negative phase
  };
  qzWorldFile w = GroundWorld();
  w.roadGraph1 = {{100, {0, 0, 0}, 1, {}, 0}, {101, {10, 0, 0}, 1, {}, 0}, {123, {20, 0, 0}, 1, {}, 0}};
  // Both graphs hold equal nodes, so comparing values could not tell them apart. The check further
  // down compares addresses for that reason.
  w.roadGraph2 = w.roadGraph1;
  for (size_t i = 0; i < std::size(cases); ++i)
    w.dynamics.push_back(DynamicRecord(cases[i].name, {100.0f * i, 50, 0}, 1, 2));
  WriteWorld(w);
  // Has to exist before LoadAll, which logs the missing node.
  LogCapture log;
  LoadAll();
  EXPECT_TRUE(log.Saw("Could not find node 999 for TL TRAFFICLITE003_STATE01_BOX999")) << log.All();
  // Four names are valid but two share group 001. The rejected 004 names leave no empty group
  // behind.
  ASSERT_EQ(qzTLGroupList.size(), 3u);
  // Group 001 has poles for phases 2 and 0 and none for 1, yet the array is indexed by phase and
  // so needs three entries.
  EXPECT_EQ(qzTLGroupList[0]->phases.size(), 3u) << "a phase array large enough for phase 2";
  for (const auto& group : qzTLGroupList) EXPECT_EQ(Scene().FindEntity(group->GetId()), group.get());
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(qzWideToUtf8(c.name));
    // The extensions form a linked list. A traffic light goes in front of the hit sound, so the
    // head tells whether the name was accepted.
    qzObjectExtension* head = Dynamic(i).extensions;
    ASSERT_NE(head, nullptr);
    auto* light = dynamic_cast<qzTLLight*>(head);
    if (!c.group) {
      EXPECT_EQ(light, nullptr);
      EXPECT_EQ(head, qzHitSoundSets[5].get()) << "only its hit sound";
      continue;
    }
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->next, qzHitSoundSets[5].get()) << "the hit sound stays last";
    qzTLGroup* group = nullptr;
    for (const auto& g : qzTLGroupList)
      if (g->name == c.group) group = g.get();
    ASSERT_NE(group, nullptr);
    const auto& phase = group->phases[static_cast<size_t>(c.phase)];
    EXPECT_NE(std::find(phase.begin(), phase.end(), light), phase.end());
    EXPECT_EQ(light->node, &g_roadGraph1.nodes[c.node]) << "a node of road graph 1";
    EXPECT_EQ(light->state, qzTLRed);
    // A light starts red, and a red light holds its node at stop.
    EXPECT_EQ(light->node->stop, 1);
  }
}

TEST_F(WorldTest, TrafficLightLampsHangFromThePoleAndLayTheirPoolsOnTheGround) {
  qzWorldFile w = GroundWorld();
  // The name says BOX007, which is read as the number 7 and matches this node.
  w.roadGraph1 = {{7, {0, 0, 0}, 1, {}, 0}};
  w.roadGraph2 = w.roadGraph1;
  qzDynamicObjectRecord pole = DynamicRecord(u"TRAFFICLITE009_STATE00_BOX007", {10, 50, 20}, 1, 2);
  pole.rotation = qzQuaternion::FromAxisAngle({0, 1, 0}, 0.5f);
  w.dynamics = {pole, DynamicRecord(u"TRAFFICLITE009_STATE01_BOX007", {10, 500, 20}, 1, 2)};
  WriteWorld(w);
  LoadAll();
  auto& lights = qzTLGroupList.at(0)->lights;
  ASSERT_EQ(lights.size(), 2u);
  qzTLLight& near = *lights[0];
  qzMatrix r;
  pole.rotation.ToMatrix(r);
  // Rows 1 and 2 of the matrix are the pole's own y and z axes in the world. The turn is about y,
  // so the middle lamp is at height 50 + 1.3 = 51.3, with the others at 56.8 and 45.8.
  const qzVector3 amber = pole.position + qzVector3(r.m[1][0], r.m[1][1], r.m[1][2]) * 1.3f -
                          qzVector3(r.m[2][0], r.m[2][1], r.m[2][2]) * 8.0f;
  ASSERT_NE(near.lamps[1], nullptr);
  EXPECT_NEAR(Length(near.lamps[1]->position - amber), 0.0f, 1e-4f);
  EXPECT_NEAR(Length(near.lamps[0]->position - (amber + qzVector3(0, 5.5f, 0))), 0.0f, 1e-4f);
  EXPECT_NEAR(Length(near.lamps[2]->position - (amber - qzVector3(0, 5.5f, 0))), 0.0f, 1e-4f);
  EXPECT_NEAR(near.lamps[0]->colour.r, 207.0f / 255.0f, 1e-6f);
  EXPECT_NEAR(near.lamps[1]->colour.a, 128.0f / 255.0f, 1e-6f);
  EXPECT_NEAR(near.lamps[2]->colour.a, 64.0f / 255.0f, 1e-6f);
  EXPECT_EQ(Dynamic(0).lightDecal, 1);
  for (const qzVector3& corner : near.redDecal.corners) EXPECT_NEAR(corner.y, 1.6f, 1e-4f);
  // The two pools cover the same patch of ground and differ in their material.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(near.greenDecal.corners[i], near.redDecal.corners[i]);
  EXPECT_EQ(near.redDecal.material, qzTLRedMaterial.get());
  EXPECT_EQ(near.greenDecal.material, qzTLGreenMaterial.get());
  EXPECT_EQ(Dynamic(1).lightDecal, 0) << "100-unit rays from 500 up find no ground";

  // Switched off is a bit beside the colour, so the light still knows it is red.
  near.SwitchOff();
  EXPECT_EQ(near.state, qzTLRed | qzTLSwitchedOff);
  near.SwitchOn();
  // Off once more, so that SetRed meets the bit and has to clear it.
  near.SwitchOff();
  near.SetRed();
  EXPECT_EQ(near.state, qzTLRed) << "red also switches a light back on";
}

// Repeats the stage's random sequence by hand and expects the same type for each marker in turn.
// The lower-case marker makes no pedestrian and takes no number from the sequence.
TEST_F(WorldTest, HookerMarkersNameTheirTypeWithTheStagesOwnGenerator) {
  UsePedestrianTypes({u"HOOKER_A", u"TERRORIST_B", u"HOOKER_C", u"HOOKER_D"});
  qzPedestrianTypes[3]->kindFlags |= qzPedCop;  // other bits beside the hooker's do not matter
  qzWorldFile w = GroundWorld();
  w.markers = {{u"HOOKER_1", {1, 0, 1}, {2, 0, 1}},
               {u"HOOKER_2", {3, 0, 3}, {3, 0, 4}},
               {u"hooker_3", {5, 0, 5}, {6, 0, 5}},  // the name as read: case matters
               {u"HOOKER_4", {7, 0, 7}, {8, 0, 7}}};
  WriteWorld(w);
  LoadAll();
  std::vector<qzHookerPed*> hookers;
  for (const auto& e : Scene().Entities())
    if (auto* h = dynamic_cast<qzHookerPed*>(e.second)) hookers.push_back(h);
  // Done before the ASSERT below, which leaves the test at once when it fails.
  for (qzHookerPed* h : hookers) leftovers.push_back(h);
  ASSERT_EQ(hookers.size(), 3u);
  // seed' = seed x 1664525 + 1013904223 from 0, index |seed'| mod 3 among the hooker types.
  const qzPedestrianType* hookerTypes[3] = {qzPedestrianTypes[0].get(), qzPedestrianTypes[2].get(),
                                            qzPedestrianTypes[3].get()};
  uint32_t seed = 0;
  for (qzHookerPed* h : hookers) {
    // The first seed is 1013904223, which is 1 mod 3 and picks HOOKER_C. The second is 1196435762,
    // which is 2 mod 3 and picks HOOKER_D. TERRORIST_B is not among the three and so takes no
    // index.
    seed = static_cast<uint32_t>((uint64_t{seed} * 1664525u + 1013904223u) & 0xFFFFFFFFu);
    // The seed counts as a signed number. Negating it unsigned gives the magnitude even for
    // 0x80000000, where a signed negation would overflow.
    const uint32_t magnitude = (seed & 0x80000000u) ? 0u - seed : seed;
    EXPECT_EQ(h->type, hookerTypes[magnitude % 3]);
  }
  EXPECT_EQ(hookers[1]->homePosition, qzVector3(3, 0, 3));
  ASSERT_NE(hookers[1]->toNode, nullptr);
  // A marker's second point becomes the node the pedestrian heads for.
  EXPECT_EQ(hookers[1]->toNode->position, qzVector3(3, 0, 4));
  const auto& objects = World().Visibility()->WorldObjects();
  EXPECT_NE(std::find(objects.begin(), objects.end(), hookers[0]), objects.end()) << "without a visibility file";
}

// The sample name is what follows SOUND, an optional time of day and one separator, which may be
// any of the characters tried here, even the X of SOUNDXRain. With nothing left after that there
// is no emitter, and a lower-case name makes none either.
TEST_F(WorldTest, SoundMarkersMakeEmittersNamedAfterTheirTimeOfDay) {
  std::filesystem::create_directories("Audio/Ambient");
  // The one sound file there is. The other emitters are still made, but with no samples and no
  // loop.
  WriteSound("Audio/Ambient/Crickets1.WAV");
  struct Case {
    const char16_t* name;
    const char16_t* sample;  // none: no emitter
  } cases[] = {
      {u"SOUND_NIGHT_Crickets", u"Crickets"},
      {u"SOUND_MORNING_Birds", u"Birds"},
      {u"SOUND_AFTERNOON-Bees", u"Bees"},
      {u"SOUND_EVENING Owls", u"Owls"},
      {u"SOUND_Wind", u"Wind"},
      {u"SOUNDXRain", u"Rain"},
      {u"SOUND_NIGHT", nullptr},
      {u"SOUND", nullptr},
      {u"sound_night_x", nullptr},
  };
  qzWorldFile w = GroundWorld();
  for (const Case& c : cases) w.markers.push_back({c.name, {10, 0, 10}, {13, 0, 14}});
  WriteWorld(w);
  LoadAll();
  std::vector<qzAmbientSound*> sounds;
  for (const auto& e : Contents().entities)
    if (auto* s = dynamic_cast<qzAmbientSound*>(e.get())) sounds.push_back(s);
  ASSERT_EQ(sounds.size(), 6u);
  size_t k = 0;
  for (const Case& c : cases) {
    if (!c.sample) continue;
    // k moves on only for cases that make an emitter, which keeps it in step with the shorter
    // list.
    qzAmbientSound& s = *sounds[k++];
    SCOPED_TRACE(qzWideToUtf8(c.name));
    EXPECT_NE(s.GetScene(), nullptr);
    EXPECT_EQ(s.position, qzVector3(10, 0, 10));
    // The distance between the marker's two points: (3, 0, 4) has length 5. The far distance comes
    // out at twice that.
    EXPECT_EQ(s.nearDistance, 5.0f);
    EXPECT_EQ(s.farDistance, 10.0f);
    EXPECT_EQ(s.samples.size(), qzWideString(c.sample) == u"Crickets" ? 1u : 0u);
  }
  ASSERT_NE(sounds[0]->loop, nullptr) << "one matching file loops";
  EXPECT_TRUE(sounds[0]->loop->IsPlaying());
  EXPECT_EQ(sounds[0]->loop->Parent(), &GameSoundGroup);
  EXPECT_EQ(sounds[0]->samples[0], u"Audio\\Ambient\\Crickets1.WAV");
  EXPECT_EQ(sounds[1]->loop, nullptr);
}

// Eight markers try the ways a name is found: from the road below, from the marker itself, or not
// at all. Heights of 50 and 90 reach the ground and 150 does not.
TEST_F(WorldTest, DropPointsTakeTheNameOfTheRoadUnderThem) {
  qzWorldFile w = GroundWorld(200.0f);
  // The ground is the road "Harbour"; a second patch far away is no road.
  w.objects = {StaticRecord(u"ROAD_Harbour", {0, 0, 0}), StaticRecord(u"PARK", {0, 0, 0})};
  // Object 0 is the road, so the whole ground counts as Harbour; its ROAD_ prefix is not part of
  // the street name.
  for (qzWorldTriangleRecord& t : w.triangles) t.object = 0;
  w.vertices.insert(w.vertices.end(), {{1000, 0, 1000}, {1000, 0, 1100}, {1100, 0, 1100}});
  // The ground has vertices 0 to 3, so the added ones start at 4. Object 1 is PARK.
  w.triangles.push_back({4, 5, 6, 1});
  w.vertices.insert(w.vertices.end(), {{1500, 0, 1500}, {1500, 0, 1600}, {1600, 0, 1600}});
  w.triangles.push_back({7, 8, 9, 12345});  // names no world object
  w.markers = {{u"DROPPOINT", {0, 50, 0}, {}},
               {u"DropPoint_2", {10, 90, 10}, {}},
               {u"DROPPOINT Main Street ", {0, 50, 0}, {}},
               {u"DROPPOINT   ", {0, 50, 0}, {}},
               {u"DROPPOINT", {0, 150, 0}, {}},
               {u"DROPPOINT", {1030, 20, 1060}, {}},
               {u"DROPPOINT", {1530, 20, 1560}, {}},
               {u"START", {0, 50, 0}, {}}};
  WriteWorld(w);
  LoadAll();
  // DropPoint_2 counts as unnamed, and so does a name followed by blanks alone. Main Street is a
  // name of its own and stays whole, trailing blank included. START is no drop point and keeps its
  // name even though it stands over the road.
  const std::vector<qzWideString> names = {u"Harbour", u"Harbour", u"DROPPOINT Main Street ", u"Harbour", u"", u"",
                                           u"",        u"START"};
  ASSERT_EQ(Contents().markers.size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(Contents().markers[i].name, names[i]) << i;
}

}  // namespace
