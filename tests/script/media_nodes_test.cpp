// The presentation, sound, sky and camera nodes: what they load from files of
// each content version, that a version 35 file saves back unchanged, the
// screen image's fade and the camera's blends at chosen times, and what they
// do to the session's sky, camera and effects volume.
#include <cmath>
#include <limits>
#include <sstream>

#include "engine/core/mlp.h"
#include "framework/core/engine.h"
#include "frontend/game_sound_group.h"
#include "frontend/option_values.h"
#include "script/camera_node.h"
#include "script/message_nodes.h"
#include "script/sound_nodes.h"
#include "tests/engine/core/engine_fixture.h"
#include "tests/script/script_fixture.h"
#include "tests/support/glm_values.h"
#include "vehicles/camera/entity_camera.h"
#include "world/environment/sky_set.h"

namespace {

std::string MediaText(const qzWideString& text) { return text.empty() ? "-" : qzWideToUtf8(text); }

// The loaded fields of a node, one short word each.
std::string MediaFields(qzEntity* entity) {
  std::ostringstream out;
  if (auto* n = dynamic_cast<qzCreateTextMessage*>(entity)) {
    out << MediaText(n->iconName) << " " << n->key << " " << int(n->absolute);
  } else if (auto* n = dynamic_cast<qzScreenImage*>(entity)) {
    out << n->fadeIn << " " << n->wait << " " << n->fadeOut << " " << n->colour.r << "," << n->colour.g << ","
        << n->colour.b << "," << n->colour.a << " " << MediaText(n->imageName) << " " << MediaText(n->shaderName) << " "
        << n->unused[0] << "," << n->unused[1] << "," << n->unusedSize[0] << "," << n->unusedSize[1] << " L"
        << int(n->linkEffectsVolume) << " t" << n->Elapsed();
  } else if (auto* n = dynamic_cast<qzHUDLink*>(entity)) {
    out << MediaText(n->imageName) << " " << n->colour.r << "," << n->colour.a << " K" << n->kind << " M" << n->textMode
        << " s" << n->sources.size() << " l" << n->linked.size();
  } else if (auto* n = dynamic_cast<qzCreateSound*>(entity)) {
    out << (n->attachSource != 0) << " " << MediaText(n->soundName) << " " << int(n->spatial) << " " << n->position.x
        << "," << n->position.y << "," << n->position.z << " " << n->nearDistance << " " << n->farDistance << " "
        << int(n->looped) << " V" << int(n->specialVolume);
  } else if (auto* n = dynamic_cast<qzPlayMusic*>(entity)) {
    out << MediaText(n->musicName) << " " << n->volume << " I" << int(n->immediateStop);
  } else if (auto* n = dynamic_cast<qzLoadSky*>(entity)) {
    out << MediaText(n->skyName);
  } else if (auto* n = dynamic_cast<qzCreateCamera*>(entity)) {
    out << (n->targetSource != 0) << " " << n->mode << " " << n->startPosition.x << " " << n->startRotation.y << " "
        << n->startFov << " " << n->endPosition.z << " " << n->endRotation.w << " " << n->endFov << " "
        << n->positionTime << "," << n->rotationTime << "," << n->fovTime << " S" << n->smoothStart[0]
        << n->smoothStart[1] << n->smoothStart[2] << " E" << n->smoothEnd[0] << n->smoothEnd[1] << n->smoothEnd[2];
  }
  auto* trigger = dynamic_cast<qzTrigger*>(entity);
  out << " |" << trigger->rect[0] << " t" << trigger->targets.size();
  return out.str();
}

struct MediaCase {
  int32_t version;
  const char* node;      // the class and its field lines
  const char* expected;  // MediaFields() of what loaded
};

const char* const kImage =
    "qzScreenImage\n fadeIn 1\n wait 2\n fadeOut 3\n colour 0 0 0 1\n image \"Title.QZT\"\n shader \"S.QZS\"\n"
    " unused1 4\n width 7\n linkEffectsVolume 0";
const char* const kSound =
    "qzCreateSound\n attach n\n sound \"Hit*.WAV\"\n spatial 1\n position 1 2 3\n near 5\n far 50\n looped 1\n"
    " specialVolume 1";
const char* const kCamera =
    "qzCreateCamera\n target n\n mode 4\n startPosition 1 2 3\n startRotation 0 1 0 0\n startFov 1\n"
    " endPosition 4 5 6\n endRotation 0 0 0 1\n endFov 0.5\n positionTime 2\n rotationTime 3\n fovTime 4\n"
    " smoothStartPosition 0\n smoothStartRotation 1\n smoothStartFov 0\n smoothEndPosition 1\n"
    " smoothEndRotation 0\n smoothEndFov 1";
const char* const kHud = "qzHUDLink\n image \"Dot.QZT\"\n colour 0.5 1 1 0.25\n kind 7\n mode 4\n sources n n";

class MediaNodeFields : public ScriptTest, public ::testing::WithParamInterface<MediaCase> {};

TEST_P(MediaNodeFields, LoadTheFieldsTheirVersionHolds) {
  const std::string description = "version " + std::to_string(GetParam().version) + "\nroots n\nnode n " +
                                  GetParam().node + "\n  rect 9 0 0 0\n  targets n\n";
  const auto roots = Load(description);
  ASSERT_EQ(roots.size(), 1u);
  ASSERT_NE(scene.FindEntity(roots[0]), nullptr);
  EXPECT_EQ(MediaFields(scene.FindEntity(roots[0])), GetParam().expected);
}

// A loaded image is finished (fade-in + wait + fade-out); version 1 holds
// neither the four unused words nor the link flag; a smooth end before 35
// copies the smooth start; the kind and text mode wrap round their lists.
INSTANTIATE_TEST_SUITE_P(GatedMedia, MediaNodeFields,
                         ::testing::Values(MediaCase{1, kImage, "1 2 3 0,0,0,1 Title.QZT S.QZS 0,0,18,18 L1 t6 |9 t1"},
                                           MediaCase{2, kImage, "1 2 3 0,0,0,1 Title.QZT S.QZS 4,0,7,18 L1 t6 |9 t1"},
                                           MediaCase{13, kImage, "1 2 3 0,0,0,1 Title.QZT S.QZS 4,0,7,18 L1 t6 |9 t1"},
                                           MediaCase{14, kImage, "1 2 3 0,0,0,1 Title.QZT S.QZS 4,0,7,18 L0 t6 |9 t1"},
                                           MediaCase{20, kSound, "1 Hit*.WAV 1 1,2,3 5 50 1 V0 |9 t1"},
                                           MediaCase{21, kSound, "1 Hit*.WAV 1 1,2,3 5 50 1 V1 |9 t1"},
                                           MediaCase{34, kCamera, "1 4 1 1 1 6 1 0.5 2,3,4 S010 E010 |9 t1"},
                                           MediaCase{35, kCamera, "1 4 1 1 1 6 1 0.5 2,3,4 S010 E101 |9 t1"},
                                           MediaCase{0, kHud, "Dot.QZT 0.5,0.25 K2 M1 s2 l2 |9 t1"}));

INSTANTIATE_TEST_SUITE_P(
    MediaDefaults, MediaNodeFields,
    ::testing::Values(MediaCase{35, "qzScreenImage",
                                "0.5 10000 0.5 1,1,1,1 - qzSprite_Alpha.QZS 0,0,18,18 L1 t10001 |9 t1"},
                      MediaCase{35, "qzCreateTextMessage\n icon \"I\"\n key 72001\n absolute 0", "I 72001 0 |9 t1"},
                      MediaCase{35, "qzCreateTextMessage", "- 0 1 |9 t1"},
                      MediaCase{35, "qzHUDLink", "- 1,1 K2 M0 s0 l0 |9 t1"},
                      MediaCase{35, "qzCreateSound", "0 - 0 0,0,0 100 1000 0 V0 |9 t1"},
                      MediaCase{35, "qzPlayMusic\n music \"Mission.OGG\"\n volume 0.5", "Mission.OGG 0.5 I0 |9 t1"},
                      MediaCase{35, "qzLoadSky\n sky \"Night1\"", "Night1 |9 t1"},
                      MediaCase{35, "qzCreateCamera", "0 13 0 0 1.309 0 1 1.309 5,5,5 S000 E000 |9 t1"},
                      MediaCase{35, "qzCutSceneBars", " |9 t1"}, MediaCase{35, "qzDestroySound", " |9 t1"}));

TEST_F(MediaNodeFields, AVersion35FileSavesBackByteForByte) {
  // A kind or text mode out of range is written back wrapped.
  for (const char* node : {kImage, kSound, kCamera, "qzHUDLink\n image \"Dot.QZT\"\n kind 1\n mode 2\n sources n n",
                           "qzCreateTextMessage\n key 5", "qzCutSceneBars", "qzDestroySound",
                           "qzPlayMusic\n music \"M.OGG\"", "qzLoadSky\n sky \"Evening1\""}) {
    const std::vector<uint8_t> bytes =
        Mission(std::string("roots n\nnode n ") + node + "\n  rect 1 2 3 4\n  targets n");
    EXPECT_EQ(Save(LoadBytes(bytes)), bytes) << node;
    ClearNodes();
  }
}

// On a network host each node relays its own trigger once, so every machine
// shows, hears and films the same; disabled, it relays nothing.
TEST_F(MediaNodeFields, EachNodeRelaysItsTriggerToTheClients) {
  RelayingHostScene host;
  g_gameSession->hostScene = &host;
  const auto roots = Load(
      "roots a b c d e f g h i\nnode a qzCreateTextMessage\nnode b qzCutSceneBars\nnode c qzScreenImage\n"
      "node d qzHUDLink\nnode e qzCreateSound\nnode f qzDestroySound\nnode g qzPlayMusic\nnode h qzLoadSky\n"
      "node i qzCreateCamera");
  std::vector<RelayedFrame> expected;
  int32_t activator = 20;
  for (int32_t root : roots) {
    Trigger(scene.FindEntity(root), activator);
    expected.push_back({root, qzTriggerMessageMessage.id, {static_cast<uint8_t>(activator), 0, 0, 0}});
    Send1(scene.FindEntity(root), qzTriggerDisableMessage);
    Trigger(scene.FindEntity(root), ++activator);
  }
  EXPECT_EQ(host.Sent(), expected);
  g_gameSession->hostScene = nullptr;
}

// ------------------------------------------------------------------- camera

struct CurveCase {
  float t;
  bool smoothStart, smoothEnd;
  float expected;
};

class CameraCurve : public ::testing::TestWithParam<CurveCase> {};

TEST_P(CameraCurve, EasesTheChosenEnds) {
  const CurveCase& c = GetParam();
  EXPECT_NEAR(qzCreateCamera::BlendCurve(c.t, c.smoothStart, c.smoothEnd), c.expected, 1e-5f);
}

// By hand: (1 - cos(pi t)) / 2 with both ends eased; 0.25 eased at the start
// only: 0.146447 + (0.25 - 0.146447) x 0.25.
INSTANTIATE_TEST_SUITE_P(ByHand, CameraCurve,
                         ::testing::Values(CurveCase{0.3f, false, false, 0.3f}, CurveCase{0.5f, true, true, 0.5f},
                                           CurveCase{0.25f, true, true, 0.1464466f},
                                           CurveCase{0.25f, true, false, 0.17233f}, CurveCase{1.0f, true, false, 1.0f},
                                           CurveCase{0.0f, false, true, 0.0f}));

class CameraNodeTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    previous_ = session->camera;
    session->camera = &camera;
    camera.mode = 2;
  }
  void TearDown() override {
    session->camera = previous_;
    ScriptTest::TearDown();
  }
  qzCreateCamera* LoadCamera(const std::string& fields) {
    const auto roots = Load("roots c\nnode c qzCreateCamera\n" + fields);
    return roots.empty() ? nullptr : Node<qzCreateCamera>(roots[0]);
  }
  void Update(qzCreateCamera* node, float dt) { node->OnUpdate(&dt); }

  qzEntityCamera camera;

 private:
  qzEntityCamera* previous_ = nullptr;
};

// The free path against glm's mix and slerp, each blend on its own clock.
TEST_F(CameraNodeTest, AFreePathLerpsAndSlerpsTheKeysOnTheirOwnClocks) {
  qzCreateCamera* node = LoadCamera(
      " mode 13\n startPosition 0 10 0\n endPosition 100 10 -50\n startRotation 0 0 0 1\n"
      " endRotation 0 0.7071068 0 0.7071068\n positionTime 2\n rotationTime 4\n fovTime 1\n startFov 1\n endFov 0.5\n"
      " smoothStartRotation 1");
  ASSERT_NE(node, nullptr);
  Trigger(node, 0);
  EXPECT_EQ(camera.mode, 13);
  Update(node, 0.5f);
  const glm::vec3 at = glm::mix(glm::vec3(0, 10, 0), glm::vec3(100, 10, -50), 0.25f);
  EXPECT_NEAR(camera.Position().x, at.x, 1e-3f);
  EXPECT_NEAR(camera.Position().z, at.z, 1e-3f);
  const float r = qzCreateCamera::BlendCurve(0.125f, true, false);
  const glm::quat turned = glm::slerp(glm::quat(1, 0, 0, 0), glm::quat(0.7071068f, 0, 0.7071068f, 0), r);
  EXPECT_NEAR(camera.Orientation().y, turned.y, 1e-4f);
  EXPECT_NEAR(camera.Orientation().w, turned.w, 1e-4f);
  EXPECT_NEAR(camera.Fov(), 0.75f, 1e-4f);
}

// Five-second blends fire on the first update past 5 s, and only then.
TEST_F(CameraNodeTest, TheTargetsFireOnTheFirstUpdatePastTheBlendTimes) {
  qzCreateCamera* node = LoadCamera("");
  Probe* probe = AddProbe();
  node->targets = {probe->GetId()};
  Trigger(node, 0);
  for (int i = 0; i < 20; ++i) Update(node, 0.25f);
  EXPECT_TRUE(deliveries.empty());
  EXPECT_TRUE(node->Running());
  Update(node, 0.01f);
  EXPECT_EQ(deliveries.size(), 1u);
  EXPECT_FALSE(node->Running());
}

// A blend time of 0, below 0 or not finite is run out at once: dividing by it
// left the camera's place and view NaN and the shot never ending.
TEST_F(CameraNodeTest, ABlendTimeOfZeroNegativeOrNotFiniteCountsAsComplete) {
  for (const char* time : {"0", "-2", "nan", "inf"}) {
    qzCreateCamera* node = LoadCamera(std::string(" endPosition 10 0 0\n endFov 0.5\n positionTime ") + time +
                                      "\n rotationTime " + time + "\n fovTime " + time);
    Probe* probe = AddProbe();
    node->targets = {probe->GetId()};
    Trigger(node, 0);
    EXPECT_EQ(deliveries.size(), 1u) << time;
    EXPECT_TRUE(std::isfinite(camera.Position().x)) << time;
    EXPECT_FLOAT_EQ(camera.Position().x, 10.0f) << time;
    EXPECT_TRUE(std::isfinite(camera.Orientation().w)) << time;
    EXPECT_NEAR(camera.Fov(), 0.5f, 1e-4f) << time;
    deliveries.clear();
    ClearNodes();
  }
}

TEST_F(CameraNodeTest, ASecondCameraNodeStopsTheFirstWithoutItsTargets) {
  Load("roots a b\nnode a qzCreateCamera\n fovTime 1\nnode b qzCreateCamera\n fovTime 1");
  auto* first = Nth<qzCreateCamera>(0);
  auto* second = Nth<qzCreateCamera>(1);
  Probe* probe = AddProbe();
  first->targets = {probe->GetId()};
  Trigger(first, 0);
  Trigger(second, 0);
  EXPECT_EQ(qzCreateCamera::Active(), second);
  Update(first, 2.0f);
  EXPECT_FALSE(first->Running());
  EXPECT_TRUE(deliveries.empty());
}

// The developer's free camera keeps its mode; a target source makes the
// camera look at what it answers in the node's mode, the path left alone,
// and the targets fire after the field of view's blend.
TEST_F(CameraNodeTest, TheFreeModeStaysAndATargetIsLookedAtWhileOnlyTheViewBlends) {
  Probe* looked = AddProbe();
  Probe* source = AddProbe();
  source->answers = true;
  source->stands = {looked->GetId()};
  qzCreateCamera* node = LoadCamera(" mode 4\n endPosition 50 0 0\n fovTime 1\n positionTime 9");
  node->targetSource = source->GetId();
  camera.mode = qzEntityCamera::kFreeMode;
  camera.SetPosition(qzVector3(7, 0, 0));
  Trigger(node, 0);
  EXPECT_EQ(camera.mode, qzEntityCamera::kFreeMode);
  EXPECT_EQ(camera.targetId, looked->GetId());
  camera.mode = 4;
  Trigger(node, 0);
  EXPECT_EQ(camera.mode, 4);
  Update(node, 1.01f);
  EXPECT_FALSE(node->Running()) << "the path waits for nobody with a target";
  EXPECT_NE(camera.Position().x, 50.0f);
}

TEST_F(CameraNodeTest, AResetStopsTheShotWithoutItsTargets) {
  qzCreateCamera* node = LoadCamera(" fovTime 1");
  Probe* probe = AddProbe();
  node->targets = {probe->GetId()};
  Trigger(node, 0);
  Send1(node, qzTriggerResetMessage);
  Update(node, 2.0f);
  EXPECT_TRUE(deliveries.empty());
}

// The editor's preview of a shot, as the video object is asked for it.
class CameraLineVideo : public RecordingVideo {
 public:
  void DrawDebugLine(const qzVector3& a, const qzVector3& b, const qzColour& colour) override {
    lines.push_back({a, b, colour});
  }
  struct Line {
    qzVector3 from, to;
    qzColour colour;
  };
  std::vector<Line> lines;
};

class CameraPreview : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    previous_ = g_engine;
    g_engine = &engine_;
    video = new CameraLineVideo;
    engine_.Init(video, nullptr, &input_, u"English");  // the engine owns the video
  }
  void TearDown() override {
    engine_.Shutdown();
    g_engine = previous_;
    ScriptTest::TearDown();
  }
  CameraLineVideo* video = nullptr;

 private:
  ManualClock clock_;
  ScriptedInput input_;
  qzEngine engine_{clock_};
  qzEngine* previous_ = nullptr;
};

// At each key its third, second and first axes, ten long, in red, green and
// blue, then one white line from the start to the end; the start key is
// what the node answers as its place.
TEST_F(CameraPreview, EachKeyShowsItsAxesAndAWhiteLineJoinsThem) {
  const auto roots = Load(
      "roots c\nnode c qzCreateCamera\n startPosition 1 2 3\n startRotation 0 0.7071068 0 0.7071068\n"
      " endPosition 10 2 3");
  qzEntity* node = scene.FindEntity(roots[0]);
  qzTriggerRender render{nullptr, 5, 1 << 5};
  node->HandleMessage(qzTriggerRenderMessage.id, &render, sizeof(render), 0);
  ASSERT_EQ(video->lines.size(), 7u);
  const glm::quat turn(0.7071068f, 0, 0.7071068f, 0);
  const glm::vec3 axes[3] = {turn * glm::vec3(0, 0, 10), turn * glm::vec3(0, 10, 0), turn * glm::vec3(10, 0, 0)};
  const qzColour colours[3] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
  for (int i = 0; i < 3; ++i) {
    const auto& line = video->lines[static_cast<size_t>(i)];
    EXPECT_NEAR(line.to.x - line.from.x, axes[i].x, 1e-4f) << i;
    EXPECT_NEAR(line.to.y - line.from.y, axes[i].y, 1e-4f) << i;
    EXPECT_NEAR(line.to.z - line.from.z, axes[i].z, 1e-4f) << i;
    EXPECT_EQ(line.from, qzVector3(1, 2, 3));
    EXPECT_EQ(line.colour.r, colours[i].r);
    EXPECT_EQ(line.colour.b, colours[i].b);
    EXPECT_EQ(video->lines[static_cast<size_t>(i + 3)].from, qzVector3(10, 2, 3));
  }
  EXPECT_EQ(video->lines[6].from, qzVector3(1, 2, 3));
  EXPECT_EQ(video->lines[6].to, qzVector3(10, 2, 3));
  EXPECT_EQ(video->lines[6].colour.g, 1.0f);
  EXPECT_EQ(video->lines[6].colour.r, 1.0f);
  qzOrientation place;
  node->HandleMessage(qzTriggerOrientationMessage.id, &place, sizeof(place), 0);
  EXPECT_EQ(place.position, qzVector3(1, 2, 3));
  EXPECT_FLOAT_EQ(place.rotation.y, 0.7071068f);
}

// ------------------------------------------------------------- screen image

class ScreenImageTest : public ScriptTest {
 protected:
  qzScreenImage* LoadImage(const std::string& fields) {
    Load("roots i\nnode i qzScreenImage\n" + fields);
    auto* image = Nth<qzScreenImage>(0);
    probe = AddProbe();
    image->targets = {probe->GetId()};
    return image;
  }
  static void Update(qzScreenImage* image, float dt) { image->OnUpdate(&dt); }
  void TearDown() override {
    GameSoundGroup.SetVolume(group_);
    effectsVolume.value = effects_;
    ScriptTest::TearDown();
  }
  Probe* probe = nullptr;
  float effects_ = effectsVolume.value;
  float group_ = GameSoundGroup.OwnVolume();
};

// (0.5, 2, 0.5): in over half a second, held two, out over half a second;
// the targets fire as the fade-out begins; after it nothing is drawn.
TEST_F(ScreenImageTest, TheOpacityRisesHoldsAndFallsAtChosenTimes) {
  qzScreenImage* image = LoadImage(" wait 2\n colour 0 0 0 1");
  EXPECT_LT(image->Opacity(), 0.0f) << "loaded finished";
  Trigger(image, 0);
  const struct {
    float step, opacity;
    size_t fired;
  } steps[] = {{0.25f, 0.5f, 0}, {0.75f, 1.0f, 0}, {1.49f, 1.0f, 0}, {0.02f, 0.98f, 1}, {0.24f, 0.5f, 1}};
  for (const auto& s : steps) {
    Update(image, s.step);
    EXPECT_NEAR(image->Opacity(), s.opacity, 1e-3f) << image->Elapsed();
    EXPECT_EQ(deliveries.size(), s.fired) << image->Elapsed();
  }
  Update(image, 0.3f);
  EXPECT_LT(image->Opacity(), 0.0f);
  EXPECT_EQ(deliveries.size(), 1u);
}

// The default wait of 10000 s holds until a reset; the fade-out and the
// targets come with the next update of at least a millisecond.
TEST_F(ScreenImageTest, WithTheDefaultTimesAResetStartsTheFadeOut) {
  qzScreenImage* image = LoadImage("");
  Trigger(image, 0);
  for (int i = 0; i < 10; ++i) Update(image, 1.0f);
  EXPECT_FLOAT_EQ(image->Opacity(), 1.0f);
  Send1(image, qzTriggerResetMessage);
  EXPECT_TRUE(deliveries.empty());
  Update(image, 0.001f);
  EXPECT_EQ(deliveries.size(), 1u);
  Update(image, 0.25f);
  EXPECT_NEAR(image->Opacity(), 0.5f, 1e-2f);
  Send1(image, qzTriggerResetMessage);
  Update(image, 0.001f);
  EXPECT_EQ(deliveries.size(), 1u) << "a reset during the fade-out does not start it again";
}

// Linked, the effects fall with the image's opacity below the effects
// setting; unlinked they stay.
TEST_F(ScreenImageTest, TheEffectsFadeUnderALinkedImage) {
  effectsVolume.value = 0.8f;
  GameSoundGroup.SetVolume(0.8f);
  qzScreenImage* image = LoadImage(" fadeIn 1\n wait 1");
  Trigger(image, 0);
  Update(image, 0.25f);
  EXPECT_NEAR(GameSoundGroup.OwnVolume(), 0.6f, 1e-4f);
  Update(image, 0.75f);
  EXPECT_NEAR(GameSoundGroup.OwnVolume(), 0.0f, 1e-4f);
  image->linkEffectsVolume = 0;
  GameSoundGroup.SetVolume(0.8f);
  Update(image, 0.5f);
  EXPECT_NEAR(GameSoundGroup.OwnVolume(), 0.8f, 1e-4f);
}

// The effects get their whole setting back however the image ends: faded
// out, cut off by a fade-out of 0, reset, or told to go or deleted while it
// covers the screen (a script clean, a new script). Left lowered, the game
// stayed silent until a loading screen or the main menu. A menu over the
// game holds them muted itself, and what brings the game back sets them.
TEST_F(ScreenImageTest, TheEffectsGetTheirVolumeBackWhenTheImageEnds) {
  enum End { kFades, kReset, kTold, kDeleted, kDeletedUnderAMenu };
  const struct {
    const char* fields;
    End end;
    float lowered;  // after the hold
    float after;
  } cases[] = {
      {" fadeIn 1\n wait 1\n fadeOut 0.05", kFades, 0.0f, 0.8f},
      {" fadeIn 1\n wait 1\n fadeOut 0", kFades, 0.8f, 0.8f},
      {" fadeIn 1\n wait 1\n fadeOut 0.5", kReset, 0.0f, 0.8f},
      {" fadeIn 1\n wait 1\n fadeOut 0.5", kTold, 0.0f, 0.8f},
      {" fadeIn 1\n wait 1\n fadeOut 0.5", kDeleted, 0.0f, 0.8f},
      {" fadeIn 1\n wait 1\n fadeOut 0.5", kDeletedUnderAMenu, 0.0f, 0.0f},
  };
  effectsVolume.value = 0.8f;
  MLP menu;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.fields) + " end " + std::to_string(c.end));
    GameSoundGroup.SetVolume(0.8f);
    qzScreenImage* image = LoadImage(c.fields);
    Trigger(image, 0);
    Update(image, 1.0f);
    EXPECT_NEAR(GameSoundGroup.OwnVolume(), 0.0f, 1e-4f) << "opaque";
    switch (c.end) {
      case kFades:
        Update(image, 1.0f);
        EXPECT_NEAR(GameSoundGroup.OwnVolume(), c.lowered, 1e-4f) << "as the fade-out starts";
        Update(image, 0.01f);
        Update(image, 0.05f);
        break;
      case kReset:
        Send1(image, qzTriggerResetMessage);
        Update(image, 0.25f);
        EXPECT_NEAR(GameSoundGroup.OwnVolume(), 0.4f, 1e-2f) << "half way out";
        Update(image, 0.5f);
        break;
      case kTold:
        scene.RaiseBroadcastDepth();  // its deletion waits, as inside a broadcast
        Send1(image, qzTriggerDestroyMessage);
        EXPECT_NEAR(GameSoundGroup.OwnVolume(), 0.8f, 1e-4f) << "at once";
        Update(image, 0.25f);
        scene.LowerBroadcastDepth();
        break;
      case kDeleted: scene.DeleteEntity(image); break;
      case kDeletedUnderAMenu:
        g_engine->SetMLP(&menu, false);
        scene.DeleteEntity(image);
        g_engine->SetMLP(nullptr, false);
        break;
    }
    EXPECT_NEAR(GameSoundGroup.OwnVolume(), c.after, 1e-4f);
    Wipe();
    scene.SetNextId(kFirstId);
  }
}

// --------------------------------------------------------------------- sky

TEST_F(ScriptTest, TheSkyNodeReplacesTheSkySetAndAsksForTheReflectionsAgain) {
  Load("roots s\nnode s qzLoadSky\n sky \"Night1\"");
  auto* sky = Nth<qzLoadSky>(0);
  Probe* probe = AddProbe();
  sky->targets = {probe->GetId()};
  session->World().SetSkySet(new qzSkySet);
  session->environmentMapRequest = false;
  sky->enabled = 0;
  Trigger(sky, 0);
  EXPECT_EQ(session->World().SkySet()->folder, u"");
  sky->enabled = 1;
  Trigger(sky, 0);
  ASSERT_NE(session->World().SkySet(), nullptr);
  EXPECT_EQ(session->World().SkySet()->folder, u"Skies\\Night1");
  EXPECT_TRUE(session->environmentMapRequest);
  EXPECT_EQ(deliveries, (std::vector<Delivery>{{probe->GetId(), sky->GetId()}}));
}

// ---------------------------------------------------------------- HUD link

// Without sources every trigger appends its activator, again and again.
TEST_F(ScriptTest, AHudLinkWithoutSourcesLinksEachActivator) {
  Load("roots h\nnode h qzHUDLink");
  auto* link = Nth<qzHUDLink>(0);
  Trigger(link, 7);
  Trigger(link, 7);
  EXPECT_EQ(link->linked, (std::vector<int32_t>{7, 7}));
  EXPECT_EQ(link->showing, 1);
  Send1(link, qzTriggerResetMessage);
  EXPECT_EQ(link->showing, 0);
}

}  // namespace
