/*
 * Watches entities entering and leaving spheres and turns each change into script firings.
 * Triggering a volume gathers the IDs to watch and adds detector entities to the scene, one at a
 * fixed place or one for each carrier found. On every update a detector follows its carrier, tests
 * its sphere against the watched geometry and reports changes to the volume that owns it. The
 * volume passes a report to its linked enter or leave events, which remember an ID from it and
 * fire their targets; those can then ask the event which entity it was.
 */
#include "script/volume_trigger.h"

#include <algorithm>
#include <cmath>

#include "engine/maths/matrix.h"
#include "engine/physics/physics_world.h"
#include "render/models/mesh.h"
#include "script/node_checks.h"
#include "script/script_nesting.h"
#include "script/serialize.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"
#include "world/session/session_shared.h"

namespace {

// Geoms of the sensor category meet every category; the detector tests its
// pairs itself, so the space never collides it (it stays disabled) and no
// contact pushes what it touches.
constexpr uint32_t kDetectorFlags = qzGeomPassive | qzGeomProbe;
constexpr uint32_t kDetectorCategory = 0x10;

}  // namespace

qzVolumeTrigger::qzVolumeTrigger() {
  QZ_REGISTER_HANDLER(s_messages, qzTriggerDestroyMessage.id,
                      (qzForwardRecord<qzVolumeTrigger, uint8_t, &qzVolumeTrigger::Release>));
  QZ_REGISTER_HANDLER(s_messages, qzTriggerMessageMessage.id,
                      (qzForwardRecord<qzVolumeTrigger, int32_t, &qzVolumeTrigger::OnTriggerMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzGetTriggerTargetMessage.id,
                      (qzForwardRecord<qzVolumeTrigger, std::vector<int32_t>, &qzVolumeTrigger::OnGetTriggerTarget>));
  QZ_REGISTER_HANDLER(s_messages, qzTriggerOrientationMessage.id,
                      (qzForwardRecord<qzVolumeTrigger, qzOrientation, &qzVolumeTrigger::OnTriggerOrientation>));
  QZ_REGISTER_HANDLER(s_messages, qzTriggerRenderMessage.id,
                      (qzForwardRecord<qzVolumeTrigger, qzTriggerRender, &qzVolumeTrigger::OnTriggerRender>));
  QZ_REGISTER_HANDLER(s_messages, qzVolumeEnterMessage.id,
                      (qzForwardRecord<qzVolumeTrigger, qzVolumeEnter, &qzVolumeTrigger::OnVolumeEnter>));
  QZ_REGISTER_HANDLER(s_messages, qzVolumeLeaveMessage.id,
                      (qzForwardRecord<qzVolumeTrigger, qzVolumeLeave, &qzVolumeTrigger::OnVolumeLeave>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeLoadMessage.id,
                      (qzForwardRecord<qzVolumeTrigger, qzSerializeLoad, &qzVolumeTrigger::Load>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeSaveMessage.id,
                      (qzForwardRecord<qzVolumeTrigger, qzSerializeSave, &qzVolumeTrigger::Save>));
}

void qzVolumeTrigger::Release(uint8_t*) { Destroy(); }

// Each firing adds detectors beside those of earlier firings; none are replaced. The watched list
// is fixed at this moment, so entities a source comes to stand for later are not picked up until
// the next firing.
void qzVolumeTrigger::OnTriggerMessage(int32_t* activator) {
  if (!enabled) return;
  qzScene* scene = GetScene();
  std::vector<int32_t> watched;
  // Without sources of its own the volume watches what fired it stands for
  // (the cars a create-car node made, say).
  if (watchedSources.empty()) {
    GetTriggerTargets(scene, *activator, &watched, 0);
  } else {
    // Iterates over a copy, since the sources run their own handlers while answering and the loop
    // must not depend on the member list staying unchanged.
    for (int32_t source : std::vector<int32_t>(watchedSources)) GetTriggerTargets(scene, source, &watched, 0);
  }
  if (carriers.empty()) {
    if (hold_.Fits(1, file_)) MakeDetector(0, watched);
    return;
  }
  std::vector<int32_t> carried;
  for (int32_t source : std::vector<int32_t>(carriers)) {
    const std::vector<int32_t> answer = AskEntities(scene, source);
    // A carrier source gives at most one sphere, on the last entity it names: an answer of 4, 9,
    // 12 puts it on 12. A source with no answer gives none.
    if (!answer.empty()) carried.push_back(answer.back());
  }
  // All of a firing's spheres or none.
  if (carried.empty() || !hold_.Fits(carried.size(), file_)) return;
  for (int32_t carrier : carried) MakeDetector(carrier, watched);
}

// Builds one sphere and adds it to the scene. A carrier of 0 means that the sphere stays at the
// volume's position; otherwise that position is an offset in the carrier's frame.
void qzVolumeTrigger::MakeDetector(int32_t carrier, const std::vector<int32_t>& watched) {
  qzScene* scene = GetScene();
  if (!scene) return;
  auto* detector = new qzEntityDetector(position, radius);
  detector->carrier = carrier;
  detector->autoDestroy = autoDestroy;
  detector->watched.reserve(watched.size());
  // The unknown state equals neither inside nor outside, so the first update reports every watched
  // entity that still answers. One that starts outside thus causes a leave report without having
  // entered.
  for (int32_t id : watched) detector->watched.push_back({id, qzEntityDetector::kUnknown});
  detector->owner = GetId();
  scene->AddEntity(detector);
  // IDs are kept instead of pointers because a detector can destroy itself; OnGetTriggerTarget
  // later weeds out those that no longer exist.
  detectors.push_back(detector->GetId());
}

void qzVolumeTrigger::OnGetTriggerTarget(std::vector<int32_t>* out) {
  qzScene* scene = GetScene();
  // Removal keeps the order of creation, so the newest living detector stays last, which is the
  // one another volume picks when it uses this node as a carrier source.
  detectors.erase(std::remove_if(detectors.begin(), detectors.end(),
                                 [scene](int32_t id) { return !scene || !scene->FindEntity(id); }),
                  detectors.end());
  out->insert(out->end(), detectors.begin(), detectors.end());
}

// Sets just the position; a sphere has no turn to give, and the rotation stays as the asker
// initialised it.
void qzVolumeTrigger::OnTriggerOrientation(qzOrientation* out) { out->position = position; }

void qzVolumeTrigger::OnTriggerRender(qzTriggerRender* render) {
  qzMesh* sphere = qzShared.unitSphere;
  if (!sphere) return;
  auto draw = [&](const qzVector3& at) {
    qzMatrix world;
    world.Scale(qzVector3(radius, radius, radius));
    world.Translate(at);
    sphere->DrawWithMatrices(&world, render->pass, 0);
  };
  if (carriers.empty()) {
    draw(position);
    return;
  }
  qzScene* scene = GetScene();
  // The preview asks the linked nodes for their script place. It does not read the detectors, so
  // it shows where the links put the spheres, even before the volume has fired.
  for (int32_t carrier : std::vector<int32_t>(carriers)) {
    qzOrientation place;
    if (qzScriptSend(scene, carrier, qzTriggerOrientationMessage.id, &place, static_cast<int32_t>(sizeof place)))
      draw(InFrame(position, place.position, place.rotation));
  }
}

// Reports arrive here because MakeDetector names this volume as owner. The enabled flag is not
// tested, so disabling the volume stops new detectors but not the reports of existing ones.
void qzVolumeTrigger::OnVolumeEnter(qzVolumeEnter* report) {
  PassVolumeReport(GetScene(), enterEvents, qzVolumeEnterMessage.id, *report);
}

void qzVolumeTrigger::OnVolumeLeave(qzVolumeLeave* report) {
  PassVolumeReport(GetScene(), leaveEvents, qzVolumeLeaveMessage.id, *report);
}

// Does not call qzTrigger::Save: the rectangle is written in the middle of this record and the
// general target list is not written at all. Load must follow the same order.
void qzVolumeTrigger::Save(qzSerializeSave* writer) {
  writer->WriteInt(volumeType);
  writer->WriteVector(position);
  writer->WriteFloat(radius);
  writer->WriteByte(autoDestroy);
  for (int32_t value : rect) writer->WriteInt(value);
  writer->WriteObjectRefList(enterEvents);
  writer->WriteObjectRefList(leaveEvents);
  writer->WriteObjectRefList(watchedSources);
  writer->WriteObjectRefList(carriers);
}

void qzVolumeTrigger::Load(qzSerializeLoad* reader) {
  volumeType = reader->ReadInt();
  position = reader->ReadVector();
  radius = reader->ReadFloat();
  // The check is given the addresses of the position and radius, so both must have been read by
  // now; 10 is the radius default handed to it.
  qzRecordPlacement placement;
  placement.position = &position;
  placement.radius = &radius;
  placement.radiusDefault = 10.0f;
  CheckRecordPlacement(*reader, kType, placement);
  autoDestroy = reader->ReadByte();
  for (int32_t& value : rect) value = reader->ReadInt();
  reader->ReadObjectRefList(enterEvents);
  reader->ReadObjectRefList(leaveEvents);
  reader->ReadObjectRefList(watchedSources);
  reader->ReadObjectRefList(carriers);
  // Remembered for later, when OnTriggerMessage asks hold_ whether the new spheres fit.
  file_ = LoadedFile(*reader);
}

qzEntityDetector::qzEntityDetector(const qzVector3& local, float radius) : geom(1.0f), localPosition(local) {
  QZ_REGISTER_HANDLER(s_messages, qzGameResetMessage.id,
                      (qzForwardRecord<qzEntityDetector, uint8_t, &qzEntityDetector::Release>));
  QZ_REGISTER_HANDLER(s_messages, qzOrientationMessage.id,
                      (qzForwardRecord<qzEntityDetector, qzOrientation, &qzEntityDetector::OnOrientation>));
  QZ_REGISTER_HANDLER(s_messages, qzTargetMessageMessage.id,
                      (qzForwardRecord<qzEntityDetector, qzTargetMessage, &qzEntityDetector::OnTargetMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzGetGeometryMessage.id,
                      (qzForwardRecord<qzEntityDetector, qzGetGeometry, &qzEntityDetector::OnGetGeometry>));
  QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id,
                      (qzForwardRecord<qzEntityDetector, qzUpdate, &qzEntityDetector::OnUpdate>));
  geom.owner = this;
  geom.SetRadius(radius);
  geom.SetPosition(local);
  geom.flags |= kDetectorFlags;
  geom.SetCategoryBits(kDetectorCategory);
  geom.SetCollideBits(0xFFFFFFFFu);
  geom.Disable();
  // Without a session there is no physics world to join, and the geom stays outside one; the
  // destructor allows for that.
  if (g_gameSession) geom.AddToWorld(&g_gameSession->World().Physics());
}

// The geom is a member and dies with the detector, so it has to leave the world first, or the
// world would be left with a pointer to freed memory.
qzEntityDetector::~qzEntityDetector() {
  if (qzPhysicsWorld* world = geom.GetWorld()) geom.RemoveFromWorld(world);
}

void qzEntityDetector::Release(uint8_t*) { Destroy(); }

// Gives the sphere's present place, after any carrier movement, so a detector can itself serve as
// the carrier of another sphere.
void qzEntityDetector::OnOrientation(qzOrientation* out) { out->position = geom.GetPosition(); }

void qzEntityDetector::OnTargetMessage(qzTargetMessage* out) {
  out->geom = &geom;
  out->position = geom.GetPosition();
  out->health = 1.0f;
  out->maxHealth = 0.0f;
}

void qzEntityDetector::OnGetGeometry(qzGetGeometry* out) { out->geom = &geom; }

// Moves the sphere first and tests afterwards, so the reports match the carrier's present place.
// If the carrier no longer answers, the detector either goes or becomes a fixed sphere, and
// testing resumes with the next update.
void qzEntityDetector::OnUpdate(qzUpdate*) {
  qzScene* scene = GetScene();
  if (!scene) return;
  if (carrier) {
    qzOrientation place;
    if (!SendOrientation(scene, carrier, &place, 0)) {
      if (autoDestroy) {
        Destroy();
        return;
      }
      carrier = 0;  // the sphere stays where the carrier last had it
      return;
    }
    // A carrier answering a turn or place that is not a number leaves the
    // sphere where it was: the physics library stops on such a position.
    const qzVector3 at = InFrame(localPosition, place.position, place.rotation);
    if (Finite(at)) geom.SetPosition(at);
  }
  // The reports below may destroy this detector through its volume's events:
  // it goes only once this update is over.
  scene->RaiseBroadcastDepth();
  // The index advances inside the body because an erase moves the next entry into the current
  // slot; advancing then would skip it.
  for (size_t i = 0; i < watched.size();) {
    const int32_t id = watched[i].id;
    qzGetGeometry answer;
    // An entity that no longer answers is dropped without a leave report, even if it was last seen
    // inside.
    if (!SendGetGeometry(scene, id, &answer, 0)) {
      watched.erase(watched.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    // An entity without geometry (a player between bodies) is nowhere.
    const int32_t inside =
        answer.geom && answer.geom->GetOdeGeom() && geom.CollideWith(answer.geom) ? kInside : kOutside;
    // Only changes are reported: outside, inside, inside, outside gives one enter and one leave
    // after the first outside has been reported.
    if (inside == watched[i].state) {
      ++i;
      continue;
    }
    // Stored before the report is sent, so the entry is already up to date while the events run
    // their targets.
    watched[i].state = inside;
    qzVolumeEnter report(carrier, id);
    if (inside == kInside) SendVolumeEnter(scene, owner, &report, 0);
    else SendVolumeLeave(scene, owner, &report, 0);
    ++i;
  }
  // Must pair with the raise above. The early returns all come before the raise; one added inside
  // the loop would leave the depth raised.
  scene->LowerBroadcastDepth();
}

qzVolumeEvent::qzVolumeEvent() {
  QZ_REGISTER_HANDLER(s_messages, qzGetTriggerTargetMessage.id,
                      (qzForwardRecord<qzVolumeEvent, std::vector<int32_t>, &qzVolumeEvent::OnGetTriggerTarget>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeLoadMessage.id,
                      (qzForwardRecord<qzVolumeEvent, qzSerializeLoad, &qzVolumeEvent::Load>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeSaveMessage.id,
                      (qzForwardRecord<qzVolumeEvent, qzSerializeSave, &qzVolumeEvent::Save>));
}

// An ID of 0 means nothing has been recorded, so the query then adds nothing to the list.
void qzVolumeEvent::OnGetTriggerTarget(std::vector<int32_t>* out) {
  if (lastEntity) out->push_back(lastEntity);
}

// Shared by enter and leave events. For a player 30 meeting a sphere on car 12, mode 0 records 30
// and mode 1 records 12; any other mode keeps the previous ID but still fires. With a fixed sphere
// the carrier is 0, so mode 1 leaves nothing to answer with. A disabled event ignores the report
// and keeps its old ID.
void qzVolumeEvent::Report(const qzVolumeEnter& report) {
  if (!enabled) return;
  if (mode == 0) lastEntity = report.entity;
  else if (mode == 1) lastEntity = report.carrier;
  // Comes after the ID is stored, because the targets may ask this node for it while they are
  // being fired.
  FireTargets(false);
}

// The mode precedes the base fields, as Load expects. The recorded entity is not saved, being
// known only from a report.
void qzVolumeEvent::Save(qzSerializeSave* writer) {
  writer->WriteInt(mode);
  qzTrigger::Save(writer);
}

void qzVolumeEvent::Load(qzSerializeLoad* reader) {
  mode = reader->ReadInt();
  qzTrigger::Load(reader);
}

qzEnterEvent::qzEnterEvent() {
  QZ_REGISTER_HANDLER(s_messages, qzVolumeEnterMessage.id,
                      (qzForwardRecord<qzEnterEvent, qzVolumeEnter, &qzEnterEvent::OnVolumeEnter>));
}

void qzEnterEvent::OnVolumeEnter(qzVolumeEnter* report) { Report(*report); }

// Differs from the enter event just in the message it registers for; recording and firing are the
// same Report.
qzLeaveEvent::qzLeaveEvent() {
  QZ_REGISTER_HANDLER(s_messages, qzVolumeLeaveMessage.id,
                      (qzForwardRecord<qzLeaveEvent, qzVolumeLeave, &qzLeaveEvent::OnVolumeLeave>));
}

void qzLeaveEvent::OnVolumeLeave(qzVolumeLeave* report) { Report(*report); }
