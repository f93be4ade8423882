// Ambient sound emitters (one looping sample, or one-shots with pauses while
// the camera is within the far distance) and decoration objects travelling
// the decoration graph.
#include <filesystem>

#include "engine/sound/sound_instance.h"
#include "tests/world/world_fixture.h"
#include "tools/models/qzm_writer.h"
#include "world/environment/ambient_sound.h"
#include "world/environment/deco_object.h"

namespace {

void Step(qzEntity& entity, float dt) {
  qzUpdate update{dt};
  entity.HandleMessage(qzUpdateMessage.id, &update, sizeof update, 0);
}

class AmbientTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    std::filesystem::create_directories("Audio/Ambient");
    for (const char* name : {"Birds1", "Birds2", "Birds3", "Owl"})
      WriteSound(std::string("Audio/Ambient/") + name + ".WAV");
    emitter.position = {100, 0, 0};
    emitter.nearDistance = 50.0f;
    emitter.farDistance = 100.0f;
    audio->played.clear();
  }
  void CameraAt(const qzVector3& p) {
    camera.SetPosition(p);
    camera.Update();
  }
  qzAmbientSound emitter;
};

TEST_F(AmbientTest, OneMatchingFileLoopsAtTheEmitterAndNeverPlaysOneShots) {
  emitter.Setup(u"Owl");
  ASSERT_NE(emitter.loop, nullptr);
  EXPECT_TRUE(emitter.loop->IsPlaying());
  EXPECT_EQ(emitter.loop->Parent(), &GameSoundGroup);
  CameraAt({100, 0, 0});
  for (int i = 0; i < 100; ++i) Step(emitter, 1.0f / 75.0f);
  EXPECT_TRUE(audio->played.empty());
}

TEST_F(AmbientTest, SeveralFilesPlayOneShotsOnlyWithinTheFarDistanceWithPausesBetween) {
  emitter.Setup(u"Birds");
  ASSERT_EQ(emitter.samples.size(), 3u);
  EXPECT_EQ(emitter.loop, nullptr);
  EXPECT_EQ(emitter.samples[0], u"Audio\\Ambient\\Birds1.WAV");

  // Exactly at the far distance: not within it.
  CameraAt({0, 0, 0});
  for (int i = 0; i < 10; ++i) Step(emitter, 1.0f / 75.0f);
  EXPECT_TRUE(audio->played.empty());

  // The first update inside starts one, at the emitter, at the group's volume.
  GameSoundGroup.SetVolume(0.5f);
  CameraAt({1, 0, 0});
  Step(emitter, 1.0f / 75.0f);
  ASSERT_EQ(audio->played.size(), 1u);
  EXPECT_EQ(audio->played[0].rfind("BIRDS", 0), 0u) << audio->played[0];
  EXPECT_EQ(audio->positions.back(), qzVector3(100, 0, 0));
  EXPECT_FLOAT_EQ(audio->volumes.back(), 0.5f);
  // None other while it plays.
  for (int i = 0; i < 75 * 20; ++i) Step(emitter, 1.0f / 75.0f);
  EXPECT_EQ(audio->played.size(), 1u);

  // Its end sets a pause of 5 to 10 s; the next starts when it is over.
  emitter.handle.OnFinished();
  EXPECT_GE(emitter.pause, 5.0f);
  EXPECT_LE(emitter.pause, 10.0f);
  const float pause = emitter.pause;
  int steps = 0;
  while (audio->played.size() == 1 && steps < 75 * 11) {
    Step(emitter, 1.0f / 75.0f);
    ++steps;
  }
  ASSERT_EQ(audio->played.size(), 2u);
  EXPECT_NEAR(steps / 75.0f, pause, 2.0f / 75.0f);

  // After the next pause, nothing while the camera is away, then one at once
  // when it comes back.
  emitter.handle.OnFinished();
  CameraAt({500, 0, 0});
  for (int i = 0; i < 75 * 11; ++i) Step(emitter, 1.0f / 75.0f);
  EXPECT_EQ(audio->played.size(), 2u);
  CameraAt({150, 0, 50});
  Step(emitter, 1.0f / 75.0f);
  EXPECT_EQ(audio->played.size(), 3u);
}

TEST_F(AmbientTest, AMutedGroupHoldsTheNextOneShotUntilItIsHeard) {
  // A muted start would never end, and the emitter would stay silent for good.
  emitter.Setup(u"Birds");
  CameraAt({100, 0, 0});
  GameSoundGroup.SetVolume(0.0f);
  for (int i = 0; i < 10; ++i) Step(emitter, 1.0f / 75.0f);
  EXPECT_TRUE(audio->played.empty());
  EXPECT_LT(emitter.pause, 0.0f);
  GameSoundGroup.SetVolume(1.0f);
  Step(emitter, 1.0f / 75.0f);
  EXPECT_EQ(audio->played.size(), 1u);
}

class DecoTest : public WorldTest {
 protected:
  // A -> B -> C on the decoration graph; C has no links. The model's half
  // sizes are (1, 1, 1).
  void SetUp() override {
    WorldTest::SetUp();
    WriteBytesToGame("Models/A.QZM", WriteMeshFile(BoxMesh({1, 1, 1})));
    qzWorldFile w = GroundWorld();
    w.decoGraph = {{{0, 0, 0}, 4.0f, {1}}, {{100, 0, 0}, 10.0f, {2}}, {{100, 0, 100}, 20.0f, {}}};
    w.decoObjects.push_back({0, {0, 1, 0}});
    WriteWorld(w);
    LoadAll();
    ASSERT_EQ(Contents().entities.size(), 1u);
    deco = dynamic_cast<qzDecoObject*>(Contents().entities[0].get());
    ASSERT_NE(deco, nullptr);
    ASSERT_NE(deco->GetScene(), nullptr);
    nodes = g_decoPathGraph->nodes.data();
  }
  qzDecoObject* deco = nullptr;
  qzDecoPathNode* nodes = nullptr;
};

TEST_F(DecoTest, EnteringTheSceneStartsAtRestFacingTheFirstTargetAndItHeadsThere) {
  EXPECT_EQ(deco->position, qzVector3(0, 0, 0));
  EXPECT_EQ(deco->target, &nodes[1]);
  EXPECT_EQ(deco->speed, 0.0f);
  qzMatrix r;
  deco->orientation.ToMatrix(r);
  EXPECT_NEAR(r.m[2][0], 1.0f, 1e-5f) << "its forward row points at the target";
  // The speed approaches the target's 10 by 2.5 dt of the gap per step.
  Step(*deco, 0.1f);
  EXPECT_FLOAT_EQ(deco->speed, 2.5f);
  EXPECT_EQ(deco->position, qzVector3(0, 0, 0)) << "it moved at the speed it had";
  Step(*deco, 0.1f);
  EXPECT_NEAR(deco->position.x, 0.25f, 1e-5f);
  EXPECT_NEAR(deco->position.z, 0.0f, 1e-5f);
}

TEST_F(DecoTest, ArrivalIsTheSquaredHalfSizesOrTwiceTheSpeedAndNoLinkStartsOver) {
  // Half sizes (1, 1, 1) and speed 10: within sqrt(20) of the target it
  // takes the target's link.
  deco->speed = 10.0f;
  deco->position = {100 - 4.5f, 0, 0};  // 20.25 squared
  Step(*deco, 0.0f);
  EXPECT_EQ(deco->target, &nodes[1]);
  deco->position = {100 - 4.4f, 0, 0};  // 19.36 squared
  Step(*deco, 0.0f);
  EXPECT_EQ(deco->target, &nodes[2]);

  // At rest the half sizes decide: squared length 3.
  deco->speed = 0.0f;
  deco->position = {100, 0, 100 - 1.8f};  // 3.24
  Step(*deco, 0.0f);
  EXPECT_EQ(deco->target, &nodes[2]);
  // C has no links: back to the start, at rest, and the same update's speed
  // step already heads for B's speed.
  deco->position = {100, 0, 100 - 1.7f};  // 2.89
  Step(*deco, 0.1f);
  EXPECT_EQ(deco->target, &nodes[1]);
  EXPECT_EQ(deco->position, qzVector3(0, 0, 0));
  EXPECT_FLOAT_EQ(deco->speed, 2.5f);
}

TEST_F(DecoTest, ItAnswersTheVisibilityTestExactlyWhenItsBoxIsInView) {
  auto ask = [&](const qzVector3& eye, const qzQuaternion& look) {
    camera.SetPosition(eye);
    camera.SetOrientation(look);
    camera.Update();
    qzVisTest test;
    test.camera = &camera;
    deco->HandleMessage(qzVisTestMessage.id, &test, sizeof test, 0);
    EXPECT_EQ(test.visible, 1);
    return test.answered;
  };
  // The identity orientation looks along -z.
  EXPECT_EQ(ask({0, 0, 50}, qzQuaternion::Identity), 1) << "looking at it";
  EXPECT_EQ(ask({0, 0, -50}, qzQuaternion::Identity), 0) << "behind the camera";
  // Self-testing: the visibility asks it every frame.
  const auto& tested = World().Visibility()->Tested();
  EXPECT_NE(std::find(tested.begin(), tested.end(), deco), tested.end());
}

}  // namespace
