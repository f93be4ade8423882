// The mission scripts' message vocabulary: the names of the script messages
// (each ID is the hash of its name) and the payload records that other
// subsystems send to script nodes or that nodes send to entities (the game
// session's trigger render and orientation placement, the orientation query).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/type_record.h"
#include "engine/maths/quaternion.h"
#include "engine/maths/vector3.h"
#include "script/messages/orientation_message.h"

class qzCamera;
class qzScene;

// Fires a node; payload: int32 activator entity ID.
QZ_MESSAGE(qzTriggerMessage);
// A node's second output; payload: int32 activator entity ID.
QZ_MESSAGE(qzTriggerAlternateMessage);
// Back to the start state; 1 byte, not read.
QZ_MESSAGE(qzTriggerReset);
// The firing operations' probe: a node that handles it is fired after the
// other targets; 1 byte, the sender's forced flag.
QZ_MESSAGE(qzTriggerDelay);
// Switch and query the enabled flag; 1 byte (written back by qzTriggerEnabled).
QZ_MESSAGE(qzTriggerEnable);
QZ_MESSAGE(qzTriggerDisable);
QZ_MESSAGE(qzTriggerEnabled);
// Remove what the node created (the node itself, by default); 1 byte.
QZ_MESSAGE(qzTriggerDestroy);
// Load what the node's entities will need; 1 byte.
QZ_MESSAGE(qzTriggerPreCache);
// The text a HUD link shows; payload qzTriggerText.
QZ_MESSAGE(qzTriggerText);
// Which entities a node stands for; payload: std::vector<int32_t>, appended to.
QZ_MESSAGE(qzGetTriggerTarget);
// A node's place in the world; payload qzOrientation.
QZ_MESSAGE(qzTriggerOrientation);
// Draw the node's markers; payload qzTriggerRender.
QZ_MESSAGE(qzTriggerRender);
// Place a node in the world; payload qzTriggerSendOrientation.
QZ_MESSAGE(qzTriggerSendOrientation);
// Write or read a node's fields; payload: the writer or the reader itself.
QZ_MESSAGE(qzSerializeSave);
QZ_MESSAGE(qzSerializeLoad);
// A script link's client side; payload qzScriptLinkData.
QZ_MESSAGE(qzScriptLinkMessage);

// The payload of qzTriggerMessage.
struct qzTriggerMessage {
  int32_t activator = 0;
};
// The network carries both script messages with these sizes (the wire table).
static_assert(sizeof(qzTriggerMessage) == 4, "a trigger crosses the network as one 32-bit word");

// The first three words of the render pass record.
struct qzTriggerRender {
  qzCamera* camera = nullptr;
  int32_t pass = 0;
  int32_t passBit = 0;
};

// A placement sent to the selected editor nodes; the node decides what the
// flag means.
struct qzTriggerSendOrientation {
  qzVector3 position;
  qzQuaternion rotation;
  uint8_t flag = 0;
  uint8_t fill[3] = {0, 0, 0};
};

// The receiver writes its text; mode picks which text.
struct qzTriggerText {
  qzWideString text;
  int32_t mode = 0;
};

struct qzScriptLinkData {
  int32_t nextId = 0;
  int32_t activator = 0;
};
static_assert(sizeof(qzScriptLinkData) == 8, "the link message crosses the network as two 32-bit words");

// Sends qzGetTriggerTarget with the list to the entity, which appends the IDs
// it stands for; 0 under the same conditions as above.
int32_t GetTriggerTargets(qzScene* scene, int32_t id, std::vector<int32_t>* out, int32_t extra);
// The entities a script node stands for: what it appends to a
// qzGetTriggerTarget query (nothing for an entity that is not a node).
std::vector<int32_t> AskEntities(qzScene* scene, int32_t id);
