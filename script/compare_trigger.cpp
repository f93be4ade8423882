/*
 * Compares two sets of entity IDs when triggered and fires one of two target lists on the outcome.
 * The first set comes from firstSources, or from the activator when those give nothing, and the
 * second from secondSources. The mode then decides whether a shared ID or the lack of one counts
 * as holding: a test that holds fires the node's targets, any other outcome fires
 * alternateTargets. The node keeps no result between triggers, and Load must read the fields in
 * the order Save writes them.
 */
#include <algorithm>

#include "script/logic_triggers.h"
#include "script/serialize.h"

namespace {

void AppendEntities(qzScene* scene, const std::vector<int32_t>& sources, std::vector<int32_t>& out) {
  // The loop walks a copy, so it stays valid even if answering a source changes the node's own
  // list.
  for (int32_t source : std::vector<int32_t>(sources)) GetTriggerTargets(scene, source, &out, 0);
}

}  // namespace

qzCompareTrigger::qzCompareTrigger() {
  QZ_REGISTER_HANDLER(s_messages, qzTriggerResetMessage.id,
                      (qzForwardRecord<qzCompareTrigger, uint8_t, &qzCompareTrigger::OnTriggerReset>));
  QZ_REGISTER_HANDLER(s_messages, qzTriggerMessageMessage.id,
                      (qzForwardRecord<qzCompareTrigger, int32_t, &qzCompareTrigger::OnTriggerMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeLoadMessage.id,
                      (qzForwardRecord<qzCompareTrigger, qzSerializeLoad, &qzCompareTrigger::Load>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeSaveMessage.id,
                      (qzForwardRecord<qzCompareTrigger, qzSerializeSave, &qzCompareTrigger::Save>));
}

const char16_t* qzCompareTrigger::OperatorName(int32_t mode) { return mode == 1 ? u"!=" : u"=="; }

// Reverse of OperatorName; any text other than "!=" becomes mode 0.
int32_t qzCompareTrigger::ParseOperator(const qzWideString& text) { return text == u"!=" ? 1 : 0; }

void qzCompareTrigger::OnTriggerReset(uint8_t*) {}

// Tests the first set (the first sources' entities, or the activator's when
// they name none) against the second sources' entities.
void qzCompareTrigger::OnTriggerMessage(int32_t* activator) {
  if (!enabled) return;
  qzScene* scene = GetScene();
  std::vector<int32_t> first;
  AppendEntities(scene, firstSources, first);
  if (first.empty()) GetTriggerTargets(scene, *activator, &first, 0);
  std::vector<int32_t> second;
  // There is no fallback here: an empty second set shares nothing, so mode 0 fires the alternates
  // and mode 1 the targets.
  AppendEntities(scene, secondSources, second);
  // With first {4, 7} and second {7, 9} the shared 7 makes mode 0 hold and mode 1 fail.
  const bool anyShared = std::any_of(first.begin(), first.end(), [&second](int32_t id) {
    return std::find(second.begin(), second.end(), id) != second.end();
  });
  // A mode the editor never writes holds for nothing.
  const bool holds = mode == 0 ? anyShared : mode == 1 ? !anyShared : false;
  if (holds) FireTargets(false);
  else FireList(alternateTargets, false);
}

void qzCompareTrigger::Save(qzSerializeSave* writer) {
  writer->WriteInt(mode);
  // The second sources go before the first ones, and Load reads them back in that order.
  for (const std::vector<int32_t>* list : {&secondSources, &firstSources, &alternateTargets}) {
    writer->WriteInt(static_cast<int32_t>(list->size()));
    for (int32_t id : *list) writer->WriteObjectRef(id);
  }
  qzTrigger::Save(writer);
}

void qzCompareTrigger::Load(qzSerializeLoad* reader) {
  mode = reader->ReadInt();
  reader->ReadObjectRefList(secondSources);
  reader->ReadObjectRefList(firstSources);
  // Older content holds no alternate list; reading one there would shift everything the base class
  // reads next.
  if (reader->ContentVersion() >= 6) reader->ReadObjectRefList(alternateTargets);
  qzTrigger::Load(reader);
}
