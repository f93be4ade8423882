// The game's frame on the recording device: the clears, which passes go into
// the motion-blur image and which to the screen, the priming when blur comes
// on, the blur targets across a lost device, the editor's gizmos and the
// reflection map's faces.
#include "editor/editor_state.h"
#include "script/trigger_messages.h"
#include "tests/world/session/session_fixture.h"
#include "vehicles/camera/entity_camera.h"
#include "world/environment/sky_set.h"
#include "world/environment/visibility.h"

namespace {

// Notes the trigger-render passes an editor node would draw its gizmos in.
class Gizmo : public qzEntity {
  QZ_DECLARE_TYPE(Gizmo)
  QZ_DECLARE_DISPATCH(Gizmo, qzEntity)

 public:
  // The handler is bound here, so qzTriggerRenderMessage reaches OnRender through qzForward once a
  // Gizmo has been built.
  Gizmo() { QZ_REGISTER_HANDLER(s_messages, qzTriggerRenderMessage.id, (&qzForward<Gizmo, &Gizmo::OnRender>)); }
  // Each message adds one entry to all three vectors, so the same index in passes, bits and
  // cameras belongs to the same message. The bit is kept unsigned because pass 31 sets the top
  // bit.
  int32_t OnRender(void* data) {
    const auto* r = static_cast<qzTriggerRender*>(data);
    passes.push_back(r->pass);
    bits.push_back(static_cast<uint32_t>(r->passBit));
    cameras.push_back(r->camera);
    return 1;
  }
  std::vector<int32_t> passes;
  std::vector<uint32_t> bits;
  std::vector<qzCamera*> cameras;
};

class EditorSceneFromZero : public qzScene {
 public:
  int32_t NewId() override { return nextId_++; }
};

// Stands in for a real sky: DrawSky draws nothing and keeps the camera pointer, so the size of
// cameras is the number of sky draws.
class CountingSky : public qzSkySet {
 public:
  void DrawSky(qzCamera* camera) override { cameras.push_back(camera); }
  std::vector<qzCamera*> cameras;
};

class SessionFrameTest : public SessionTest {
 protected:
  // The camera goes to both the session and its world, and the session becomes the engine's MLP
  // last, when camera and drawer are in place.
  void SetUp() override {
    SessionTest::SetUp();
    camera = Add(new qzEntityCamera);
    session->camera = camera;
    session->World().camera = camera;
    drawer = Add(new NotingEntity);
    // Reads the render target at the moment of the draw, which is how a test learns where a pass
    // went. A null target is the back buffer.
    drawer->onRender = [this](const qzRender& r) { targets.push_back({r.pass, video->GetRenderTarget()}); };
    engine.SetMLP(session.get(), false);
  }
  void TearDown() override {
    // The editor globals outlive a test, and qzEditorScene may point at a scene local to the test
    // body, so both are reset here even when an ASSERT left the body early.
    qzEditorRunning = false;
    qzEditorScene = nullptr;
    SessionTest::TearDown();
  }
  // The passes drawn into the target, in order.
  std::vector<int32_t> PassesInto(qzTexture* target) const {
    std::vector<int32_t> passes;
    for (const auto& [pass, into] : targets)
      if (into == target) passes.push_back(pass);
    return passes;
  }
  // Both ends are included: Range(1, 16) has sixteen entries. It is empty when first is above
  // last.
  static std::vector<int32_t> Range(int32_t first, int32_t last) {
    std::vector<int32_t> passes;
    for (int32_t p = first; p <= last; ++p) passes.push_back(p);
    return passes;
  }

  qzEntityCamera* camera = nullptr;
  NotingEntity* drawer = nullptr;
  // One entry per pass drawn, in order. It grows across frames and primings until a test clears
  // it, so tests clear it before the frame they want to look at alone.
  std::vector<std::pair<int32_t, qzTexture*>> targets;
};

TEST_F(SessionFrameTest, AFrameClearsDepthAndStencilOrInWireframeEverythingToBlue) {
  adapter_->ClearCalls();
  Frame();
  // Flags 6 is depth (2) plus stencil (4); wireframe's 7 adds the colour target (1). The two
  // counts together show that the frame's one clear is the depth and stencil one.
  EXPECT_EQ(Count("Clear flags=6 "), 1);
  EXPECT_EQ(Count("Clear "), 1);
  EXPECT_EQ(PassesInto(nullptr), Range(1, 31)) << "without blur every pass goes to the screen";
  video->SetWireframe(true);
  adapter_->ClearCalls();
  Frame();
  EXPECT_EQ(Count("Clear flags=7 colour=0xff0000ff z=1 stencil=0"), 1);
  video->SetWireframe(false);
}

TEST_F(SessionFrameTest, WithBlurTheFirstSixteenPassesGoOnlyIntoTheBlurImage) {
  qzTexture* source = session->BlurSource();
  qzTexture* accumulation = session->BlurAccumulation();
  ASSERT_NE(source, nullptr);
  ASSERT_NE(accumulation, nullptr);

  // Switching on draws one whole frame into the history first.
  session->SetMotionBlur(0.5f);
  // No Frame() has run yet, so these entries come from the priming inside SetMotionBlur itself.
  EXPECT_EQ(PassesInto(accumulation), Range(1, 16));
  EXPECT_EQ(session->motionBlur, 0.5f);
  targets.clear();
  session->SetMotionBlur(0.4f);
  EXPECT_TRUE(targets.empty()) << "no second priming while blur is on";

  // With blur on, a frame splits at pass 16: passes 1 to 16 go into the source image, 17 to 31
  // straight to the screen on top of the blended result.
  Frame();
  EXPECT_EQ(PassesInto(source), Range(1, 16));
  EXPECT_EQ(PassesInto(nullptr), Range(17, 31));
  EXPECT_TRUE(PassesInto(accumulation).empty()) << "the history only takes the blended image";
  EXPECT_EQ(video->GetRenderTarget(), nullptr) << "the back buffer again after the blur step";
}

// Lower values mean more blur and 1 means none. 0.991 draws no priming and leaves the next frame
// whole on the screen; 0.99 itself already counts as on, so it primes passes 1 to 16.
TEST_F(SessionFrameTest, BlurComesOnAtExactlyPointNineNine) {
  session->SetMotionBlur(0.991f);
  EXPECT_TRUE(targets.empty());
  Frame();
  EXPECT_EQ(PassesInto(nullptr), Range(1, 31));
  targets.clear();
  session->SetMotionBlur(0.99f);
  EXPECT_EQ(PassesInto(session->BlurAccumulation()), Range(1, 16));
  targets.clear();
  Frame();
  EXPECT_EQ(PassesInto(nullptr), Range(17, 31));
}

TEST_F(SessionFrameTest, WithoutTheBlurOptionThereAreNoTargetsAndAFrameStaysWhole) {
  // The engine moves to the idle MLP before the session is destroyed, so it never holds a pointer
  // to a dead one. The option is turned off before the new session is built, because the targets
  // are expected to be absent straight after construction.
  engine.SetMLP(&idle, false);
  session.reset();
  motionBlur.value = 0;
  session = std::make_unique<qzGameSession>();
  camera = Add(new qzEntityCamera);
  session->camera = camera;
  drawer = Add(new NotingEntity);
  drawer->onRender = [this](const qzRender& r) { targets.push_back({r.pass, video->GetRenderTarget()}); };
  engine.SetMLP(session.get(), false);
  EXPECT_EQ(session->BlurSource(), nullptr);
  EXPECT_EQ(session->BlurAccumulation(), nullptr);

  session->SetMotionBlur(0.5f);
  EXPECT_EQ(session->motionBlur, 1.0f) << "no effect without the option";
  // A value stored directly (the developer command) cannot blur either.
  session->motionBlur = 0.5f;
  // The direct store skips SetMotionBlur and its check of the option, so the frame itself has to
  // notice that there are no targets.
  Frame();
  EXPECT_EQ(PassesInto(nullptr), Range(1, 31));
  EXPECT_EQ(targets.size(), 31u) << "no blur step";

  // A reset makes no targets while the option is off.
  video->CreateOrReset(nullptr, qzVideoSize{800, 600}, nullptr);
  EXPECT_EQ(session->BlurSource(), nullptr);
}

TEST_F(SessionFrameTest, ALostDeviceTakesTheBlurTargetsAndItsResetMakesThemAgain) {
  session->SetMotionBlur(0.5f);
  // The first Present meets the lost device, the second, after the restore, resets it. The calls
  // are cleared in between, so the counts below cover the reset alone.
  adapter_->Device()->SimulateLoss();
  video->Present();
  adapter_->ClearCalls();
  adapter_->Device()->SimulateRestore();
  video->Present();
  EXPECT_EQ(Count("Reset refused"), 0) << "nothing of the session's kept the device from resetting";
  EXPECT_EQ(Count("Reset "), 1);
  EXPECT_EQ(Count("CreateTexture #"), 2) << "the two blur targets, made again: " << Calls().size();
  ASSERT_NE(session->BlurSource(), nullptr);
  ASSERT_NE(session->BlurAccumulation(), nullptr);
  EXPECT_EQ(session->BlurSource()->GetImageWidth(), 800.0f);
  targets.clear();
  Frame();
  EXPECT_EQ(PassesInto(session->BlurSource()), Range(1, 16)) << "blur goes on with the new targets";

  // With the option switched off meanwhile, the reset makes none.
  motionBlur.value = 0;
  // The session's blur value is still 0.5 here; only the option has changed.
  adapter_->Device()->SimulateLoss();
  video->Present();
  adapter_->Device()->SimulateRestore();
  video->Present();
  EXPECT_EQ(session->BlurSource(), nullptr);
  EXPECT_EQ(session->BlurAccumulation(), nullptr);
  targets.clear();
  Frame();
  EXPECT_EQ(PassesInto(nullptr), Range(1, 31)) << "blur asked, targets gone: a whole frame";
}

TEST_F(SessionFrameTest, TheEditorsNodesDrawTheirGizmosInEveryPassWhileItRuns) {
  EditorSceneFromZero editor;
  auto* gizmo = new Gizmo;
  editor.AddEntity(gizmo);
  qzEditorScene = &editor;
  Frame();
  EXPECT_TRUE(gizmo->passes.empty()) << "not while the editor is off";
  qzEditorRunning = true;
  Frame();
  // The editor's nodes also get pass 0, which the game's own frame, passes 1 to 31, leaves out.
  // Each bit is 1 shifted left by the pass: 1 << 5 is 32.
  EXPECT_EQ(gizmo->passes, Range(0, 31));
  ASSERT_EQ(gizmo->bits.size(), 32u);
  EXPECT_EQ(gizmo->bits[5], 32u);
  EXPECT_EQ(gizmo->bits[31], 0x80000000u);
  EXPECT_EQ(gizmo->cameras.front(), camera);
  EXPECT_TRUE(PassesInto(nullptr).size() >= 31) << "the game's own passes are unchanged";
  editor.DeleteEntity(gizmo);
}

TEST_F(SessionFrameTest, TheReflectionMapDrawsTheSkyOncePerFaceAndComesBackToTheScreen) {
  auto* sky = new CountingSky;
  session->World().SetSkySet(sky);
  adapter_->ClearCalls();
  session->RenderEnvironmentMap(camera);
  ASSERT_EQ(sky->cameras.size(), 6u);
  for (qzCamera* face : sky->cameras) EXPECT_NE(face, camera) << "each face has its own camera";
  EXPECT_EQ(Count("SetRenderTarget 0 set"), 6);
  // Overwritten by each SetRenderTarget call, so after the loop it holds the final one. rfind with
  // position 0 matches only at the start of the string.
  std::string last;
  for (const std::string& call : Calls())
    if (call.rfind("SetRenderTarget", 0) == 0) last = call;
  EXPECT_EQ(last, "SetRenderTarget 0 backbuffer");
  EXPECT_EQ(Count("Clear flags=6 "), 6);
  EXPECT_EQ(video->GetRenderTarget(), nullptr);

  // On request once, or every update with the reflection option.
  sky->cameras.clear();
  // The request is used up by the first frame: 6 faces plus 1 sky, then 1 sky alone, 8 in all.
  // With the option on, both frames draw 7, giving 14.
  session->environmentMapRequest = true;
  Frame();
  Frame();
  EXPECT_EQ(sky->cameras.size(), 6u + 2u) << "six faces once, then the sky of each frame";
  environmentMapEveryFrame.value = 1;
  sky->cameras.clear();
  Frame();
  Frame();
  EXPECT_EQ(sky->cameras.size(), 2u * (6u + 1u));
  environmentMapEveryFrame.value = 0;
}

}  // namespace
