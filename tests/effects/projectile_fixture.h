// Shared by the projectile and explosion tests: a game session over the GUI
// test engine (recording device, noting sound system) with the effects'
// shaders, textures, models and sounds in the game folder, the OpenSCAD test
// ground loaded as its world (ground at y = 0, a wall whose face is x = 300,
// a ramp, a pit at x 500..700 whose floor is 1200 deep) with one box in the
// dynamic-object space, qzRand from seed 1, and the fixed step as the session
// runs it: collide, physics step, qzUpdate, at 75 Hz.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "characters/pedestrian_type.h"
#include "effects/decals/decal_renderer.h"
#include "effects/explosions/explosion.h"
#include "effects/explosions/explosion_maker.h"
#include "effects/messages/entity_messages.h"
#include "effects/particles/particle_makers.h"
#include "effects/projectiles/grenade.h"
#include "effects/view_ray.h"
#include "engine/maths/random.h"
#include "engine/physics/physics_body.h"
#include "engine/physics/physics_messages.h"
#include "engine/physics/physics_world.h"
#include "frontend/game_sound_group.h"
#include "render/models/camera.h"
#include "render/video/qzt_decoder.h"
#include "script/messages/orientation_message.h"
#include "tests/effects/effects_fixture.h"
#include "tests/engine/gui/gui_fixture.h"
#include "tools/models/obj_mesh.h"
#include "tools/world/qzw_writer.h"
#include "tools/world/sample_worlds.h"
#include "world/city/world_geometry.h"
#include "world/city/world_object.h"
#include "world/environment/visibility.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"
#include "world/session/session_shared.h"

// A target of the tests: a box geom of category 0x204 (a car's bit and the
// bits bullets and blasts look for), with or without a body, that answers
// the target, orientation and geometry queries and notes the damage it takes.
class TestTarget : public qzEntity {
  QZ_DECLARE_TYPE(TestTarget)
  QZ_DECLARE_DISPATCH(TestTarget, qzEntity)

 public:
  TestTarget(qzPhysicsWorld& world, const qzVector3& position, const qzVector3& half, bool withBody) : box(half) {
    QZ_REGISTER_HANDLER(s_messages, qzDamageMessageMessage.id, (qzForward<TestTarget, &TestTarget::OnDamage>));
    QZ_REGISTER_HANDLER(s_messages, qzTargetMessageMessage.id, (qzForward<TestTarget, &TestTarget::OnTarget>));
    QZ_REGISTER_HANDLER(s_messages, qzOrientationMessage.id, (qzForward<TestTarget, &TestTarget::OnOrientation>));
    box.owner = this;
    box.SetCategoryBits(0x204);
    box.SetCollideBits(0x1);
    box.SetPosition(position);
    if (withBody) {
      body = std::make_unique<qzPhysicsBody>(&world);
      body->SetGeom(&box);
      body->SetMass(100.0f);
      body->SetBoxInertia(half);
      body->SetPosition(position);
      body->Enable();
    }
    box.AddToWorld(&world);
  }
  ~TestTarget() override {
    if (box.GetWorld()) box.RemoveFromWorld(box.GetWorld());
    body.reset();
  }
  int32_t OnDamage(void* data) {
    damage.push_back(*static_cast<qzDamageMessage*>(data));
    return 1;
  }
  int32_t OnTarget(void* data) {
    auto& answer = *static_cast<qzTargetMessage*>(data);
    answer.geom = &box;
    answer.position = Position();
    answer.velocity = body ? body->GetLinearVel() : qzVector3();
    answer.health = health;
    answer.maxHealth = 100.0f;
    answer.targetWeight = targetWeight;
    return 1;
  }
  int32_t OnOrientation(void* data) {
    static_cast<qzOrientation*>(data)->position = Position();
    return 1;
  }
  qzVector3 Position() { return body ? body->GetPosition() : box.GetPosition(); }
  float TotalDamage() const {
    float sum = 0.0f;
    for (const qzDamageMessage& d : damage) sum += d.amount;
    return sum;
  }

  qzPhysicsBox box;
  std::unique_ptr<qzPhysicsBody> body;
  std::vector<qzDamageMessage> damage;
  float health = 100.0f;  // what it answers to the target query
  float targetWeight = 1.0f;
};

// On the recording device (ProjectileTest) or on OpenGL for pictures.
template <class Base>
class ProjectileTestOn : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    CopyEffectShaders();
    CopyGameTextures();
    CopyGameModels();
    CopyGameAudio();
    RegisterTextureDecoders();
    OpenSession();
    if (::testing::Test::HasFatalFailure()) return;
    qzSrand(1);
  }
  // Ends the session there is, if any, and starts a new one on the test
  // world: a new scene and physics world.
  void OpenSession() {
    session.reset();
    qzVisibilityFileExists = -1;
    session = std::make_unique<qzGameSession>();
    camera.SetViewport(0, 0, 800, 600);
    camera.SetFov(1.2f);
    camera.SetFarClip(4000.0f);
    camera.Update();
    World().camera = &camera;
    GameSoundGroup.SetVolume(1.0f);
    WriteTestWorld();
    for (auto stage : {qzWorldScene::LoadHeader, qzWorldScene::LoadCollision, qzWorldScene::LoadGraphs,
                       qzWorldScene::LoadRenderBuffers, qzWorldScene::LoadMaterials, qzWorldScene::LoadModels,
                       qzWorldScene::LoadWorldObjects, qzWorldScene::LoadDynamicObjects, qzWorldScene::LoadMarkers}) {
      int32_t step = 0;
      for (int call = 0; call < 100000 && stage(&World(), &step) != 1.0f; ++call) {
      }
    }
    ASSERT_NE(World().worldGeometry, nullptr);
  }
  void TearDown() override {
    session.reset();
    qzVisibilityFileExists = -1;
    qzPedestrianTypes.clear();
    Base::TearDown();
  }

  static void CopyGameAudio() {
    const char* game = std::getenv("CORVANTIS_GAME_DIR");
    ASSERT_NE(game, nullptr);
    std::filesystem::copy(std::filesystem::path(game) / "Audio", "Audio",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  }

  // The OpenSCAD ground as the world's collision, and one box prop in the
  // dynamic-object space at (-100, 10, 200).
  virtual void WriteTestWorld() {
    std::ifstream in(CORVANTIS_PROJECTILE_WORLD);
    ASSERT_TRUE(in) << CORVANTIS_PROJECTILE_WORLD;
    std::stringstream text;
    text << in.rdbuf();
    qzObjModel model;
    std::string error;
    ASSERT_TRUE(ReadObj(text.str(), model, error)) << error;
    qzWorldFile world = GroundWorld(1000.0f);
    world.vertices = model.positions;
    world.triangles.clear();
    for (const auto& t : model.triangles) world.triangles.push_back({t[0], t[1], t[2], -1});
    world.worldBox = {{0, -600, 0}, {1100, 700, 1100}};
    qzDynamicObjectRecord prop;
    prop.name = u"CRATE";
    prop.position = {-100, 10, 200};
    prop.collisionKind = 1;
    prop.collisionBox = {{0, 0, 0}, {10, 10, 10}};
    prop.behaviour = 0;
    world.dynamics.push_back(prop);
    const std::vector<uint8_t> bytes = WriteWorldFile(world);
    this->Write("Maps/World.QZW", std::string(bytes.begin(), bytes.end()));
    World().worldFile = u"Maps\\World.QZW";
  }

  qzWorldScene& World() { return session->World(); }
  qzScene& Scene() { return *session->Scene(); }
  NotingAudio& Audio() { return *this->audio; }

  // One fixed step as the session runs it; a step that is not above 0
  // (bad input to the update) leaves the physics alone, as ODE refuses it.
  void Step(float dt = kStep) {
    World().Physics().Collide();
    if (dt > 0.0f) World().Physics().Step(dt);
    qzUpdate update{dt};
    session->UpdateGroup().Send(qzUpdateMessage.id, &update, static_cast<int32_t>(sizeof update), 0);
    Scene().DeletePending();
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) Step();
  }
  // The frame's decal work: the session clears the frame, the visibility
  // test runs, then pass 1 draws.
  void DrawDecalPass() {
    session->DecalRenderer()->ClearFrame();
    World().Visibility()->CollectVisible(&camera, 1, 31);
    qzRender pass1(&camera, 1);
    World().Visibility()->RenderVisible(pass1);
  }
  TestTarget* AddTarget(const qzVector3& position, const qzVector3& half = {10, 10, 10}, bool withBody = true) {
    auto* target = new TestTarget(World().Physics(), position, half, withBody);
    Scene().AddEntity(target);
    return target;
  }
  void GameReset() { session->SendGameReset(); }
  int Played(const std::string& name) const {
    int n = 0;
    for (const std::string& p : this->audio->played) n += p == name;
    return n;
  }

  std::unique_ptr<qzGameSession> session;
  qzCamera camera;
};

using ProjectileTest = ProjectileTestOn<GuiTest>;
