// qzGameSession, the state object "Game" that is current while a mission is
// played: it owns the game's entity scene with the input, update and
// final-update groups, the world scene and its staged loading, the pause and
// wait-for-key modes, the motion-blur targets and the shared objects and
// fonts every mission uses. Missions come and go inside the one session the
// front end builds; g_gameSession reaches it from everywhere.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/mlp.h"
#include "engine/core/scene.h"
#include "render/video/video.h"
#include "world/session/world_scene.h"

class qzDecalRenderer;
class qzEntityCamera;
class qzFont;
class qzGame;
class qzInput;
class qzNetClient;
class qzNetClientNode;
class qzNetHost;
class qzNetHostNode;

class qzGameSession : public MLP, public qzDeviceListener {
 public:
  qzGameSession();
  ~qzGameSession() override;

  void HandleInput() override;
  void Update() override;
  void Render() override;
  void Enter() override;
  void Leave() override;
  void Removed() override {}

  void OnDeviceLost(qzVideo* video) override;
  void OnDeviceReset(qzVideo* video) override;

  // Runs the next world-load stage; the fraction of the whole load done.
  float LoadStep();
  bool IsLoaded() const { return worldLoaded_; }
  // The loading screen asks for the stages again (they are done once per run).
  void ClearWorldLoaded() { worldLoaded_ = false; }
  // qzGameReset and then qzTriggerDestroy, payload 0, to the whole scene.
  void SendGameReset();
  void EndSession();
  // Disconnects and deletes the connections, deletes the network scene the
  // session owns and forgets the network fields: the session plays offline.
  void DropNetwork();
  // Blur on at 0.99 and below; switching it on draws one normal frame into
  // the accumulation image first.
  void SetMotionBlur(float value);
  // The six faces of the world scene's reflection cube, from the camera.
  void RenderEnvironmentMap(qzCamera* camera);
  // Every decal issued so far counts as overwritten.
  void ClearDecals();

  // The pieces of a frame.
  void DrawSkyAndWorld();
  void RenderPasses(int32_t firstPass, int32_t passCount);
  void RenderOverlay();

  qzScene* Scene() const { return scene_.get(); }
  // A network scene becomes the entity scene: every entity moves into it
  // under its ID, with the counter and the observers, and the old scene goes.
  void ReplaceScene(std::unique_ptr<qzScene> scene);
  bool IsHost() const { return hostScene != nullptr; }
  // A network client is a machine that plays another's game: the host's
  // machine holds a client scene too (its own player's connection), yet it
  // decides the game and sends the state of its entities.
  bool IsClient() const { return clientScene != nullptr && hostScene == nullptr; }
  qzWorldScene& World() { return world_; }
  qzEntityGroup& InputGroup() { return inputGroup_; }
  qzEntityGroup& UpdateGroup() { return updateGroup_; }
  qzEntityGroup& FinalUpdateGroup() { return finalUpdateGroup_; }
  qzDecalRenderer* DecalRenderer() const { return decalRenderer_; }
  qzShaderParams& ObjectParams() { return objectParams_; }
  qzTexture* BlurSource() const { return blurSource_; }
  qzTexture* BlurAccumulation() const { return blurAccumulation_; }
  int32_t StageIndex() const { return stageIndex_; }
  size_t StageCount() const { return stages_.size(); }
  std::vector<qzWorldLoadStage>& Stages() { return stages_; }

  // Network state: the connections are owned; the scenes use them.
  std::unique_ptr<qzNetClient> client;
  qzNetClientNode* clientScene = nullptr;
  std::unique_ptr<qzNetHost> host;
  qzNetHostNode* hostScene = nullptr;
  // The game was registered on the lobby web server by its host.
  uint8_t internetHost = 0;
  // The network scenes that are not the entity scene (the host machine's
  // own client's), owned while a network game runs.
  std::vector<std::unique_ptr<qzScene>> netScenes;
  // The network game's team entity in the entity scene, 0 for none; it goes
  // with the player parameters.
  int32_t teamId = 0;
  // Deletes the player parameters and the team from the entity scene.
  void DeletePlayers();

  qzGame* currentGame = nullptr;
  qzEntityCamera* camera = nullptr;  // made by the game object

  bool paused = false;
  float pauseFade = 0.0f;  // follows the pause at one unit per second
  bool waitingForKey = false;
  float waitFade = 0.0f;
  // While waiting for a key these alone keep receiving qzUpdate.
  std::vector<int32_t> waitingEntities;
  float timeScale = 1.0f;
  bool environmentMapRequest = false;
  float motionBlur = 1.0f;  // weight of the newest frame; blur on at 0.99 and below
  // The scene's next entity ID after the world load, where every mission's
  // numbering starts on every machine.
  int32_t entityIdMark = 0;

 private:
  // Input keys of the developer tools; the mouse turning of camera modes 10
  // and 11 outside test mode.
  void RunDebugKeys();
  // Those read from the keyboard alone, skipped while no key is down.
  void RunKeyboardDebugKeys(qzInput& input, float t);
  void BlurStep();
  void AddCommands();
  void CreateSharedObjects();
  void ReleaseSharedObjects();
  void ReleaseBlurTargets();

  std::vector<qzWorldLoadStage> stages_;
  int32_t stageIndex_ = 0;
  bool worldLoaded_ = false;
  qzEntityGroup inputGroup_;
  qzEntityGroup updateGroup_;
  qzEntityGroup finalUpdateGroup_;
  qzWorldScene world_;
  std::unique_ptr<qzScene> scene_;
  qzDecalRenderer* decalRenderer_ = nullptr;  // an entity of the scene
  qzShaderParams objectParams_;
  qzTexture* blurSource_ = nullptr;
  qzTexture* blurAccumulation_ = nullptr;
  std::vector<std::unique_ptr<qzConsoleCommand>> commands_;
};

// The one session of the program, null until the front end builds it.
extern qzGameSession* g_gameSession;
// Its scene and physics world; null while there is none.
inline qzScene* qzSessionScene() { return g_gameSession ? g_gameSession->Scene() : nullptr; }
inline qzPhysicsWorld* qzSessionPhysics() { return g_gameSession ? &g_gameSession->World().Physics() : nullptr; }

// False exactly when the language's text for key 666 is "No blood".
extern bool qzBloodOn;
// The step counter of the world-load stage that runs.
extern int32_t qzWorldStageStep;
// The visibility debug view (the developer key T).
extern bool qzShowVisibilityCells;

// The session's fonts, numbered 1 to 15 as created; null outside the range
// or without a session.
qzFont* qzGameFont(int32_t number);
