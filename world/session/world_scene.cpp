// The world scene's life: shader variables, textures and the reflection cube,
// the physics world's gravity, the damage table, the sky set.
#include "world/session/world_scene.h"

#include "framework/core/engine.h"
#include "render/video/texture.h"
#include "render/video/video.h"
#include "world/city/world_render.h"
#include "world/environment/environment_standin.h"
#include "world/environment/visibility.h"

// Building a scene registers its shader variables, loads the textures, binds them to those
// variables and then creates the visibility set and the renderer; destruction takes this apart in
// nearly the reverse order. The three matrix IDs and the damage table are globals that each new
// scene writes again, so drawing code and ScaleDamage read them without holding a scene.
int32_t qzWorldVariableId = -1;
int32_t qzViewVariableId = -1;
int32_t qzProjVariableId = -1;
float qzDamageScaleTable[15];

namespace {

// Without a video the result is null, so a scene can still be built with its texture variables
// bound to null.
qzTexture* LoadSceneTexture(qzVideo* video, const char16_t* name) { return video ? video->LoadTexture(name) : nullptr; }

}  // namespace

qzWorldScene::qzWorldScene() {
  physics_.SetGravity(qzVector3(0.0f, -147.15f, 0.0f));
  // Kinds 0 and 3 do an eighth of their damage in every row.
  for (int32_t row = 0; row < 3; ++row) {
    const float columns[5] = {0.125f, 1.0f, 1.0f, 0.125f, 1.0f};
    for (int32_t column = 0; column < 5; ++column) qzDamageScaleTable[column + 5 * row] = columns[column];
  }
  // Scales only the step given to physics; qzUpdate and qzFinalUpdate receive the plain step.
  physicsTimeFactor = 1.0f;

  qzWorldVariableId = AddVariable(u"World", qzShaderMatrix, true);
  qzViewVariableId = AddVariable(u"View", qzShaderMatrix, true);
  qzProjVariableId = AddVariable(u"Proj", qzShaderMatrix, true);
  const int32_t shadow = AddVariable(u"ShadowTex", qzShaderTexture, true);
  const int32_t dirt = AddVariable(u"DirtTex", qzShaderTexture, true);
  const int32_t shininess = AddVariable(u"ShininessTex", qzShaderTexture, false);
  const int32_t reflection = AddVariable(u"ReflectionTex", qzShaderTexture, true);
  const int32_t rock = AddVariable(u"RockTex", qzShaderTexture, true);

  qzVideo* video = g_engine ? g_engine->Video() : nullptr;
  shadowTexture_ = LoadSceneTexture(video, u"Shadow.QZT");
  shinyTexture_ = LoadSceneTexture(video, u"Shiny.QZT");
  detailTexture_ = LoadSceneTexture(video, u"Detail.QZT");
  rockTexture_ = LoadSceneTexture(video, u"RockEffect.QZT");

  if (video) {
    qzTextureDesc desc;
    desc.format = qzTextureFormatR8G8B8;
    desc.type = qzTextureKindCube;
    desc.width = 512;
    desc.levels = 1;
    desc.renderTarget = 1;
    reflectionCube_ = video->CreateTexture(&desc);
  }

  SetTexture(shadow, shadowTexture_);
  SetTexture(dirt, detailTexture_);
  SetTexture(shininess, shinyTexture_);
  SetTexture(reflection, reflectionCube_);
  SetTexture(rock, rockTexture_);

  visibility_ = std::make_unique<qzVisibility>();
  worldRender_ = std::make_unique<qzWorldRender>();
}

qzWorldScene::~qzWorldScene() {
  // What the load built goes before the physics it lives in.
  ReleaseWorld(*this);
  // Reset by hand because members are destroyed after this body, when the textures deleted below
  // would already be gone.
  worldRender_.reset();
  visibility_.reset();
  SetSkySet(nullptr);
  delete reflectionCube_;
  delete rockTexture_;
  delete detailTexture_;
  delete shinyTexture_;
  delete shadowTexture_;
}

// The groups are borrowed: the destructor does not delete them, and FixedStep skips a null one.
void qzWorldScene::SetStepGroups(qzEntityGroup* update, qzEntityGroup* finalUpdate) {
  updateGroup_ = update;
  finalUpdateGroup_ = finalUpdate;
}

void qzWorldScene::SetSkySet(qzSkySet* sky) {
  // Setting the current sky again must do nothing, or the delete would leave sky_ pointing at
  // freed memory.
  if (sky == sky_) return;
  delete sky_;
  sky_ = sky;
}

float ScaleDamage(float amount, int32_t column, int32_t row) {
  // Kinds and targets can come from the network; stay inside the table.
  if (column < 0 || column >= 5 || row < 0 || row >= 3) return amount;
  // For example, 40 at column 3, row 1 reads entry 3 + 5 = 8, which starts as 0.125, and gives 5.
  return amount * qzDamageScaleTable[column + 5 * row];
}
