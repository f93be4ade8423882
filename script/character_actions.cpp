/*
 * Turns trigger messages into on-foot characters and pedestrians, or into orders for pedestrians
 * that already exist. The creating nodes ask their hold whether one more fits, make and set up the
 * entity, then append its ID to created; that list serves both to answer target requests and to
 * remove the entities in Release. The modifying node collects its pedestrians from other nodes'
 * answers and notes them in modified. Both pedestrian nodes use the helpers below, which load one
 * clip per node and put it on the skeleton before the script record that refers to it is sent.
 */
#include "script/character_actions.h"

#include <algorithm>

#include "characters/character.h"
#include "characters/pedestrian_type.h"
#include "characters/script_ped.h"
#include "engine/core/format.h"
#include "engine/maths/matrix.h"
#include "multiplayer/net/net_host_node.h"
#include "multiplayer/net/net_records.h"
#include "render/models/animation.h"
#include "render/models/skeleton.h"
#include "script/node_checks.h"
#include "script/script_nesting.h"
#include "script/serialize.h"
#include "world/session/game_session.h"

namespace {

// Loads the node's animation from the type's folder the first time one is
// asked for.
qzAnimation* NodeAnimation(std::shared_ptr<qzAnimation>& animation, const qzWideString& name,
                           const qzPedestrianType& type) {
  // Once a clip is held it is returned whatever type is passed: if the first pedestrian is of type
  // A, a later one of type B gets the clip from A's folder too. With an empty name nothing is
  // loaded and the result stays null.
  if (!animation && !name.empty()) {
    qzWideString path;
    qzFormat(path, "Pedestrians\\%s\\%s", type.name, name);
    animation = std::make_shared<qzAnimation>(path, true);
  }
  return animation.get();
}

// The skeleton holds the animation by its address, and the node may go
// before the pedestrian: the pedestrian keeps a share of it.
void AddNodeAnimation(qzScriptPed& ped, const std::shared_ptr<qzAnimation>& animation) {
  // Null is an ordinary case here: the node names no animation, or none has been loaded for it.
  if (!animation) return;
  auto& held = ped.scriptAnimations;
  // One node can order the same pedestrian many times, so a share is added only if it is not there
  // yet. It is taken before the skeleton gets the bare pointer, so the pointer has an owner from
  // the start.
  if (std::find(held.begin(), held.end(), animation) == held.end()) held.push_back(animation);
  ped.Skeleton()->AddAnimation(animation.get());
}

void SendPedScript(qzScriptPed& ped, const qzPedScript& script) {
  // The message gets a pointer to a local copy, so the caller's const record stays as it was.
  qzPedScript copy = script;
  ped.HandleMessage(qzPedScriptMessage.id, &copy, static_cast<int32_t>(sizeof copy), 0);
}

}  // namespace

qzCreateCharacter::qzCreateCharacter() {
  // Each entry ties a message ID to a method and names the record type its payload is taken as,
  // which has to agree with the method's parameter.
  QZ_REGISTER_HANDLER(s_messages, qzTriggerMessageMessage.id,
                      (qzForwardRecord<qzCreateCharacter, int32_t, &qzCreateCharacter::OnTriggerMessage>));
  QZ_REGISTER_HANDLER(
      s_messages, qzGetTriggerTargetMessage.id,
      (qzForwardRecord<qzCreateCharacter, std::vector<int32_t>, &qzCreateCharacter::OnGetTriggerTarget>));
  QZ_REGISTER_HANDLER(s_messages, qzTriggerRenderMessage.id,
                      (qzForwardRecord<qzCreateCharacter, qzTriggerRender, &qzCreateCharacter::OnTriggerRender>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeLoadMessage.id,
                      (qzForwardRecord<qzCreateCharacter, qzSerializeLoad, &qzCreateCharacter::Load>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeSaveMessage.id,
                      (qzForwardRecord<qzCreateCharacter, qzSerializeSave, &qzCreateCharacter::Save>));
}

void qzCreateCharacter::Release(uint8_t* unused) {
  // An ID can outlast its character, so each one is looked up first and skipped if the scene no
  // longer finds it.
  for (int32_t id : created)
    if (qzEntity* character = GetScene() ? GetScene()->FindEntity(id) : nullptr) character->Destroy();
  created.clear();
  qzTrigger::Release(unused);
}

// Made whether or not the node is enabled. A character needs the session's
// physics world; without a session the node only fires.
void qzCreateCharacter::OnTriggerMessage(int32_t*) {
  qzScene* scene = GetScene();
  // If the hold refuses or there is no scene, no character is made, but the targets below still
  // fire.
  if (g_gameSession && scene && hold_.Fits(1, file_)) {
    qzWideString folder;
    qzFormat(folder, "Player\\%s", name);
    auto* character = new qzCharacter(folder);
    character->health = health;
    character->maxHealth = maxHealth;
    character->weaponTypes[0] = character->weaponTypes[1] = weaponType;
    scene->AddEntity(character);
    // With spawn at 0 the character joins the scene without being moved to the node's position.
    if (spawn) character->Place(position, rotation, true);
    created.push_back(character->GetId());
  }
  FireTargets(false);
}

// IDs gather over repeated triggers, so the answer can include characters from earlier ones, not
// just the latest.
void qzCreateCharacter::OnGetTriggerTarget(std::vector<int32_t>* out) { AppendLiving(GetScene(), created, out); }

void qzCreateCharacter::OnTriggerRender(qzTriggerRender*) {}

void qzCreateCharacter::Save(qzSerializeSave* writer) {
  // The fields are stored without names and Load takes them by position, so a new field needs the
  // same place in both methods and a version check in Load.
  writer->WriteString(name);
  writer->WriteInt(weaponType);
  writer->WriteFloat(health);
  writer->WriteFloat(maxHealth);
  writer->WriteVector(position);
  writer->WriteQuaternion(rotation);
  writer->WriteByte(spawn);
  qzTrigger::Save(writer);
}

void qzCreateCharacter::Load(qzSerializeLoad* reader) {
  reader->ReadString(name);
  weaponType = reader->ReadInt();
  health = reader->ReadFloat();
  maxHealth = reader->ReadFloat();
  position = reader->ReadVector();
  rotation = reader->ReadQuaternion();
  // Older content has no such byte. Reading it anyway would swallow the first byte of the trigger
  // part and shift everything after it; instead spawn keeps its value, 0 on a new node.
  if (reader->ContentVersion() >= 10) spawn = reader->ReadByte();
  // Has to follow the reads above, as it is given the addresses of the loaded position and
  // rotation.
  CheckRecordPlacement(*reader, kType, qzRecordPlacement{&position, &rotation});
  // Kept because each later question to hold_ passes this name along.
  file_ = LoadedFile(*reader);
  qzTrigger::Load(reader);
}

qzCreateCharacterAI::qzCreateCharacterAI() {
  QZ_REGISTER_HANDLER(s_messages, qzTriggerMessageMessage.id,
                      (qzForwardRecord<qzCreateCharacterAI, int32_t, &qzCreateCharacterAI::OnTriggerMessage>));
}

// A trigger ends here: nothing is made and FireTargets is not called, so the chain does not go on
// to the targets.
void qzCreateCharacterAI::OnTriggerMessage(int32_t*) {}

qzModifyCharacter::qzModifyCharacter() {
  QZ_REGISTER_HANDLER(s_messages, qzTriggerMessageMessage.id,
                      (qzForwardRecord<qzModifyCharacter, int32_t, &qzModifyCharacter::OnTriggerMessage>));
}

// As with qzCreateCharacterAI, the trigger is not passed on to the targets.
void qzModifyCharacter::OnTriggerMessage(int32_t*) {}

qzCreatePed::qzCreatePed() {
  QZ_REGISTER_HANDLER(s_messages, qzCreatePedMessageMessage.id,
                      (qzForwardRecord<qzCreatePed, qzCreatePedMessage, &qzCreatePed::OnCreatePedMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzTriggerMessageMessage.id,
                      (qzForwardRecord<qzCreatePed, int32_t, &qzCreatePed::OnTriggerMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzGetTriggerTargetMessage.id,
                      (qzForwardRecord<qzCreatePed, std::vector<int32_t>, &qzCreatePed::OnGetTriggerTarget>));
  QZ_REGISTER_HANDLER(s_messages, qzTriggerOrientationMessage.id,
                      (qzForwardRecord<qzCreatePed, qzOrientation, &qzCreatePed::OnTriggerOrientation>));
  QZ_REGISTER_HANDLER(s_messages, qzTriggerRenderMessage.id,
                      (qzForwardRecord<qzCreatePed, qzTriggerRender, &qzCreatePed::OnTriggerRender>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeLoadMessage.id,
                      (qzForwardRecord<qzCreatePed, qzSerializeLoad, &qzCreatePed::Load>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeSaveMessage.id,
                      (qzForwardRecord<qzCreatePed, qzSerializeSave, &qzCreatePed::Save>));
}

void qzCreatePed::Release(uint8_t* unused) {
  // Pedestrians live in the session's scene, so they are deleted there and not through GetScene().
  // Without a session only the base part is released.
  qzScene* game = g_gameSession ? g_gameSession->Scene() : nullptr;
  for (int32_t id : created)
    if (game) game->DeleteEntityById(id);
  qzTrigger::Release(unused);
}

// A pedestrian past the bound is made on no machine: the host sends nothing.
void qzCreatePed::OnTriggerMessage(int32_t* activator) {
  // A disabled node does not even fire its targets, whereas a refusal by the hold only leaves out
  // the pedestrian.
  if (!enabled) return;
  if (hold_.Fits(1, file_)) {
    qzScene* scene = GetScene();
    qzCreatePedMessage message;
    message.activator = *activator;
    message.entityId = scene ? scene->NewId() : 0;
    // The host calls the clients' handler directly, so every machine builds its pedestrian through
    // the same code.
    OnCreatePedMessage(&message);
    if (qzNetHostNode* host = g_gameSession ? g_gameSession->hostScene : nullptr) {
      // Written word by word, so the layout does not depend on the struct in memory: the activator
      // in bytes 0 to 3, the entity ID in bytes 4 to 7.
      uint8_t wire[kCreatePedMessageSize];
      WriteWireInt(wire, message.activator);
      WriteWireInt(wire + 4, message.entityId);
      host->SendReliable(GetId(), qzCreatePedMessageMessage.id, wire, kCreatePedMessageSize, 0);
    }
  }
  FireTargets(false);
}

// A pedestrian lives in the game session's scene; without a session or a
// single pedestrian type nothing is made.
void qzCreatePed::OnCreatePedMessage(qzCreatePedMessage*) {
  // Clients arrive here from the network without passing through OnTriggerMessage, so the hold
  // must be asked here as well. On the host it is asked twice for one pedestrian, both times
  // before the ID joins created.
  if (!g_gameSession || !hold_.Fits(1, file_)) return;
  const qzPedestrianType* type = FindPedestrianType(typeName);
  if (!type) return;
  qzAnimation* clip = NodeAnimation(animation, animationName, *type);
  auto* ped = new qzScriptPed(type);
  AddNodeAnimation(*ped, animation);
  const int32_t target = LastAnswered(GetScene(), targetSource);
  ped->Place(position, rotation);
  ped->priority = priority;
  // Each value has its flag in front. For a new pedestrian all four flags are 1, so mode, clip,
  // health and maximum health are all marked as given; clip is null if the node names no
  // animation.
  SendPedScript(*ped, qzPedScript{1, mode, 1, clip, 1, health, 1, maxHealth, target});
  created.push_back(ped->GetId());
}

void qzCreatePed::OnGetTriggerTarget(std::vector<int32_t>* out) {
  // The session's scene is asked because the pedestrians were made there; the node's own scene
  // only stands in when there is no session.
  AppendLiving(g_gameSession ? g_gameSession->Scene() : GetScene(), created, out);
}

void qzCreatePed::OnTriggerOrientation(qzOrientation* out) {
  out->position = position;
  out->rotation = rotation;
}

void qzCreatePed::OnTriggerRender(qzTriggerRender* render) {
  qzPedestrianType* type = FindPedestrianType(typeName);
  if (!type) return;
  qzMatrix matrix;
  matrix.FromQuaternionTranslation(rotation, position);
  type->DrawPreview(matrix, render->pass);
}

void qzCreatePed::Save(qzSerializeSave* writer) {
  writer->WriteString(typeName);
  writer->WriteVector(position);
  writer->WriteQuaternion(rotation);
  writer->WriteInt(mode);
  writer->WriteString(animationName);
  writer->WriteFloat(health);
  writer->WriteFloat(maxHealth);
  writer->WriteObjectRef(targetSource);
  writer->WriteFloat(priority);
  qzTrigger::Save(writer);
}

void qzCreatePed::Load(qzSerializeLoad* reader) {
  reader->ReadString(typeName);
  position = reader->ReadVector();
  rotation = reader->ReadQuaternion();
  mode = reader->ReadInt();
  reader->ReadString(animationName);
  health = reader->ReadFloat();
  maxHealth = reader->ReadFloat();
  reader->ReadObjectRef(targetSource);
  // Below version 12 the trigger part follows targetSource directly, and priority keeps its value,
  // 0.35 on a new node.
  if (reader->ContentVersion() >= 12) priority = reader->ReadFloat();
  CheckRecordPlacement(*reader, kType, qzRecordPlacement{&position, &rotation});
  file_ = LoadedFile(*reader);
  qzTrigger::Load(reader);
}

qzModifyPed::qzModifyPed() {
  QZ_REGISTER_HANDLER(s_messages, qzTriggerMessageMessage.id,
                      (qzForwardRecord<qzModifyPed, int32_t, &qzModifyPed::OnTriggerMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzGetTriggerTargetMessage.id,
                      (qzForwardRecord<qzModifyPed, std::vector<int32_t>, &qzModifyPed::OnGetTriggerTarget>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeLoadMessage.id,
                      (qzForwardRecord<qzModifyPed, qzSerializeLoad, &qzModifyPed::Load>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeSaveMessage.id,
                      (qzForwardRecord<qzModifyPed, qzSerializeSave, &qzModifyPed::Save>));
}

void qzModifyPed::OnTriggerMessage(int32_t* activator) {
  if (!enabled) return;
  qzScene* scene = GetScene();
  std::vector<qzScriptPed*> peds;
  auto collect = [&](int32_t source) {
    // Answers that are not script pedestrians are dropped, so a subject that answers only cars
    // adds nothing.
    for (int32_t id : AskEntities(scene, source))
      if (qzScriptPed* ped = AnsweredAs<qzScriptPed>(scene, id)) peds.push_back(ped);
  };
  for (int32_t subject : subjects) collect(subject);
  // The test is on the pedestrians found, not on the subjects listed: a node whose subjects answer
  // none still falls back to the activator. A pedestrian answered by two subjects is in the list
  // twice and is handled twice.
  if (peds.empty()) collect(*activator);
  for (qzScriptPed* ped : peds) {
    // The dead get no order and are not noted in modified; the targets fire even if all of them
    // are dead.
    if (ped->IsDead()) continue;
    // Without a type there is no folder to load from, so only a clip loaded earlier can be used,
    // and that may be null.
    qzAnimation* clip = ped->type ? NodeAnimation(animation, animationName, *ped->type) : animation.get();
    AddNodeAnimation(*ped, animation);
    ped->priority = priority;
    const int32_t target = LastAnswered(scene, targetSource);
    // Only mode and clip follow their check boxes: with setMode 0 and mode 3 the record carries
    // the 3 behind a flag of 0.
    SendPedScript(*ped, qzPedScript{setMode, mode, setAnimation, clip, 1, health, 1, maxHealth, target});
    modified.push_back(ped->GetId());
  }
  FireTargets(false);
}

void qzModifyPed::OnGetTriggerTarget(std::vector<int32_t>* out) { AppendLiving(GetScene(), modified, out); }

void qzModifyPed::Save(qzSerializeSave* writer) {
  writer->WriteByte(setMode);
  writer->WriteInt(mode);
  writer->WriteByte(setAnimation);
  writer->WriteString(animationName);
  writer->WriteByte(setHealth);
  writer->WriteFloat(health);
  writer->WriteByte(setMaxHealth);
  writer->WriteFloat(maxHealth);
  writer->WriteObjectRef(targetSource);
  writer->WriteInt(static_cast<int32_t>(subjects.size()));
  for (int32_t subject : subjects) writer->WriteObjectRef(subject);
  writer->WriteByte(setPriority);
  writer->WriteFloat(priority);
  qzTrigger::Save(writer);
}

void qzModifyPed::Load(qzSerializeLoad* reader) {
  setMode = reader->ReadByte();
  mode = reader->ReadInt();
  setAnimation = reader->ReadByte();
  reader->ReadString(animationName);
  setHealth = reader->ReadByte();
  health = reader->ReadFloat();
  setMaxHealth = reader->ReadByte();
  maxHealth = reader->ReadFloat();
  reader->ReadObjectRef(targetSource);
  reader->ReadObjectRefList(subjects);
  // Both fields are absent below version 12. Since OnTriggerMessage applies priority without
  // looking at setPriority, a new node loaded from such content gives its pedestrians the default
  // 0.35.
  if (reader->ContentVersion() >= 12) {
    setPriority = reader->ReadByte();
    priority = reader->ReadFloat();
  }
  qzTrigger::Load(reader);
}
