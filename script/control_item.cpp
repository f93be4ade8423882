/*
 * Switches a car's boost, weapon or special when triggered. OnTriggerMessage turns the subjects,
 * or the activator if there are none, into entity IDs and hands them to ApplyTo, which aims the
 * car's driver and then carries out the item's command. Afterwards the node's targets fire with
 * the same activator, whether or not a car was found.
 */
#include "script/logic_triggers.h"
#include "script/serialize.h"
#include "vehicles/car/car.h"
#include "vehicles/drivers/driver.h"
#include "vehicles/weapons/car_weapon.h"

qzControlItem::qzControlItem() {
  QZ_REGISTER_HANDLER(s_messages, qzTriggerMessageMessage.id,
                      (qzForwardRecord<qzControlItem, int32_t, &qzControlItem::OnTriggerMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeLoadMessage.id,
                      (qzForwardRecord<qzControlItem, qzSerializeLoad, &qzControlItem::Load>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeSaveMessage.id,
                      (qzForwardRecord<qzControlItem, qzSerializeSave, &qzControlItem::Save>));
}

void qzControlItem::OnTriggerMessage(int32_t* activator) {
  if (!enabled) return;
  qzScene* scene = GetScene();
  const std::vector<int32_t> sources = subjects.empty() ? std::vector<int32_t>{*activator} : subjects;
  for (int32_t source : sources) {
    const std::vector<int32_t> entities = AskEntities(scene, source);
    if (entities.empty()) continue;
    // The last entity is taken per source: answers {3, 5} and {8, 9} control 5 and 9, not just 9.
    if (lastEntityOnly) {
      ApplyTo(entities.back());
      continue;
    }
    for (int32_t id : entities) ApplyTo(id);
  }
  FireTargetsAs(*activator, false);
}

// Only cars are controlled; anything else is passed over.
void qzControlItem::ApplyTo(int32_t id) {
  qzScene* scene = GetScene();
  auto* car = dynamic_cast<qzCar*>(scene ? scene->FindEntity(id) : nullptr);
  if (!car) return;
  // Aiming comes before the switch below, so a fire command already finds the new target. An empty
  // answer leaves the driver's earlier target in place.
  if (auto* driver = dynamic_cast<qzDriver*>(car->GetDriver())) {
    const std::vector<int32_t> aim = AskEntities(scene, driverTargetSource);
    if (!aim.empty()) {
      driver->aim.target = aim.back();
      driver->aimTargetCopy = aim.back();
    }
  }
  switch (item) {
    case 0: car->GetBoost()->SetActive(action != 0); break;
    case 2:
      if (qzEntity* weapon = car->GetWeapon()) {
        // The message gets the address of a local copy, so a handler that writes to it cannot
        // change the node's action.
        int32_t command = action;
        weapon->HandleMessage(qzCarWeaponFireMessage.id, &command, 4, 0);
      }
      break;
    case 3: car->GetSpecial()->Trigger(action != 0, action != 0); break;
    default: break;  // the special item has no effect in the game
  }
}

// Load must mirror this order; the subjects are written as a count followed by the references.
void qzControlItem::Save(qzSerializeSave* writer) {
  writer->WriteInt(static_cast<int32_t>(subjects.size()));
  for (int32_t id : subjects) writer->WriteObjectRef(id);
  writer->WriteInt(item);
  writer->WriteInt(action);
  writer->WriteObjectRef(driverTargetSource);
  writer->WriteByte(lastEntityOnly);
  qzTrigger::Save(writer);
}

void qzControlItem::Load(qzSerializeLoad* reader) {
  reader->ReadObjectRefList(subjects);
  item = reader->ReadInt();
  action = reader->ReadInt();
  reader->ReadObjectRef(driverTargetSource);
  // Content before version 17 has no such byte, so the field keeps its value and the base class's
  // data stays aligned.
  if (reader->ContentVersion() >= 17) lastEntityOnly = reader->ReadByte();
  qzTrigger::Load(reader);
}
