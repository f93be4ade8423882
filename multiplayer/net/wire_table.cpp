/*
 * Decides from one static table whether a frame may be delivered, and to whom. CheckWireFrame
 * finds the message's row, picks the route for the frame's direction, then tests size, target and
 * receiver in that order, so an entity is asked only about a frame whose message, direction and
 * size already fit. The verdict names the first test that failed, or carries the receiver and
 * whether the caller must stamp the sender. The lookup keeps its last hit per thread, and the
 * naming function shares that lookup. Nothing here delivers or alters a payload.
 */
#include "multiplayer/net/wire_table.h"

#include "engine/core/scene.h"
#include "multiplayer/net/net_messages.h"
#include "script/car_actions.h"
#include "script/messages/create_ped_message.h"
#include "script/messages/mp_messages.h"
#include "script/messages/race_messages.h"
#include "script/messages/rush_messages.h"
#include "script/messages/spawner_messages.h"
#include "script/trigger_messages.h"
#include "vehicles/bosses/boss_records.h"
#include "vehicles/car/car_gadgets.h"
#include "vehicles/car/car_messages.h"
#include "vehicles/weapons/car_weapon.h"

namespace {

// The kind of receiver a route allows, which also chooses the checks: the Listener kinds compare
// only the target number, the Entity kinds look the target up in the scene and ask CanHandle, and
// OwnCar looks it up and asks for its owner.
enum class Target : uint8_t {
  Never,
  Listener,         // 0 on the host, 1 on a client: the scene's default listener
  ListenerStamped,  // the same, with the sender's ID written into bytes 0-3
  Entity,           // an entity registered under the target that handles the message
  EntityStamped,    // the same, with the sender's ID
  OwnCar,           // an entity whose owner (qzNetOwnerQuery) is the sender
};

// One direction of a message. Both sizes are inclusive byte counts of the payload.
struct Route {
  Target target;
  int32_t minSize;
  int32_t maxSize;
};

// A message with its two routes. The record is held by reference, so its ID and name are read from
// it at each lookup and not copied here.
struct Row {
  const qzTypeRecord& message;
  Route toHost;
  Route toClient;
  bool evenSize;  // wide text: two bytes a character
};

// The zero sizes are not consulted: CheckWireFrame refuses a Never route before it looks at the
// size.
constexpr Route kNever{Target::Never, 0, 0};

// Equal bounds admit a single size: Exactly(Target::Listener, 4) refuses 3 and 5.
constexpr Route Exactly(Target target, int32_t size) { return Route{target, size, size}; }

// Each message needs one row, because the search stops at the first match. Stamped routes appear
// only towards the host and carry at least 4 bytes (4, 144 and 12), so the sender's ID fits in
// bytes 0-3; a new stamped route must keep to that. Chat is the one message with a range: towards
// the host 512 bytes pass, 511 fail as odd and 514 as too long.
const Row kRows[] = {
    {qzLoginMessage, kNever, Exactly(Target::Listener, 4), false},
    {qzConnectMessageMessage, kNever, Exactly(Target::Listener, 20), false},
    {qzHostMessageMessage, kNever, Exactly(Target::Listener, 116), false},
    {qzKickedMessageMessage, kNever, Exactly(Target::Listener, 1), false},
    {qzStartLoadMessageMessage, kNever, Exactly(Target::Listener, 8), false},
    {qzDisconnectMessageMessage, Exactly(Target::ListenerStamped, 4), Exactly(Target::Listener, 4), false},
    {qzPlayerMessageMessage, Exactly(Target::ListenerStamped, 144), Exactly(Target::Listener, 144), false},
    {qzLobbyPingMessageMessage, Exactly(Target::Listener, 1), Exactly(Target::Listener, 1), false},
    {qzChatMessageMessage, Route{Target::Listener, 2, 512}, Route{Target::Listener, 2, 2046}, true},
    {qzLoadingMessageMessage, Exactly(Target::EntityStamped, 12), Exactly(Target::Entity, 12), false},
    {qzLoadScriptMessage, kNever, Exactly(Target::Entity, 4), false},
    {qzStartGameMessage, kNever, Exactly(Target::Entity, 1), false},
    {qzCarInputMessage, Exactly(Target::OwnCar, 56), kNever, false},
    {qzCarDataMessage, kNever, Exactly(Target::Entity, 64), false},
    {qzCarInitMessage, kNever, Exactly(Target::Entity, 4), false},
    {qzCarSetWeaponMessage, kNever, Exactly(Target::Entity, 8), false},
    {qzSpecialMessageMessage, kNever, Exactly(Target::Entity, 1), false},
    {qzTriggerMessageMessage, kNever, Exactly(Target::Entity, 4), false},
    {qzScriptLinkMessageMessage, kNever, Exactly(Target::Entity, 8), false},
    {qzCreateCarMessageMessage, kNever, Exactly(Target::Entity, 12), false},
    {qzCreatePedMessageMessage, kNever, Exactly(Target::Entity, kCreatePedMessageSize), false},
    {qzSpawnBossMessageMessage, kNever, Exactly(Target::Entity, kSpawnBossMessageSize), false},
    {qzTrafficCarPoolMessage, kNever, Exactly(Target::Entity, kTrafficCarPoolSize), false},
    {qzAddCarMessageMessage, kNever, Exactly(Target::Entity, kAddCarMessageSize), false},
    {qzDelCarMessageMessage, kNever, Exactly(Target::Entity, kDelCarMessageSize), false},
    {qzAddParkedMessage, kNever, Exactly(Target::Entity, kAddParkedSize), false},
    {qzDelParkedMessage, kNever, Exactly(Target::Entity, kDelParkedSize), false},
    {qzTriggerAddCheckpointMessage, kNever, Exactly(Target::Entity, kCheckpointCarSize), false},
    {qzTriggerDelCheckpointMessage, kNever, Exactly(Target::Entity, kCheckpointCarSize), false},
    {qzTriggerFinishMessage, kNever, Exactly(Target::Entity, kTriggerFinishSize), false},
    {qzEnterHighScoresMessage, kNever, Exactly(Target::Entity, 1), false},
    {qzDeadSequenceMessage, kNever, Exactly(Target::Entity, kDeadSequenceSize), false},
    {qzMPCreateCarMessageMessage, kNever, Exactly(Target::Entity, kMPCreateCarSize), false},
    {qzMPActionMessageMessage, kNever, Exactly(Target::Entity, kMPActionSize), false},
    {qzChopperDataMessage, kNever, Exactly(Target::Entity, kChopperDataSize), false},
    {qzChopperRocketMessage, kNever, Exactly(Target::Entity, kChopperRocketSize), false},
    {qzRockDataMessage, kNever, Exactly(Target::Entity, kRockDataSize), false},
    {qzAirStrikeFireMessage, kNever, Exactly(Target::Entity, 4), false},
    {qzMissileFireMessage, kNever, Exactly(Target::Entity, 60), false},
    {qzRocketFireMessage, kNever, Exactly(Target::Entity, 60), false},
    {qzMineFireMessage, kNever, Exactly(Target::Entity, 60), false},
    {qzMiniGunFireMessage, kNever, Exactly(Target::Entity, 1), false},
    {qzMiniGunDataMessage, kNever, Exactly(Target::Entity, 24), false},
    {qzFlamerFireMessage, kNever, Exactly(Target::Entity, 1), false},
};

constexpr int32_t kRowCount = static_cast<int32_t>(sizeof(kRows) / sizeof(kRows[0]));

// A stream mostly repeats one message (a client's car input each frame), so
// the last row found is tried first.
const Row* FindRow(int32_t messageId) {
  // Each thread has its own pointer, so lookups need no lock. It starts at the first row and is
  // never null; a failed search leaves it as it was.
  static thread_local const Row* last = &kRows[0];
  if (last->message.id == messageId) return last;
  for (const Row& row : kRows)
    if (row.message.id == messageId) return last = &row;
  return nullptr;
}

// A refusal has no receiver and asks for no stamp.
qzWireVerdict Refuse(qzWireRefusal refusal) { return qzWireVerdict{refusal, false, nullptr}; }

}  // namespace

// The listener routes never touch the scene, so their frames can be admitted while scene is null.
// The sender is compared only on the OwnCar route; elsewhere the verdict just says whether to
// stamp it.
qzWireVerdict CheckWireFrame(qzNetDirection direction, qzScene* scene, int32_t target, int32_t messageId, int32_t size,
                             int32_t sender) {
  const Row* row = FindRow(messageId);
  if (!row) return Refuse(qzWireRefusal::UnknownMessage);
  // A message can be legal one way only: qzCarInputMessage has a route to the host, and the same
  // ID sent to a client ends as WrongDirection.
  const Route& route = direction == qzNetDirection::ToHost ? row->toHost : row->toClient;
  if (route.target == Target::Never) return Refuse(qzWireRefusal::WrongDirection);
  if (size < route.minSize || size > route.maxSize || (row->evenSize && size % 2 != 0))
    return Refuse(qzWireRefusal::WrongSize);

  const int32_t listenerTarget = direction == qzNetDirection::ToHost ? 0 : 1;
  // Only a flag is set here; writing the ID into the payload is left to the caller.
  const bool stamped = route.target == Target::ListenerStamped || route.target == Target::EntityStamped;
  if (route.target == Target::Listener || route.target == Target::ListenerStamped) {
    if (target != listenerTarget) return Refuse(qzWireRefusal::WrongTarget);
    // The receiver is null although the frame is admitted, so callers must test refusal and not
    // the pointer.
    return qzWireVerdict{qzWireRefusal::None, stamped, nullptr};
  }
  // Entity targets: never the reserved IDs of the two listeners.
  if (target == 0 || target == 1) return Refuse(qzWireRefusal::WrongTarget);
  // Without a scene every entity target ends as NoEntity.
  qzEntity* entity = scene ? scene->FindEntity(target) : nullptr;
  if (!entity) return Refuse(qzWireRefusal::NoEntity);
  if (route.target == Target::OwnCar) {
    // The entity answers by filling in the query, which is read back after the call. CanHandle is
    // not asked on this route; the owner's ID decides.
    qzNetOwnerQuery query;
    entity->HandleMessage(qzNetOwnerQueryMessage.id, &query, sizeof(query), 0);
    // Sender 0 is refused even when the answer is also 0, so two zeros never count as ownership.
    if (query.clientId != sender || sender == 0) return Refuse(qzWireRefusal::NotOwner);
    return qzWireVerdict{qzWireRefusal::None, false, entity};
  }
  if (!entity->CanHandle(messageId)) return Refuse(qzWireRefusal::NotHandled);
  return qzWireVerdict{qzWireRefusal::None, stamped, entity};
}

// Returns string literals, which the caller may keep and must not free. The empty text after the
// switch serves a value outside the enum.
const char* WireRefusalText(qzWireRefusal refusal) {
  switch (refusal) {
    case qzWireRefusal::None: return "admitted";
    case qzWireRefusal::UnknownMessage: return "no peer sends this message";
    case qzWireRefusal::WrongDirection: return "the message does not travel this way";
    case qzWireRefusal::WrongSize: return "the payload size does not fit the message";
    case qzWireRefusal::WrongTarget: return "the message does not go to that target";
    case qzWireRefusal::NoEntity: return "no entity has the target ID";
    case qzWireRefusal::NotHandled: return "the target does not take the message";
    case qzWireRefusal::NotOwner: return "the sender does not own the target";
  }
  return "";
}

// The second lookup can name a message that has no row, so a frame refused as UnknownMessage may
// still be logged by name.
qzWideString WireMessageName(int32_t messageId) {
  if (const Row* row = FindRow(messageId)) return row->message.name;
  if (const qzWideString* name = qzMessageNames().Find(messageId)) return *name;
  return u"?";
}

int32_t WireTableSize() { return kRowCount; }

// Valid rows run from 0 to WireTableSize() - 1; any other index gives 0 and reads nothing.
int32_t WireTableMessage(int32_t row) { return row >= 0 && row < kRowCount ? kRows[row].message.id : 0; }
