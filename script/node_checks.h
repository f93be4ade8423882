// Checks the nodes share on what they read: an entity another node answered
// is used only when it is of the class the node acts on, and a placement read
// from a mission file is used only when the physics library can take it. And
// what the nodes reach of the session, and where the race HUD draws.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/scene.h"
#include "engine/maths/quaternion.h"
#include "engine/maths/vector3.h"
#include "render/video/sprite_batcher.h"

class qzGame;
class qzNetHostNode;
class qzSerializeLoad;
struct qzTypeRecord;

// The entity with that ID when it is in the scene and a T, else null: an
// answer may name any entity, and a node that took a pedestrian for a car
// would read it as one.
template <class T>
T* AnsweredAs(qzScene* scene, int32_t id) {
  return scene ? dynamic_cast<T*>(scene->FindEntity(id)) : nullptr;
}

// Whether a host's message may make an entity under this ID on a client: 0
// and 1 name the listeners, a client numbers its own entities from the top
// bit on (a host's ID there would later be handed out a second time), and an
// ID in use would make the scene lose one of its two entities.
bool FreshHostId(qzScene* scene, int32_t id);

// The last entity the node with that ID answers, or 0.
int32_t LastAnswered(qzScene* scene, int32_t source);

// The listed IDs whose entities have left the scene go.
void KeepLiving(qzScene* scene, std::vector<int32_t>& list);
// A creating node's answer: KeepLiving, then the rest are appended.
void AppendLiving(qzScene* scene, std::vector<int32_t>& list, std::vector<int32_t>* out);

// Whether an entity's answer to qzOrientation can place a body: a position
// that is not finite or a rotation of no usable length would abort the
// physics library, and any entity may be asked.
bool UsableOrientation(const qzVector3& position, const qzQuaternion& rotation);

// The placement fields of one record; null for those the class lacks.
struct qzRecordPlacement {
  qzVector3* position = nullptr;
  qzQuaternion* rotation = nullptr;
  qzVector3* velocity = nullptr;
  float* radius = nullptr;
  float radiusDefault = 1.0f;
};

// A rotation that is zero or not finite, a radius negative or not finite, a
// position or velocity not finite becomes its default (the origin, no
// rotation, at rest, the radius default), with one warning naming the file and the
// class: the physics library aborts on such rotations and radii. True when
// everything was usable.
bool CheckRecordPlacement(const qzSerializeLoad& reader, const qzTypeRecord& type, const qzRecordPlacement& fields);

// The mission file a record is read from, for the lines about it; empty for
// a stream without a name.
qzWideString LoadedFile(const qzSerializeLoad& reader);

// A number of a record that the game adds up or counts with (a damage, a
// gate's time) and that is not finite becomes its default, with one warning
// naming the file, the class and the field: a NaN damage would leave its
// victim's health no number, a NaN time a race clock that never runs out.
// True when it was usable.
bool CheckRecordNumber(const qzSerializeLoad& reader, const qzTypeRecord& type, const char* field, float& value,
                       float fallback);

// The session's host node, null off a host; its current game, null between
// games.
qzNetHostNode* Host();
qzGame* CurrentGame();
// Plays the sound at the effects volume.
void PlayEffect(const char16_t* name);

// The race HUD's draw passes and text placements.
constexpr int32_t kMinimapPass = 30;
constexpr int32_t kHudPass = 31;
constexpr uint32_t kCentred = qzAlignCentreX | qzAlignCentreY;
constexpr uint32_t kFromCentre = qzAnchorCentreX | qzAnchorCentreY;
constexpr uint32_t kFromTopLeft = qzAnchorTopLeft;
