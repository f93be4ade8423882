/*
 * Carries out mission actions on entities and on the game when a trigger message arrives. The
 * entity nodes first ask their subjects, their targets or the activator which entities are meant,
 * and then destroy them, send them damage or change a car's equipment. The reset node messages its
 * targets directly, and the end node closes the host and brings up the credits. Destroying,
 * resetting and ending are relayed to clients before they take effect here. Nodes with fields of
 * their own write and read them in one fixed order, with the base class last.
 */
#include "script/entity_actions.h"

#include <algorithm>

#include "effects/messages/entity_messages.h"
#include "framework/core/engine.h"
#include "frontend/credits_screen.h"
#include "frontend/front_end.h"
#include "multiplayer/net/net_host.h"
#include "multiplayer/net/net_host_node.h"
#include "script/item_creators.h"
#include "script/node_checks.h"
#include "script/script_nesting.h"
#include "script/serialize.h"
#include "vehicles/car/car.h"
#include "vehicles/car/car_gadgets.h"
#include "world/session/game_session.h"

namespace {

// Each ID once, in the order first answered.
void AddOnce(std::vector<int32_t>& list, int32_t id) {
  if (std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
}

}  // namespace

qzDestroyEntity::qzDestroyEntity() {
  QZ_REGISTER_HANDLER(s_messages, qzTriggerMessageMessage.id,
                      (qzForwardRecord<qzDestroyEntity, int32_t, &qzDestroyEntity::OnTriggerMessage>));
}

// A client destroys its own copies when the host's relay reaches it. The
// answers of all targets make one list, so an entity answered twice goes once.
void qzDestroyEntity::OnTriggerMessage(int32_t* activator) {
  if (!enabled) return;
  RelayTriggerToClients(GetId(), *activator);
  qzScene* scene = GetScene();
  // All targets are asked before anything is destroyed, so no answer depends on an entity this
  // call has already removed.
  std::vector<int32_t> doomed;
  for (int32_t target : std::vector<int32_t>(targets))
    for (int32_t id : AskEntities(scene, target)) AddOnce(doomed, id);
  // Each ID is looked up only when its turn comes, so one that no longer names an entity by then
  // is passed over.
  for (int32_t id : doomed)
    if (qzEntity* entity = scene ? scene->FindEntity(id) : nullptr) entity->Destroy();
}

qzHurtEntity::qzHurtEntity() {
  QZ_REGISTER_HANDLER(s_messages, qzTriggerMessageMessage.id,
                      (qzForwardRecord<qzHurtEntity, int32_t, &qzHurtEntity::OnTriggerMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeLoadMessage.id,
                      (qzForwardRecord<qzHurtEntity, qzSerializeLoad, &qzHurtEntity::Load>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeSaveMessage.id,
                      (qzForwardRecord<qzHurtEntity, qzSerializeSave, &qzHurtEntity::Save>));
}

// The damage is forced: the victims' protections do not hold against a
// mission.
void qzHurtEntity::OnTriggerMessage(int32_t* activator) {
  if (!enabled) return;
  qzScene* scene = GetScene();
  qzDamageMessage damageMessage;
  // Without a scene the damage has no source; the message is still filled in.
  damageMessage.source = scene ? scene->FindEntity(LastAnswered(scene, damageSource)) : nullptr;
  damageMessage.amount = damage;
  damageMessage.kind = damageType;
  damageMessage.hitZone = 0;
  damageMessage.forced = 1;
  const std::vector<int32_t> hurt = subjects.empty() ? std::vector<int32_t>{*activator} : subjects;
  for (int32_t subject : hurt) {
    // The list starts afresh for each subject, so repeats are dropped within one answer but not
    // across subjects. With damage 25, an entity answered twice by one subject is sent 25 once;
    // answered by two subjects, it is sent 25 twice.
    std::vector<int32_t> victims;
    for (int32_t id : AskEntities(scene, subject)) AddOnce(victims, id);
    for (int32_t id : victims) {
      // Each victim gets its own copy, so what one handler writes into the message does not reach
      // the next victim.
      qzDamageMessage copy = damageMessage;
      qzScriptSend(scene, id, qzDamageMessageMessage.id, &copy, static_cast<int32_t>(sizeof copy));
    }
  }
  FireTargets(false);
}

// The order is subjects, source, type, amount, then the base class; Load depends on it.
void qzHurtEntity::Save(qzSerializeSave* writer) {
  writer->WriteInt(static_cast<int32_t>(subjects.size()));
  for (int32_t subject : subjects) writer->WriteObjectRef(subject);
  writer->WriteObjectRef(damageSource);
  writer->WriteInt(damageType);
  writer->WriteFloat(damage);
  qzTrigger::Save(writer);
}

void qzHurtEntity::Load(qzSerializeLoad* reader) {
  reader->ReadObjectRefList(subjects);
  reader->ReadObjectRef(damageSource);
  damageType = reader->ReadInt();
  damage = reader->ReadFloat();
  CheckRecordNumber(*reader, kType, "damage", damage, 0.0f);
  qzTrigger::Load(reader);
}

qzGiveItem::qzGiveItem() {
  QZ_REGISTER_HANDLER(s_messages, qzTriggerMessageMessage.id,
                      (qzForwardRecord<qzGiveItem, int32_t, &qzGiveItem::OnTriggerMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzGetTriggerTargetMessage.id,
                      (qzForwardRecord<qzGiveItem, std::vector<int32_t>, &qzGiveItem::OnGetTriggerTarget>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeLoadMessage.id,
                      (qzForwardRecord<qzGiveItem, qzSerializeLoad, &qzGiveItem::Load>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeSaveMessage.id,
                      (qzForwardRecord<qzGiveItem, qzSerializeSave, &qzGiveItem::Save>));
}

// Works on the car alone and reads no node state, so it can be called without a node. Clearing
// passes null to the setters, boost is set to a full 1.0 rather than added to, and the rock is
// switched on only if the creator returned one.
void qzGiveItem::Apply(qzCar& car, int32_t kind) {
  switch (kind) {
    case kNothing:
      car.SetSpecial(nullptr);
      car.SetWeapon(nullptr);
      break;
    case kNoSpecial: car.SetSpecial(nullptr); break;
    case kNoWeapon: car.SetWeapon(nullptr); break;
    case kBoost: car.GetBoost()->charge = 1.0f; break;
    case kRock:
      if (qzCarRock* rock = GiveRockItem(&car, 1)) rock->SwitchOn();
      break;
    case kAirStrike: GiveAirStrikeItem(&car, 1); break;
    case kFlamer: GiveFlamerItem(&car, 1); break;
    case kMines: GiveMineItem(&car, 1); break;
    case kMiniGun: GiveMiniGunItem(&car, 1); break;
    case kMissile: GiveMissileItem(&car, 1); break;
    case kRocket: GiveRocketItem(&car, 1); break;
    default: break;
  }
}

// Without subjects the activator answers the cars and is passed on to the
// targets; with them the node fires as itself.
void qzGiveItem::OnTriggerMessage(int32_t* activator) {
  if (!enabled) return;
  qzScene* scene = GetScene();
  // One flag settles both whose answers are used and which ID the targets see, so the two cannot
  // disagree.
  const bool own = !subjects.empty();
  const std::vector<int32_t> sources = own ? subjects : std::vector<int32_t>{*activator};
  const int32_t firing = own ? GetId() : *activator;
  for (int32_t source : sources) {
    std::vector<int32_t> answer = AskEntities(scene, source);
    // Keeps the last ID: {3, 8, 5} becomes {5}. The size test matters because end() - 1 is not
    // valid on an empty answer.
    if (lastOnly && answer.size() > 1) answer.erase(answer.begin(), answer.end() - 1);
    // The IDs are resolved one at a time, and those that are not cars are skipped.
    for (int32_t id : answer)
      if (qzCar* car = AnsweredAs<qzCar>(scene, id)) Apply(*car, kind);
  }
  FireTargetsAs(firing, false);
}

// Answers with whatever the subjects answer; without subjects it adds nothing, since no activator
// is at hand here.
void qzGiveItem::OnGetTriggerTarget(std::vector<int32_t>* out) {
  for (int32_t subject : std::vector<int32_t>(subjects)) GetTriggerTargets(GetScene(), subject, out, 0);
}

// The kind is written as held and only then brought into range, as the
// editor's files expect.
void qzGiveItem::Save(qzSerializeSave* writer) {
  writer->WriteInt(static_cast<int32_t>(subjects.size()));
  for (int32_t subject : subjects) writer->WriteObjectRef(subject);
  writer->WriteInt(kind);
  // A held 14 goes out as 14 and stays in memory as 3, which is kBoost.
  kind %= kKindCount;
  writer->WriteByte(lastOnly);
  qzTrigger::Save(writer);
}

void qzGiveItem::Load(qzSerializeLoad* reader) {
  reader->ReadObjectRefList(subjects);
  kind = reader->ReadInt();
  // Content before version 17 has no such byte, so lastOnly keeps its value.
  if (reader->ContentVersion() >= 17) lastOnly = reader->ReadByte();
  qzTrigger::Load(reader);
}

qzResetTrigger::qzResetTrigger() {
  QZ_REGISTER_HANDLER(s_messages, qzTriggerMessageMessage.id,
                      (qzForwardRecord<qzResetTrigger, int32_t, &qzResetTrigger::OnTriggerMessage>));
}

void qzResetTrigger::OnTriggerMessage(int32_t* activator) {
  if (!enabled) return;
  RelayTriggerToClients(GetId(), *activator);
  // The reset goes to the target nodes themselves, not to the entities they answer.
  for (int32_t target : std::vector<int32_t>(targets)) {
    // Reset handlers take a pointer to one byte, so a dummy byte is sent for the message's size to
    // fit.
    uint8_t unused = 0;
    qzScriptSend(GetScene(), target, qzTriggerResetMessage.id, &unused, 1);
  }
}

qzEndGame::qzEndGame() {
  QZ_REGISTER_HANDLER(s_messages, qzTriggerMessageMessage.id,
                      (qzForwardRecord<qzEndGame, int32_t, &qzEndGame::OnTriggerMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeLoadMessage.id,
                      (qzForwardRecord<qzEndGame, qzSerializeLoad, &qzEndGame::Load>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeSaveMessage.id,
                      (qzForwardRecord<qzEndGame, qzSerializeSave, &qzEndGame::Save>));
}

// The relay goes first, so the host's closing flushes it to every client.
// The session stays under the credits; the front end decides what follows.
void qzEndGame::OnTriggerMessage(int32_t* activator) {
  RelayTriggerToClients(GetId(), *activator);
  // hostScene is null when there is no session or it has no host, and then there is nothing to
  // close.
  qzNetHostNode* hostScene = g_gameSession ? g_gameSession->hostScene : nullptr;
  if (hostScene && hostScene->host) hostScene->host->Close();
  if (qzCreditsScreen* credits = GetCreditsScreen()) {
    // The flag is set before the screen is pushed, so the credits already know the game has ended
    // when they come up.
    credits->gameEnded = 1;
    if (g_engine) g_engine->PushMLP(credits, true);
  }
  // This and the firing below happen even when there is no credits screen.
  EnableContinueEntry(false);
  FireTargetsAs(*activator, false);
}

void qzEndGame::Save(qzSerializeSave* writer) {
  writer->WriteByte(silent);
  writer->WriteByte(success);
  qzTrigger::Save(writer);
}

void qzEndGame::Load(qzSerializeLoad* reader) {
  silent = reader->ReadByte();
  success = reader->ReadByte();
  qzTrigger::Load(reader);
}
