// The script messages the game session, the game objects and the network send
// to mission nodes (fire, pre-cache, destroy, debug drawing, editor placement,
// script links).
#pragma once

#include <cstdint>

#include "engine/core/scene.h"
#include "engine/maths/quaternion.h"
#include "engine/maths/vector3.h"

class qzCamera;

QZ_MESSAGE(qzTriggerMessage);
QZ_MESSAGE(qzTriggerPreCache);
QZ_MESSAGE(qzTriggerDestroy);
QZ_MESSAGE(qzTriggerRender);
QZ_MESSAGE(qzTriggerSendOrientation);
// A script link's client side; payload: int32 next entity ID, int32 activator (8 bytes).
QZ_MESSAGE(qzScriptLinkMessage);

// Fires the receiving node on behalf of the activator entity (4 bytes).
struct qzTriggerMessage {
  int32_t activator = 0;
};

// The nodes' debug drawing in one render pass.
struct qzTriggerRender {
  qzCamera* camera = nullptr;
  int32_t pass = 0;
  int32_t passBit = 0;  // 1 << pass
};

// Places an editor node; the node decides what the flag means.
struct qzTriggerSendOrientation {
  qzVector3 position;
  qzQuaternion rotation;
  uint8_t flag = 0;
  uint8_t padding[3] = {0, 0, 0};
};
