/*
 * Throws bursts of rock pieces that tumble and fall until their time runs out. Create takes an
 * object from a pool, or makes one, fills it with random pieces and adds it to the session's
 * scene. Update and render messages then move and draw the pieces, and Recycle takes the object
 * out of the scene and returns it to the pool. All objects share one list of models, loaded by the
 * first constructor, and a piece holds only an index into it.
 */
#include "effects/debris/rock_debris.h"

#include <algorithm>
#include <memory>

#include "engine/core/entity_pool.h"
#include "engine/files/file_system.h"
#include "engine/maths/matrix.h"
#include "engine/maths/random.h"
#include "engine/sound/sound_system.h"
#include "framework/core/engine.h"
#include "frontend/game_sound_group.h"
#include "render/models/camera.h"
#include "render/models/mesh.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"

namespace {

std::vector<qzRockDebris*>& ThePool() {
  static qzEntityPool<qzRockDebris> pool;
  return pool.waiting;
}

// The owned list keeps the meshes alive; models holds plain pointers to the same meshes in the
// same order, for callers that only look.
struct ModelList {
  bool loaded = false;
  std::vector<std::unique_ptr<qzMesh>> owned;
  std::vector<qzMesh*> models;
};

ModelList& TheModels() {
  static ModelList list;
  return list;
}

}  // namespace

qzRockDebris::qzRockDebris() {
  QZ_REGISTER_HANDLER(s_messages, qzGameResetMessage.id, (qzForward<qzRockDebris, &qzRockDebris::Recycle>));
  QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id, (qzForward<qzRockDebris, &qzRockDebris::Update>));
  QZ_REGISTER_HANDLER(s_messages, qzRenderMessage.id, (qzForward<qzRockDebris, &qzRockDebris::Render>));
  ModelList& list = TheModels();
  if (list.loaded) return;
  // Set before the search, so that a folder with no usable models is not searched again by each
  // new object.
  list.loaded = true;
  for (const qzWideString& name : qzFileSystem::FindFiles(u"Models\\Debris*.qzm")) {
    auto mesh = std::make_unique<qzMesh>(u"Models\\" + name, u"");
    if (!mesh->Data()) continue;
    if (g_gameSession) mesh->SetParent(&g_gameSession->World());
    list.models.push_back(mesh.get());
    list.owned.push_back(std::move(mesh));
  }
}

qzRockDebris::~qzRockDebris() {
  // An object deleted while waiting must leave the pool, or Create could hand out a dangling
  // pointer.
  std::vector<qzRockDebris*>& pool = ThePool();
  pool.erase(std::remove(pool.begin(), pool.end(), this), pool.end());
}

const std::vector<qzMesh*>& qzRockDebris::Models() { return TheModels().models; }

void qzRockDebris::ReleasePool() {
  // Works on a copy because each destructor erases its object from the real pool, which would
  // upset a loop over it.
  std::vector<qzRockDebris*> waiting = ThePool();
  for (qzRockDebris* debris : waiting) delete debris;
  ModelList& list = TheModels();
  list.models.clear();
  list.owned.clear();
  list.loaded = false;
}

qzRockDebris* qzRockDebris::Create(const qzVector3& position, float life, int32_t minimum, int32_t maximum, float speed,
                                   bool playSound, const qzWideString& soundName) {
  std::vector<qzRockDebris*>& pool = ThePool();
  qzRockDebris* debris = nullptr;
  if (!pool.empty()) {
    debris = pool.back();
    pool.pop_back();
  } else {
    debris = new qzRockDebris;
  }
  const std::vector<qzMesh*>& models = Models();
  // Tested only after an object is at hand, because the constructor is what loads the models. The
  // object goes back to the pool, so it is not lost.
  if (models.empty()) {
    pool.push_back(debris);
    return nullptr;
  }
  qzScene* scene = g_gameSession ? g_gameSession->Scene() : nullptr;
  if (scene) scene->AddEntity(debris);
  const float drawn = RandomRange(static_cast<float>(minimum), static_cast<float>(maximum));
  // The cast drops the fraction, so a draw of 7.9 gives 7 pieces. Zero or less gives none, and
  // 10000 is the ceiling.
  const int32_t count = drawn > 0.0f ? static_cast<int32_t>(std::min(drawn, 10000.0f)) : 0;
  // An object from the pool still carries the pieces of its last burst.
  debris->pieces.clear();
  for (int32_t i = 0; i < count; ++i) {
    qzDebrisPiece piece;
    piece.model = qzRand() % static_cast<int32_t>(models.size());
    piece.position = position;
    piece.rotation = qzQuaternion{RandomRange(0.0f, 1.0f) - 0.5f, RandomRange(0.0f, 1.0f) - 0.5f,
                                  RandomRange(0.0f, 1.0f) - 0.5f, RandomRange(0.0f, 1.0f) - 0.5f};
    piece.rotation.Normalize();
    // The upward part is drawn from 0.02 to 0.2, so with a positive speed each piece starts
    // upwards. Scaling after normalising gives the pieces one speed in different directions.
    piece.velocity =
        Normalised(qzVector3{RandomRange(-0.25f, 0.25f), RandomRange(0.02f, 0.2f), RandomRange(-0.25f, 0.25f)}) * speed;
    piece.spin = Normalised(
        qzVector3{RandomRange(0.0f, 1.0f) - 0.5f, RandomRange(0.0f, 1.0f) - 0.5f, RandomRange(0.0f, 1.0f) - 0.5f});
    debris->pieces.push_back(piece);
  }
  debris->life = life;
  if (playSound && g_engine && g_engine->Sound()) g_engine->Sound()->PlaySound(soundName, GameSoundGroup.GetVolume());
  return debris;
}

int32_t qzRockDebris::Recycle(void*) {
  // An object that is in no scene is left alone, so a reset message does not put a waiting one
  // into the pool again.
  qzScene* scene = GetScene();
  if (!scene) return 1;
  scene->RemoveEntity(this);
  ThePool().push_back(this);
  return 1;
}

int32_t qzRockDebris::Update(void* data) {
  const float dt = static_cast<const qzUpdate*>(data)->time;
  // Pieces fall at a quarter of the world's gravity, or drift in a straight line without a
  // session.
  const qzVector3 g = g_gameSession ? g_gameSession->World().Physics().GetGravity() * 0.25f : qzVector3();
  for (qzDebrisPiece& p : pieces) {
    // With a dt of 0.02 the turn is 0.1, so a spin.x of 0.6 turns the piece by 0.06 about the y
    // axis.
    const float turn = 5.0f * dt;
    // Each turn follows the rotation so far (D3DX order).
    p.rotation.MultiplyBy(qzQuaternion::FromAxisAngle(qzVector3(0.0f, 1.0f, 0.0f), p.spin.x * turn));
    p.rotation.MultiplyBy(qzQuaternion::FromAxisAngle(qzVector3(0.0f, 0.0f, 1.0f), p.spin.y * turn));
    p.rotation.MultiplyBy(qzQuaternion::FromAxisAngle(qzVector3(-1.0f, 0.0f, 0.0f), p.spin.z * turn));
    p.velocity = p.velocity + g * dt;
    p.position = p.position + p.velocity * dt;
  }
  life -= dt;
  // Comes last because it gives the object back to the pool, ready for reuse.
  if (life <= 0.0f) Recycle(nullptr);
  return 1;
}

int32_t qzRockDebris::Render(void* data) {
  const qzRender& render = *static_cast<const qzRender*>(data);
  if (!render.camera) return 1;
  const std::vector<qzMesh*>& models = Models();
  for (const qzDebrisPiece& p : pieces) {
    // ReleasePool can empty the model list while this object is still in a scene, so the stored
    // index is checked at each draw.
    if (p.model < 0 || static_cast<size_t>(p.model) >= models.size()) continue;
    qzMesh* model = models[static_cast<size_t>(p.model)];
    if (!model->Data()) continue;
    const qzBox box{p.position, model->Bounds().halfExtents};
    if (!render.camera->Frustum().IsBoxVisible(box)) continue;
    qzMatrix world;
    world.FromQuaternionTranslation(p.rotation, p.position);
    model->Render(world, render.pass, 0);
  }
  return 1;
}
