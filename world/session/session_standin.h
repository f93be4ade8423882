// Temporary stand-in for the game session: the messages it sends, the state
// the mission scripts read and write (scene, network role, time scale, the
// wait-for-key mode with its fade and list, the current game's play-once
// byte) and the process-wide player-parameter list. The real session
// replaces this file.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/scene.h"
#include "engine/core/type_record.h"

class qzCamera;
class qzNetClientNode;
class qzNetHostNode;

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

// The current game object: what script nodes write into it.
class qzGame {
 public:
  uint8_t startFlag = 0;  // the running mission's play-once byte, from its start node
};

class qzGameSession {
 public:
  // The game's entity scene: the one a test set, else the front end's.
  qzScene* Scene() const;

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
};

// Null until the front end builds the session; here a stand-in from the start.
extern qzGameSession* g_gameSession;

// The entity IDs of the player parameters waiting for a mission, in the order
// added; one list under both of its names.
extern std::vector<int32_t> qzPlayerParameterIds;
inline std::vector<int32_t>& qzScriptParameterList = qzPlayerParameterIds;
