/*
 * Provides two nodes that stand in for entities. The first answers place queries with its own
 * position, moved into its parent's frame when the parent answers, and passes a trigger on to its
 * targets. The second gathers the IDs that its activator stands for, fires its targets, and hands
 * the gathered list to whoever asks. Parent queries run under a nesting level, because a parent
 * may itself be a node that asks its own parent.
 */
#include "script/trigger_target.h"

#include <algorithm>

#include "engine/log/log_hub.h"
#include "engine/maths/matrix.h"
#include "framework/core/engine.h"
#include "render/video/video.h"
#include "script/script_nesting.h"
#include "script/serialize.h"

qzTriggerTarget::qzTriggerTarget() {
  QZ_REGISTER_HANDLER(s_messages, qzTriggerMessageMessage.id,
                      (qzForwardRecord<qzTriggerTarget, int32_t, &qzTriggerTarget::OnTriggerMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzGetTriggerTargetMessage.id,
                      (qzForwardRecord<qzTriggerTarget, std::vector<int32_t>, &qzTriggerTarget::OnGetTriggerTarget>));
  QZ_REGISTER_HANDLER(s_messages, qzTriggerOrientationMessage.id,
                      (qzForwardRecord<qzTriggerTarget, qzOrientation, &qzTriggerTarget::OnTriggerOrientation>));
  QZ_REGISTER_HANDLER(s_messages, qzTriggerRenderMessage.id,
                      (qzForwardRecord<qzTriggerTarget, qzTriggerRender, &qzTriggerTarget::OnTriggerRender>));
  QZ_REGISTER_HANDLER(s_messages, qzOrientationMessage.id,
                      (qzForwardRecord<qzTriggerTarget, qzOrientation, &qzTriggerTarget::OnOrientation>));
  QZ_REGISTER_HANDLER(s_messages, qzTargetMessageMessage.id,
                      (qzForwardRecord<qzTriggerTarget, qzTargetMessage, &qzTriggerTarget::OnTargetMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeLoadMessage.id,
                      (qzForwardRecord<qzTriggerTarget, qzSerializeLoad, &qzTriggerTarget::Load>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeSaveMessage.id,
                      (qzForwardRecord<qzTriggerTarget, qzSerializeSave, &qzTriggerTarget::Save>));
}

// Passes on the activator it received instead of its own ID: when entity 7 fires this node, the
// targets also see 7. Targets that ask the activator what it stands for therefore reach the
// original source.
void qzTriggerTarget::OnTriggerMessage(int32_t* activator) {
  if (enabled) FireTargetsAs(*activator, false);
}

void qzTriggerTarget::OnGetTriggerTarget(std::vector<int32_t>* out) { out->push_back(GetId()); }

// Answers with the stored place, in the parent's frame and without asking the parent.
// OnOrientation is the query that applies the parent.
void qzTriggerTarget::OnTriggerOrientation(qzOrientation* out) {
  out->position = position;
  out->rotation = rotation;
}

// The world place: its own, carried by the parent when the parent answers.
// The world rotation is its own rotation followed by the parent's.
void qzTriggerTarget::OnOrientation(qzOrientation* out) {
  // Written before the parent is asked, so the early return below still leaves a complete answer,
  // namely the node's own place.
  out->position = position;
  out->rotation = rotation;
  qzOrientation parentPlace;
  // Parents that link back to each other would recurse without end. When the level is not allowed,
  // the node answers as if it had no parent.
  qzScriptNesting level(this);
  if (!level.Allowed() || !SendOrientation(GetScene(), parent, &parentPlace, 0)) return;
  out->position = InFrame(position, parentPlace.position, parentPlace.rotation);
  rotation.Multiply(parentPlace.rotation, out->rotation);
}

void qzTriggerTarget::OnTargetMessage(qzTargetMessage* out) {
  qzTargetMessage parentTarget;
  qzScriptNesting level(this);
  if (level.Allowed() && SendTargetMessage(GetScene(), parent, &parentTarget, 0))
    out->position = InFrame(position, parentTarget.position, parentTarget.rotation);
  else out->position = position;
  // The node has no geometry to offer, so geom is null, and the health figures are constants
  // rather than state.
  out->geom = nullptr;
  out->health = 1.0f;
  out->maxHealth = 0.0f;
  out->targetWeight = 1.0f;
}

// Draws in every pass: a line straight up and one along its own z axis.
void qzTriggerTarget::OnTriggerRender(qzTriggerRender*) {
  qzVideo* video = g_engine ? g_engine->Video() : nullptr;
  if (!video) return;
  // The node's own position is the fallback when the parent is missing, does not answer or is
  // nested too deep.
  qzVector3 world = position;
  qzOrientation parentPlace;
  qzScene* scene = GetScene();
  qzEntity* parentNode = scene ? scene->FindEntity(parent) : nullptr;
  qzScriptNesting level(this);
  if (level.Allowed() && parentNode &&
      parentNode->HandleMessage(qzTriggerOrientationMessage.id, &parentPlace, sizeof(parentPlace), 0))
    world = InFrame(position, parentPlace.position, parentPlace.rotation);
  const qzColour white{1.0f, 1.0f, 1.0f, 1.0f};
  video->DrawDebugLine(world, world + qzVector3(0.0f, 10.0f, 0.0f), white);
  qzMatrix turn;
  turn.SetRotation(rotation);
  video->DrawDebugLine(world, world + qzVector3(0.0f, 0.0f, 10.0f).TransformNormal(turn), white);
}

void qzTriggerTarget::Save(qzSerializeSave* writer) {
  writer->WriteVector(position);
  writer->WriteQuaternion(rotation);
  writer->WriteObjectRef(parent);
  qzTrigger::Save(writer);
}

void qzTriggerTarget::Load(qzSerializeLoad* reader) {
  position = reader->ReadVector();
  // Content before version 15 holds no rotation. Reading one there would consume the bytes of the
  // parent link and shift all that follows, so at version 14 the parent comes straight after the
  // position and the rotation keeps its present value.
  if (reader->ContentVersion() >= 15) rotation = reader->ReadQuaternion();
  reader->ReadObjectRef(parent);
  qzTrigger::Load(reader);
}

qzEntityCache::qzEntityCache() {
  QZ_REGISTER_HANDLER(s_messages, qzGetTriggerTargetMessage.id,
                      (qzForwardRecord<qzEntityCache, std::vector<int32_t>, &qzEntityCache::OnGetTriggerTarget>));
  QZ_REGISTER_HANDLER(s_messages, qzTriggerResetMessage.id,
                      (qzForwardRecord<qzEntityCache, uint8_t, &qzEntityCache::OnTriggerReset>));
  QZ_REGISTER_HANDLER(s_messages, qzTriggerMessageMessage.id,
                      (qzForwardRecord<qzEntityCache, int32_t, &qzEntityCache::OnTriggerMessage>));
}

void qzEntityCache::OnGetTriggerTarget(std::vector<int32_t>* out) {
  out->insert(out->end(), cache.begin(), cache.end());
}

// Clearing full_ as well lets the warning appear again if the emptied cache fills up later.
void qzEntityCache::OnTriggerReset(uint8_t*) {
  cache.clear();
  full_ = false;
}

// A cache fired as itself collects its own list again; the bound keeps such
// a loop from doubling it until memory runs out.
void qzEntityCache::OnTriggerMessage(int32_t* activator) {
  if (!enabled) return;
  // Gathered in a separate list because the activator may be this cache: its own handler would
  // then insert the cache into itself, which a vector does not allow.
  std::vector<int32_t> collected;
  GetTriggerTargets(GetScene(), *activator, &collected, 0);
  // The minimum keeps the unsigned subtraction from wrapping. With 4090 IDs cached there is room
  // for 6, so of 10 collected the first 6 are kept and the rest dropped.
  const size_t room = kMaxCachedEntities - std::min(cache.size(), kMaxCachedEntities);
  if (collected.size() > room) {
    if (!full_) {
      LogWarning(g_logHub, "qzEntityCache %d: more than %d entities; the rest are not kept", GetId(),
                 static_cast<int32_t>(kMaxCachedEntities));
    }
    full_ = true;
    collected.resize(room);
  }
  cache.insert(cache.end(), collected.begin(), collected.end());
  // Fires even when nothing was collected, and after the insert, so targets that query this node
  // see the new IDs along with the earlier ones.
  FireTargets(false);
}
