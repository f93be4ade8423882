/*
 * Shows models and makes bosses for two script nodes when they fire. The model node builds its
 * mesh on firing and keeps it until hidden or released; each render pass works out the placements
 * anew, so markers follow moving subjects. The boss node draws an entity ID, on a host sends it to
 * the clients, then makes the boss; a client reaches the same Make from the received record. Save
 * and Load go through the fields in one order, the base trigger's last.
 */
#include "script/model_boss_nodes.h"

#include "effects/messages/entity_messages.h"
#include "engine/log/log_hub.h"
#include "engine/maths/matrix.h"
#include "multiplayer/net/net_host_node.h"
#include "render/models/mesh.h"
#include "render/video/video.h"
#include "script/messages/orientation_message.h"
#include "script/node_checks.h"
#include "script/script_nesting.h"
#include "script/serialize.h"
#include "script/trigger_messages.h"
#include "vehicles/bosses/chopper_boss.h"
#include "vehicles/bosses/rock_boss.h"
#include "vehicles/bosses/tank.h"
#include "vehicles/car/car_catalogue.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"

namespace {

qzMatrix Placement(const qzQuaternion& rotation, const qzVector3& position) {
  qzMatrix m;
  m.FromQuaternionTranslation(rotation, position);
  return m;
}

}  // namespace

// ---------------------------------------------------------------- show model

qzShowModel::qzShowModel() {
  QZ_REGISTER_HANDLER(s_messages, qzTriggerResetMessage.id,
                      (qzForwardRecord<qzShowModel, uint8_t, &qzShowModel::Hide>));
  QZ_REGISTER_HANDLER(s_messages, qzTriggerMessageMessage.id,
                      (qzForwardRecord<qzShowModel, int32_t, &qzShowModel::OnTriggerMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzTriggerRenderMessage.id,
                      (qzForwardRecord<qzShowModel, qzTriggerRender, &qzShowModel::OnTriggerRender>));
  QZ_REGISTER_HANDLER(s_messages, qzRenderMessage.id, (qzForwardRecord<qzShowModel, qzRender, &qzShowModel::OnRender>));
  QZ_REGISTER_HANDLER(s_messages, qzTriggerOrientationMessage.id,
                      (qzForwardRecord<qzShowModel, qzOrientation, &qzShowModel::OnTriggerOrientation>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeLoadMessage.id,
                      (qzForwardRecord<qzShowModel, qzSerializeLoad, &qzShowModel::Load>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeSaveMessage.id,
                      (qzForwardRecord<qzShowModel, qzSerializeSave, &qzShowModel::Save>));
}

// Defined here because the header only forward-declares qzMesh, and unique_ptr needs the complete
// type to delete it.
qzShowModel::~qzShowModel() = default;

void qzShowModel::MakeModel() {
  model_ = std::make_unique<qzMesh>(modelName, u"");
  if (g_gameSession) model_->SetParent(&g_gameSession->ObjectParams());
}

void qzShowModel::Release(uint8_t* unused) {
  model_.reset();
  qzTrigger::Release(unused);
}

void qzShowModel::Hide(uint8_t*) { model_.reset(); }

// The relay comes before the targets fire, so clients are told of this trigger ahead of anything
// the targets send.
void qzShowModel::OnTriggerMessage(int32_t* activator) {
  if (!enabled) return;
  RelayTriggerToClients(GetId(), *activator);
  MakeModel();
  FireTargetsAs(*activator, false);
}

// An empty subject list gives one placement, the node's own; a list whose subjects all fail to
// answer or are dead gives none, and nothing is drawn.
std::vector<qzMatrix> qzShowModel::Placements() {
  const qzMatrix own = Placement(rotation, position);
  if (subjects.empty()) return {own};
  std::vector<qzMatrix> out;
  qzScene* scene = GetScene();
  // Asking a subject runs other entities' handlers, which may change this node's list, so the loop
  // walks a copy.
  for (int32_t subject : std::vector<int32_t>(subjects)) {
    const std::vector<int32_t> answer = AskEntities(scene, subject);
    if (answer.empty()) continue;
    qzEntity* entity = scene ? scene->FindEntity(answer.back()) : nullptr;
    qzMatrix world;  // the world origin for an entity that answers neither query
    qzTargetMessage target;
    // This query is tried first because it also reports health: 0 of 100 skips the marker, while 0
    // of 0 does not count as dead.
    if (entity && entity->HandleMessage(qzTargetMessageMessage.id, &target, sizeof target, 0)) {
      // A dead target shows no marker.
      if (target.health == 0.0f && target.maxHealth != 0.0f) continue;
      // With no rotations, an own position of (0, 5, 0) and a target at (10, 0, 0) put the model
      // at (10, 5, 0).
      world = own * Placement(target.rotation, target.position);
    } else {
      qzOrientation where;
      if (SendOrientation(scene, answer.back(), &where, 0)) world = own * Placement(where.rotation, where.position);
    }
    out.push_back(world);
  }
  return out;
}

void qzShowModel::OnRender(qzRender* render) {
  // The pass is tested before Placements runs, so no subject is queried for a pass in which the
  // model's style is not drawn.
  if (!model_ || !(model_->SelectStyle(render->style) & render->passBit)) return;
  for (const qzMatrix& world : Placements()) model_->Render(world, render->pass, render->style);
}

// Works without a prior firing by building the mesh on demand, and the mesh then stays. Here the
// subject nodes themselves are asked where they stand, not the entities they stand for, and a dead
// target is not left out.
void qzShowModel::OnTriggerRender(qzTriggerRender* render) {
  if (!model_) MakeModel();
  const qzMatrix own = Placement(rotation, position);
  if (subjects.empty()) {
    model_->Render(own, render->pass, 0);
    return;
  }
  for (int32_t subject : std::vector<int32_t>(subjects)) {
    qzOrientation place;
    qzScriptSend(GetScene(), subject, qzTriggerOrientationMessage.id, &place, static_cast<int32_t>(sizeof place));
    model_->Render(own * Placement(place.rotation, place.position), render->pass, 0);
  }
}

void qzShowModel::OnTriggerOrientation(qzOrientation* out) {
  out->position = position;
  out->rotation = rotation;
}

void qzShowModel::Save(qzSerializeSave* writer) {
  writer->WriteString(modelName);
  writer->WriteByte(collision);
  writer->WriteObjectRefList(subjects);
  writer->WriteVector(position);
  writer->WriteQuaternion(rotation);
  qzTrigger::Save(writer);
}

// Content below version 16 holds one reference where later content holds a list: a stored 0
// becomes an empty list, a stored 7 the list {7}. Reads must keep Save's order, or later fields
// are misread.
void qzShowModel::Load(qzSerializeLoad* reader) {
  reader->ReadString(modelName);
  collision = reader->ReadByte();
  if (reader->ContentVersion() >= 16) {
    reader->ReadObjectRefList(subjects);
  } else {
    int32_t only = 0;
    reader->ReadObjectRef(only);
    subjects.clear();
    if (only != 0) subjects.push_back(only);
  }
  position = reader->ReadVector();
  rotation = reader->ReadQuaternion();
  qzRecordPlacement placement;
  placement.position = &position;
  placement.rotation = &rotation;
  CheckRecordPlacement(*reader, kType, placement);
  qzTrigger::Load(reader);
}

// ---------------------------------------------------------------- spawn boss

qzSpawnBoss::qzSpawnBoss() : hold_(*this, made_, qzScriptMade::kBosses) {
  QZ_REGISTER_HANDLER(s_messages, qzSpawnBossMessageMessage.id,
                      (qzForwardRecord<qzSpawnBoss, qzSpawnBossMessage, &qzSpawnBoss::OnSpawnBossMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzTriggerMessageMessage.id,
                      (qzForwardRecord<qzSpawnBoss, int32_t, &qzSpawnBoss::OnTriggerMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzGetTriggerTargetMessage.id,
                      (qzForwardRecord<qzSpawnBoss, std::vector<int32_t>, &qzSpawnBoss::OnGetTriggerTarget>));
  QZ_REGISTER_HANDLER(s_messages, qzTriggerRenderMessage.id,
                      (qzForwardRecord<qzSpawnBoss, qzTriggerRender, &qzSpawnBoss::OnTriggerRender>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeLoadMessage.id,
                      (qzForwardRecord<qzSpawnBoss, qzSerializeLoad, &qzSpawnBoss::Load>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeSaveMessage.id,
                      (qzForwardRecord<qzSpawnBoss, qzSerializeSave, &qzSpawnBoss::Save>));
}

// Must name exactly the kinds Make handles: one missing here would be made without the bound on
// bosses being checked.
bool qzSpawnBoss::MakesABoss() const { return kind == u"Tank" || kind == u"Chopper" || kind == u"Rock"; }

// Without a scene, or with an unknown kind, it returns before lastBoss_ and made_ change, so they
// hold only IDs given to bosses.
void qzSpawnBoss::Make(int32_t id) {
  qzScene* scene = GetScene();
  if (!scene) return;
  if (kind == u"Tank") {
    scene->AddEntityWithId(new qzTank(GetCarType(FindCarType(u"T32", true))), id);
  } else if (kind == u"Chopper") {
    (new qzChopperBoss)->Spawn(position, rotation, bossTargets, id);
  } else if (kind == u"Rock") {
    (new qzRockBoss)->Spawn(position, rotation, id);
  } else {
    return;
  }
  lastBoss_ = id;
  made_.push_back(id);
}

// A boss past the bound is made on no machine: the host sends nothing.
void qzSpawnBoss::OnTriggerMessage(int32_t* activator) {
  if (!enabled) return;
  qzScene* scene = GetScene();
  if (scene && (!MakesABoss() || hold_.Fits(1, file_))) {
    // The record is sent before Make, so anything the boss sends while spawning goes out after the
    // message that creates it on the clients. An unknown kind skips the bound and still sends its
    // record, but Make then creates nothing.
    qzSpawnBossMessage record{*activator, scene->NewId()};
    if (qzNetHostNode* host = g_gameSession ? g_gameSession->hostScene : nullptr)
      host->SendReliable(GetId(), qzSpawnBossMessageMessage.id, &record, sizeof record, 0);
    Make(record.bossId);
  }
  FireTargets(false);
}

void qzSpawnBoss::OnSpawnBossMessage(qzSpawnBossMessage* record) {
  qzScene* scene = GetScene();
  // The ID was numbered by the host, so it may clash with one in use here; two entities cannot
  // share an ID.
  if (!FreshHostId(scene, record->bossId)) {
    LogWarning(g_logHub, "qzSpawnBossMessage refused: the boss ID %d is not a fresh ID", record->bossId);
    return;
  }
  if (MakesABoss() && !hold_.Fits(1, file_)) return;
  Make(record->bossId);
}

// Answers 0 until a boss has been made, and afterwards the newest ID without checking that the
// boss is still in the scene.
void qzSpawnBoss::OnGetTriggerTarget(std::vector<int32_t>* out) { out->push_back(lastBoss_); }

void qzSpawnBoss::OnTriggerRender(qzTriggerRender*) {
  if (qzVideo* video = qzModelVideo())
    video->DrawDebugLine(position, position + qzVector3(0.0f, 10.0f, 0.0f), qzColour{1.0f, 1.0f, 1.0f, 1.0f});
}

void qzSpawnBoss::Save(qzSerializeSave* writer) {
  writer->WriteString(kind);
  writer->WriteVector(position);
  writer->WriteQuaternion(rotation);
  writer->WriteObjectRef(subject);
  writer->WriteObjectRefList(bossTargets);
  qzTrigger::Save(writer);
}

void qzSpawnBoss::Load(qzSerializeLoad* reader) {
  reader->ReadString(kind);
  position = reader->ReadVector();
  rotation = reader->ReadQuaternion();
  reader->ReadObjectRef(subject);
  if (reader->ContentVersion() >= 29) {
    reader->ReadObjectRefList(bossTargets);
  } else {
    int32_t only = 0;
    reader->ReadObjectRef(only);
    bossTargets.clear();
    if (only != 0) bossTargets.push_back(only);
  }
  qzRecordPlacement placement;
  placement.position = &position;
  placement.rotation = &rotation;
  CheckRecordPlacement(*reader, kType, placement);
  // Kept because the bound check needs it at each firing and each host record, after the reader's
  // work is done.
  file_ = LoadedFile(*reader);
  qzTrigger::Load(reader);
}
