// qzWorldScene, the loaded city inside the game session: the world's shader
// variables, the physics world, the sky and lighting set, the render lists,
// the visibility set and the fixed-step loop that advances every simulated
// object with qzUpdate and qzFinalUpdate, and the passes that draw them with
// qzRender.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/maths/small_types.h"
#include "engine/physics/physics_world.h"
#include "render/models/mesh_file.h"
#include "render/shaders/shader_params.h"
#include "world/city/world_contents.h"

class qzCamera;
class qzEntityGroup;
class qzSkySet;
class qzTexture;
class qzVisibility;
class qzWorldGeometry;
class qzWorldRender;
struct qzRender;

class qzWorldScene;
// A world-load stage: does the step the counter names, counts it and returns
// its progress; exactly 1.0 when the stage is done.
using qzWorldLoadStage = float (*)(qzWorldScene* scene, int32_t* step);

class qzWorldScene : public qzShaderParams {
 public:
  qzWorldScene();
  ~qzWorldScene() override;

  // The simulation: frame time already scaled by the session's time scale.
  void FixedStep(qzCamera* camera, float frameTime);
  // Where FixedStep sends qzUpdate and qzFinalUpdate.
  void SetStepGroups(qzEntityGroup* update, qzEntityGroup* finalUpdate);

  // A pass group: the sky (when asked), then the world's per-frame constants,
  // both from the scene camera.
  void BeginPass(bool drawSky);
  void RenderPasses(qzCamera* camera, int32_t firstPass, int32_t passCount);
  // One pass for a payload built elsewhere.
  void RenderPass(qzRender& payload);
  void RenderAll(qzCamera* camera, int32_t firstPass, int32_t passCount);
  void DrawPathGraphs();
  // "View" and "Proj" from a camera's matrices, transposed; the variables
  // point at the scene's own copies.
  void SetViewAndProjection(const qzMatrix& view, const qzMatrix& projection);

  // Replaces the sky and lighting set (owned); null leaves none.
  void SetSkySet(qzSkySet* sky);
  qzSkySet* SkySet() const { return sky_; }

  qzPhysicsWorld& Physics() { return physics_; }
  qzWorldRender* WorldRender() const { return worldRender_.get(); }
  qzVisibility* Visibility() const { return visibility_.get(); }
  qzTexture* ReflectionCube() const { return reflectionCube_; }

  // The nine stages of the world load, in the order the session runs them.
  static float LoadHeader(qzWorldScene* scene, int32_t* step);
  static float LoadCollision(qzWorldScene* scene, int32_t* step);
  static float LoadGraphs(qzWorldScene* scene, int32_t* step);
  static float LoadRenderBuffers(qzWorldScene* scene, int32_t* step);
  static float LoadMaterials(qzWorldScene* scene, int32_t* step);
  static float LoadModels(qzWorldScene* scene, int32_t* step);
  static float LoadWorldObjects(qzWorldScene* scene, int32_t* step);
  static float LoadDynamicObjects(qzWorldScene* scene, int32_t* step);
  static float LoadMarkers(qzWorldScene* scene, int32_t* step);

  qzWideString worldFile = u"Maps\\World.QZW";
  float physicsTimeFactor = 1.0f;
  qzBox worldBox;  // centre and half extents; zero until a world is loaded
  qzWorldGeometry* worldGeometry = nullptr;
  // What the loading stages built; its markers are the world file's named
  // point pairs (name, first point, second point).
  qzWorldContents contents;
  qzCamera* camera = nullptr;  // the scene camera: sky and frame constants
  bool showPathGraphs = false;

 private:
  qzPhysicsWorld physics_;
  qzSkySet* sky_ = nullptr;
  std::unique_ptr<qzWorldRender> worldRender_;
  std::unique_ptr<qzVisibility> visibility_;
  qzEntityGroup* updateGroup_ = nullptr;
  qzEntityGroup* finalUpdateGroup_ = nullptr;
  qzTexture* shadowTexture_ = nullptr;
  qzTexture* shinyTexture_ = nullptr;
  qzTexture* detailTexture_ = nullptr;
  qzTexture* rockTexture_ = nullptr;
  qzTexture* reflectionCube_ = nullptr;
  qzMatrix viewTransposed_;
  qzMatrix projectionTransposed_;
};

// The IDs of "World", "View" and "Proj", for every drawing code that sets them
// on the scene; -1 until the first world scene is built.
extern int32_t qzWorldVariableId;
extern int32_t qzViewVariableId;
extern int32_t qzProjVariableId;

// Damage multipliers, 3 rows of 5 columns.
extern float qzDamageScaleTable[15];
// amount x table[column + 5 row]; a column or row outside the table scales by 1.
float ScaleDamage(float amount, int32_t column, int32_t row);

// Fixed steps per second (75 at start) and the seconds not yet simulated,
// which may be a negative remainder between frames.
float qzSimulationRate();
// Refuses a rate that is not a positive number (the step would be infinite).
bool qzSetSimulationRate(float stepsPerSecond);
float qzStepAccumulator();
void qzSetStepAccumulator(float seconds);
