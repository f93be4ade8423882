/*
 * Counts its trigger messages and fires its targets when the count passes a comparison with a
 * limit. Each message is relayed to clients, tested against the count as it stood before the
 * message, and then counted. A reset or a load puts the count back to initialCount, and a text
 * message lets other code show the count or what remains.
 */
#include "engine/core/format.h"
#include "script/logic_triggers.h"
#include "script/serialize.h"

namespace {

// The index is the operator number that Save writes, so the order must match the cases in Compare.
const char16_t* const kOperatorNames[] = {u"==", u"!=", u"<", u">", u"<=", u">=", u"%"};

}  // namespace

qzCountTrigger::qzCountTrigger() {
  QZ_REGISTER_HANDLER(s_messages, qzTriggerResetMessage.id,
                      (qzForwardRecord<qzCountTrigger, uint8_t, &qzCountTrigger::OnTriggerReset>));
  QZ_REGISTER_HANDLER(s_messages, qzTriggerMessageMessage.id,
                      (qzForwardRecord<qzCountTrigger, int32_t, &qzCountTrigger::OnTriggerMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzTriggerTextMessage.id,
                      (qzForwardRecord<qzCountTrigger, qzTriggerText, &qzCountTrigger::OnTriggerText>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeLoadMessage.id,
                      (qzForwardRecord<qzCountTrigger, qzSerializeLoad, &qzCountTrigger::Load>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeSaveMessage.id,
                      (qzForwardRecord<qzCountTrigger, qzSerializeSave, &qzCountTrigger::Save>));
}

const char16_t* qzCountTrigger::OperatorName(int32_t op) { return op >= 0 && op <= 6 ? kOperatorNames[op] : u"=="; }

// Returns the table index of the text; unknown text becomes 0, which is "==".
int32_t qzCountTrigger::ParseOperator(const qzWideString& text) {
  for (int32_t op = 0; op <= 6; ++op)
    if (text == kOperatorNames[op]) return op;
  return 0;
}

// For operator 6 and limit 3 the counts 0, 3 and 6 hold, since a count of 0 leaves no remainder
// either.
bool qzCountTrigger::Compare(int32_t count, int32_t op, int32_t limit) {
  switch (op) {
    case 0: return count == limit;
    case 1: return count != limit;
    case 2: return count < limit;
    case 3: return count > limit;
    case 4: return count <= limit;
    case 5: return count >= limit;
    // A limit of 0 has no remainder and never fires; -1 divides every count
    // (INT_MIN / -1 itself would overflow).
    case 6: return limit != 0 && (limit == -1 || count % limit == 0);
    default: return false;
  }
}

void qzCountTrigger::OnTriggerReset(uint8_t*) { count = initialCount; }

void qzCountTrigger::OnTriggerMessage(int32_t* activator) {
  if (!enabled) return;
  RelayTriggerToClients(GetId(), *activator);
  // The test uses the count before this message: starting at 0 with "==" and limit 2, the third
  // message fires. The count is raised before the targets fire, so a target that resets this node
  // or triggers it again works on the new value.
  const bool holds = Compare(count, op, limit);
  // The count wraps around at 32 bits.
  count = static_cast<int32_t>(static_cast<uint32_t>(count) + 1u);
  if (holds) FireTargetsAs(*activator, false);
}

void qzCountTrigger::OnTriggerText(qzTriggerText* text) {
  // With count 2 and limit 5 the modes give "2", "3" and "2/5"; another mode leaves the text as it
  // was. The unsigned subtraction wraps where a signed one could overflow.
  switch (text->mode) {
    case 0: qzFormat(text->text, "%d", count); break;
    case 1:
      qzFormat(text->text, "%d", static_cast<int32_t>(static_cast<uint32_t>(limit) - static_cast<uint32_t>(count)));
      break;
    case 2: qzFormat(text->text, "%d/%d", count, limit); break;
    default: break;
  }
}

// The running count is not written, which is why Load starts it from initialCount.
void qzCountTrigger::Save(qzSerializeSave* writer) {
  writer->WriteInt(initialCount);
  writer->WriteInt(limit);
  writer->WriteInt(op);
  qzTrigger::Save(writer);
}

void qzCountTrigger::Load(qzSerializeLoad* reader) {
  initialCount = reader->ReadInt();
  limit = reader->ReadInt();
  op = reader->ReadInt();
  count = initialCount;
  qzTrigger::Load(reader);
}
