// The objects and fonts the session makes for every mission, in their fixed
// order, and their release with the session.
#include "world/session/session_shared.h"

#include "characters/character.h"
#include "characters/pedestrian_type.h"
#include "effects/debris/rock_debris.h"
#include "effects/decals/decal_renderer.h"
#include "effects/explosions/explosion.h"
#include "effects/explosions/explosion_maker.h"
#include "effects/fire/fire.h"
#include "effects/ground/car_shadow.h"
#include "effects/ground/skid_marks.h"
#include "effects/ground/speed_trail.h"
#include "effects/particles/particle_makers.h"
#include "effects/particles/particle_renderer.h"
#include "effects/projectiles/bullet.h"
#include "effects/projectiles/projectiles.h"
#include "effects/shells/shell.h"
#include "effects/view_ray.h"
#include "framework/core/engine.h"
#include "render/models/mesh.h"
#include "render/text/font.h"
#include "render/video/video.h"
#include "vehicles/weapons/car_weapon.h"
#include "vehicles/weapons/flamer.h"
#include "vehicles/weapons/minigun.h"
#include "world/session/game_session.h"

qzSessionShared qzShared;

namespace {

struct FontEntry {
  uint32_t sets;
  int32_t faceKey;
  int32_t size;
  bool bold;
  float blur;
  float border;
};

// Font 9 draws the pause text; the others serve the screens and the HUD.
constexpr FontEntry kFonts[15] = {
    {0x1F, 555662, 18, false, 0.0f, 0.0f}, {0x1F, 555662, 10, false, 0.0f, 0.0f},
    {0x1F, 555662, 14, false, 0.0f, 0.0f}, {4, 555661, 22, false, 0.0f, 3.0f},
    {0x1F, 555661, 10, false, 0.0f, 2.0f}, {0x1F, 555661, 9, false, 0.0f, 2.0f},
    {0x1F, 555661, 27, false, 0.0f, 4.0f}, {0x1F, 555661, 19, false, 0.0f, 3.0f},
    {0x1F, 555661, 45, true, 0.0f, 5.0f},  {0x1F, 555661, 100, true, 0.0f, 10.0f},
    {0x1F, 555662, 9, false, 0.0f, 0.0f},  {0x1F, 555662, 10, true, 0.5f, 2.0f},
    {0x1F, 555662, 12, true, 0.25f, 2.0f}, {0x1F, 555662, 15, true, 1.0f, 3.0f},
    {0x1F, 555662, 20, true, 1.0f, 4.0f},
};

qzFont* g_fonts[15] = {};

const char16_t* const kHaloTextures[5] = {u"Halo02.QZT", u"halo_copred.QZT", u"halo_copblue.QZT", u"Halo01.QZT",
                                          u"StreetHalo.QZT"};

}  // namespace

qzFont* qzGameFont(int32_t number) { return number >= 1 && number <= 15 ? g_fonts[number - 1] : nullptr; }

void qzGameSession::CreateSharedObjects() {
  qzShared.unitBox = new qzMesh(u"Models\\UnitBox.QZM", u"");
  qzShared.unitBox->SetParent(&world_);
  qzShared.unitSphere = new qzMesh(u"Models\\UnitSphere.QZM", u"");
  qzShared.unitSphere->SetParent(&world_);

  decalRenderer_ = new qzDecalRenderer;
  decalRenderer_->SetParent(&world_);
  scene_->AddEntity(decalRenderer_);
  qzShared.fireMaker = new FireMaker;
  scene_->AddEntity(qzShared.fireMaker);
  qzShared.smokeMaker = new SmokeMaker(u"Smoke.QZT");
  scene_->AddEntity(qzShared.smokeMaker);
  qzShared.sparkMaker = new SparkMaker(u"spark.qzt");
  scene_->AddEntity(qzShared.sparkMaker);
  qzShared.bloodMaker = new BloodMaker;
  scene_->AddEntity(qzShared.bloodMaker);
  qzShared.explosionMaker = new qzExplosionMaker;
  scene_->AddEntity(qzShared.explosionMaker);
  qzExplosion::LoadTypes();

  qzVideo* video = g_engine ? g_engine->Video() : nullptr;
  for (int i = 0; i < 5; ++i) {
    qzTexture* texture = video ? video->LoadTexture(kHaloTextures[i]) : nullptr;
    qzShared.halos[i] = new qzParticleGroupImpl(texture, qzParticleBlendAdd);
    scene_->AddEntity(qzShared.halos[i]);
  }
  qzShared.particleRenderer = new qzParticleRenderer(video);
  qzShared.viewRay = new qzViewRay;

  for (int i = 0; i < 15; ++i) {
    const FontEntry& f = kFonts[i];
    const qzWideString face = g_engine ? EngineLanguageText(f.faceKey) : qzWideString();
    g_fonts[i] = qzFont::CreateWithSets(f.sets, face, f.size, f.bold, f.blur, f.border,
                                        qzColour{1.0f, 1.0f, 1.0f, 1.0f}, qzColour{0.0f, 0.0f, 0.0f, 1.0f});
  }

  objectParams_.SetParent(&world_);
  qzShared.carShadow = new qzCarShadow;
  scene_->AddEntity(qzShared.carShadow);
  // The bullet holes' keeper lives as long as the session: made with the
  // first hole, it took an ID of that mission, which the next mission, whose
  // entities are numbered from the same point again, hands out once more.
  qzBulletHoles::Get();
}

void qzGameSession::ReleaseSharedObjects() {
  for (qzFont*& font : g_fonts) {
    delete font;
    font = nullptr;
  }
  delete qzShared.viewRay;
  delete qzShared.particleRenderer;
  delete qzShared.unitSphere;
  delete qzShared.unitBox;
  // The entities went with the scene; the pooled ground effects a reset
  // took out of it go here.
  qzSkidMarks::ReleasePool();
  qzSpeedTrail::ReleasePool();
  qzFire::ReleasePool();
  qzRockDebris::ReleasePool();
  qzShell::ReleaseResources();
  qzReleaseProjectiles();
  qzShellSensor::ReleasePool();
  qzReleaseWeaponPools();
  qzCarFlamer::ReleaseBladeModel();
  qzCarMiniGun::ReleaseGunModel();
  // The types, the shadow and the guns' glow belong to the session's missions.
  ReleasePedestrianTypes();
  qzPedShadow().Release();
  qzPedGunGlow().Release();
  qzShared = qzSessionShared();
}
