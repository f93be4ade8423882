// qzGame, the entity standing for the rules of the mission being played: it
// makes the game camera, keeps the local player, the mini-map's pictures,
// the text message on screen with its announcement, and finds the world's
// mission helpers. The loading screen makes one (a qzScriptGame) per
// mission; the session's reset destroys it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/scene.h"
#include "engine/maths/small_types.h"
#include "engine/sound/sound_system.h"

class qzCar;
class qzPlayer;
class qzShaderInstance;
class qzTexture;

struct qzGameMessage {
  int32_t icon = 0;
  qzWideString text;
};

// Where a player is, for the traffic spawner; appended by the rush nodes.
struct qzPlacementRecord {
  int32_t entityId = 0;
  qzVector3 position;
  float more[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};

class qzGame : public qzEntity {
  QZ_DECLARE_TYPE(qzGame)
  QZ_DECLARE_DISPATCH(qzGame, qzEntity)

 public:
  qzGame();
  ~qzGame() override;

  virtual void PrepareMission() { ClearMessages(); }
  virtual void StartMission() {}
  virtual void ReloadScript() {}
  virtual void PlaceCarOnRoad(qzCar* car) { (void)car; }
  virtual int32_t OnGameReset(void* payload);
  virtual int32_t UpdateMessages(void* payload);
  // A network player's connection ended during the game (the game is its
  // scenes' default listener then): the log names the player.
  void OnPlayerLeft(int32_t clientId);
  virtual int32_t OnRender(void* payload) {
    (void)payload;
    return 0;
  }

  // Loads the car catalogue when it is not loaded, then reloads the script.
  void Reload();
  // The language text of the key, announced by "Audio\<key>.WAV" when there
  // is one, else by the message beep.
  void ShowTextMessage(int32_t icon, int32_t textKey);
  // Replaces the message on screen; it stays 6 seconds.
  void AddMessage(int32_t icon, const qzWideString& text);
  void ClearMessages() { messages.clear(); }
  // The first marker from startIndex on whose name begins with the pattern
  // (upper-cased): the rest of its name, its points and the direction from
  // the second to the first. Returns the index after it, or -1.
  int32_t FindMissionHelper(const qzWideString& pattern, qzWideString& name, qzVector3& pointA, qzVector3& pointB,
                            qzVector3& direction, int32_t startIndex);

  // The local player: the one a mission made current, found by its ID in the
  // game scene while it lives there, else the game's own, which has no bodies.
  qzPlayer* LocalPlayer() const;
  void SetLocalPlayer(const qzPlayer* player);
  // The player whose view is shown; set by whoever switches the view.
  qzPlayer* viewedPlayer = nullptr;
  qzSoundInstance* MessageSound() const { return messageSound_.instance; }
  qzTexture* MapMaskTexture() const { return mapMask_; }
  qzTexture* MapTexture() const { return map_; }

  qzShaderInstance* mapMaskShader = nullptr;
  qzShaderInstance* mapShader = nullptr;
  qzTexture* mapBorder = nullptr;
  qzTexture* mapDot = nullptr;
  qzWideString scriptName;
  qzWideString scriptPath;
  uint8_t startFlag = 0;  // written by the mission's start node
  std::vector<qzGameMessage> messages;
  float messageTimer = 0.0f;  // seconds left for the first message
  std::vector<qzPlacementRecord> placements;
  uint8_t display = 1;  // read by the heads-up displays

 private:
  // Hears when the announcement has finished.
  class MessageSoundHandle : public qzSoundHandle {};

  MessageSoundHandle messageSound_;
  qzTexture* mapMask_ = nullptr;
  qzTexture* map_ = nullptr;
  std::unique_ptr<qzPlayer> localPlayer_;
  int32_t currentPlayerId_ = 0;
};

// Where a world position shows on the mini-map in the bottom-right corner
// of the 800 x 600 layout: centred on the camera, turned with its heading,
// at most 58 units from the centre along each axis.
void MinimapScreenPosition(qzVector2& out, const qzVector3& position);
