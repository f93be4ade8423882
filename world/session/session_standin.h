// Temporary stand-in for the game session: the messages it sends, the state
// the mission scripts and the world read and write (scene, network role,
// camera, current game with its viewed player, decal renderer and effect
// groups) and the world scene that the loading stages fill. The real session
// replaces this file.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/mlp.h"
#include "engine/core/scene.h"
#include "engine/core/type_record.h"
#include "engine/physics/physics_world.h"
#include "render/shaders/shader_params.h"
#include "world/city/world_contents.h"

class qzCamera;
class qzMesh;
class qzNetClientNode;
class qzNetHostNode;
class qzPlayer;
class qzDecalRenderer;
class qzParticleGroupImpl;
class qzVisibility;
class qzWorldGeometry;
class qzWorldRender;

// One fixed step; payload: float step time in seconds.
QZ_MESSAGE(qzUpdate);
// Once per input step; payload: float, not read by the scripts.
QZ_MESSAGE(qzUserInput);
// Broadcast to the game scene when a game ends or a mission loads; every
// entity that handles it frees or recycles itself. Payload: one byte.
QZ_MESSAGE(qzGameReset);
// One render pass; payload qzRender.
QZ_MESSAGE(qzRender);

struct qzRender {
  qzRender();
  qzCamera* camera = nullptr;
  int32_t pass = 0;
  uint32_t passBit = 0;
  int32_t style = 0;
};

// The current game object: what script nodes write into it and the player
// whose view is shown.
class qzGame {
 public:
  uint8_t playOnce = 0;  // the running mission's play-once byte
  qzPlayer* viewedPlayer = nullptr;
};

// The loaded world: its box, physics, geometry, render object, visibility
// and the containers the loading stages fill, which go before the physics.
class qzWorldScene : public qzShaderParams {
 public:
  qzWorldScene();
  ~qzWorldScene() override;

  // The nine loading stages, in order; each takes the stage step counter.
  static float LoadHeader(qzWorldScene* scene, int32_t* step);
  static float LoadCollision(qzWorldScene* scene, int32_t* step);
  static float LoadGraphs(qzWorldScene* scene, int32_t* step);
  static float LoadRenderBuffers(qzWorldScene* scene, int32_t* step);
  static float LoadMaterials(qzWorldScene* scene, int32_t* step);
  static float LoadModels(qzWorldScene* scene, int32_t* step);
  static float LoadWorldObjects(qzWorldScene* scene, int32_t* step);
  static float LoadDynamicObjects(qzWorldScene* scene, int32_t* step);
  static float LoadMarkers(qzWorldScene* scene, int32_t* step);

  qzPhysicsWorld& PhysicsWorld() { return physics_; }
  qzWorldRender* Render() const { return render_.get(); }
  qzVisibility* Visibility() const { return visibility_.get(); }

  qzWideString worldFileName = u"Maps\\World.QZW";
  qzBox worldBox;
  qzWorldGeometry* geometry = nullptr;
  qzWorldContents contents;

 private:
  qzPhysicsWorld physics_;
  std::unique_ptr<qzVisibility> visibility_;
  std::unique_ptr<qzWorldRender> render_;
};

class qzGameSession : public MLP {
 public:
  qzGameSession();
  ~qzGameSession() override;

  // The game's entity scene: the one a test set, else the front end's.
  qzScene* Scene() const;
  bool IsHost() const { return hostScene != nullptr; }
  bool IsClient() const { return clientScene != nullptr; }
  // The world scene, made on first use: a session the scripts read needs none.
  qzWorldScene& World();
  // Releases the world scene and what its load built.
  void ResetWorld() { world_.reset(); }

  qzScene* scene = nullptr;
  // Set on a network host and on a network client.
  qzNetHostNode* hostScene = nullptr;
  qzNetClientNode* clientScene = nullptr;
  float timeScale = 1.0f;
  // While waiting for a key only the listed entities are updated; the fade
  // follows the flag at one unit per second.
  bool waitingForKey = false;
  float waitFade = 0.0f;
  std::vector<int32_t> waitingEntities;
  qzGame* currentGame = nullptr;
  qzCamera* camera = nullptr;  // the game camera
  qzDecalRenderer* decalRenderer = nullptr;
  qzParticleGroupImpl* flareGroup = nullptr;
  qzParticleGroupImpl* haloGroup = nullptr;
  qzMesh* unitBox = nullptr;  // "Models\UnitBox.QZM", drawn for occlusion

 private:
  std::unique_ptr<qzWorldScene> world_;
};

extern qzGameSession* g_gameSession;
// The world scene's "World" variable, which drawing code sets per object.
extern int32_t qzWorldVariableId;
