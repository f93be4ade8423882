/*
 * Picks a random handful of its targets, either to fire them or to answer for them. Both methods
 * draw from a temporary list and erase each pick, so no list entry is used twice in one call and
 * the loop ends early when the list runs out. The draws are independent: the entities answered
 * need not belong to the targets last fired, and two queries may differ.
 */
#include "engine/maths/random.h"
#include "script/logic_triggers.h"
#include "script/script_nesting.h"
#include "script/serialize.h"

qzRandomTrigger::qzRandomTrigger() {
  QZ_REGISTER_HANDLER(s_messages, qzTriggerMessageMessage.id,
                      (qzForwardRecord<qzRandomTrigger, int32_t, &qzRandomTrigger::OnTriggerMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzGetTriggerTargetMessage.id,
                      (qzForwardRecord<qzRandomTrigger, std::vector<int32_t>, &qzRandomTrigger::OnGetTriggerTarget>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeLoadMessage.id,
                      (qzForwardRecord<qzRandomTrigger, qzSerializeLoad, &qzRandomTrigger::Load>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeSaveMessage.id,
                      (qzForwardRecord<qzRandomTrigger, qzSerializeSave, &qzRandomTrigger::Save>));
}

// Fires up to N distinct enabled targets, picked at random, directly: no
// network rule and no delay order.
void qzRandomTrigger::OnTriggerMessage(int32_t* activator) {
  if (!enabled) return;
  qzScene* scene = GetScene();
  if (!scene) return;
  std::vector<int32_t> candidates;
  for (int32_t id : targets) {
    qzEntity* target = scene->FindEntity(id);
    uint8_t answer = 0;
    // Targets that do not answer the query are never candidates.
    if (target && target->HandleMessage(qzTriggerEnabledMessage.id, &answer, 1, 0) && answer) candidates.push_back(id);
  }
  // With targets 5, 8 and 9, of which 8 is disabled, and a pickCount of 3, the candidates are 5
  // and 9 and the loop stops after two sends. A pickCount of 0 or less fires none.
  for (int32_t n = 0; n < pickCount && !candidates.empty(); ++n) {
    // The cast comes before the remainder, so even a negative number would give an index inside
    // the list.
    const size_t index = static_cast<size_t>(RandomInt()) % candidates.size();
    // A fresh copy for each send, so a handler that writes to its payload cannot change the
    // activator the next target gets.
    int32_t payload = *activator;
    qzScriptSend(scene, candidates[index], qzTriggerMessageMessage.id, &payload, 4);
    candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(index));
  }
}

// Stands for the entities of up to N of its targets, picked at random.
void qzRandomTrigger::OnGetTriggerTarget(std::vector<int32_t>* out) {
  // A copy, since picks are erased from it; disabled targets stay in, unlike when firing.
  std::vector<int32_t> pool = targets;
  for (int32_t n = 0; n < pickCount && !pool.empty(); ++n) {
    const size_t index = static_cast<size_t>(RandomInt()) % pool.size();
    GetTriggerTargets(GetScene(), pool[index], out, 0);
    pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(index));
  }
}

void qzRandomTrigger::Save(qzSerializeSave* writer) {
  // The count goes ahead of the base class's fields, and Load must read in the same order.
  writer->WriteInt(pickCount);
  qzTrigger::Save(writer);
}

void qzRandomTrigger::Load(qzSerializeLoad* reader) {
  pickCount = reader->ReadInt();
  qzTrigger::Load(reader);
}
