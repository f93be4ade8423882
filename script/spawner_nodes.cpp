/*
 * Keeps a bounded crowd of walkers and traffic cars around the viewers by moving members between a
 * pool and the scene. Load builds the pool, a trigger starts the node, and each update works out
 * the zones, returns members that fall outside them and spawns at most one new member. Parked cars
 * keep fixed places and are put in or taken out by distance. In a network game the host decides
 * and sends records that name cars by pool or parked index, so both sides must change those lists
 * in the same order. Members are remembered with their scene IDs, because the scene may delete
 * them on its own.
 */
#include "script/spawner_nodes.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "characters/ambient_ped.h"
#include "characters/pedestrian_type.h"
#include "effects/messages/entity_messages.h"
#include "engine/log/log_hub.h"
#include "engine/maths/matrix.h"
#include "engine/maths/random.h"
#include "engine/physics/physics_messages.h"
#include "engine/physics/physics_world.h"
#include "multiplayer/net/net_host_node.h"
#include "script/messages/orientation_message.h"
#include "script/node_checks.h"
#include "script/serialize.h"
#include "vehicles/car/car.h"
#include "vehicles/car/car_catalogue.h"
#include "vehicles/car/car_type.h"
#include "vehicles/drivers/player.h"
#include "vehicles/drivers/traffic_driver.h"
#include "world/session/frame_messages.h"
#include "world/session/game.h"
#include "world/session/game_session.h"

namespace {

// Sensor spheres: no category of their own, questions about what they touch.
constexpr uint32_t kSensorFlags = qzGeomPassive | qzGeomProbe;
constexpr uint32_t kPedestrianSensorCollide = 0x1000;
constexpr uint32_t kTrafficSensorCollide = 0x200;
// Both scales multiply the length of a member's size vector to give the sensor's radius: a walker
// whose size has length 2 is tested with radius 6.
constexpr float kPedestrianSensorScale = 3.0f;
constexpr float kTrafficSensorScale = 1.5f;
// A traffic car a client spawns starts rolling forwards.
const qzVector3 kClientStartVelocity(0.0f, 0.0f, -50.0f);
// The widest lens a widened camera may take: past pi its frustum turns inside out.
constexpr float kWidestFov = 3.0f;
// Starting value of the nearest-zone search in UpdateParked, the square of 100000. With no zones
// it stands, so a placed car counts as far away.
constexpr float kNoZoneDistanceSq = 1e10f;

qzWideString FileOf(const qzSerializeLoad& reader) {
  return reader.Stream() ? reader.Stream()->Name() : qzWideString();
}

// The order of the fields is the record's format: LoadSettings reads them in the same order, so a
// change here needs one there.
void SaveSettings(qzSerializeSave* writer, const qzSpawnerSettings& s) {
  writer->WriteObjectRefList(s.viewers);
  writer->WriteFloat(s.spawnIn);
  writer->WriteFloat(s.spawnOut);
  writer->WriteFloat(s.remove);
  writer->WriteInt(s.count);
  writer->WriteInt(s.type);
  writer->WriteByte(s.fullStart);
  writer->WriteByte(s.instantEmpty);
}

// The traffic reads its distances and keeps its own.
void LoadSettings(qzSerializeLoad* reader, qzSpawnerSettings& s, bool keepDistances, const qzTypeRecord& type) {
  reader->ReadObjectRefList(s.viewers);
  // The distances are read even when they are not kept, since the reader has to move past them to
  // reach the count.
  const float spawnIn = reader->ReadFloat();
  const float spawnOut = reader->ReadFloat();
  const float remove = reader->ReadFloat();
  if (keepDistances) {
    s.spawnIn = spawnIn;
    s.spawnOut = spawnOut;
    s.remove = remove;
  }
  // The count stays in a local until it is clamped, so that the warning can name the number the
  // record held. A count of -5 becomes 0 without a warning; only one above the limit is logged.
  const int32_t count = reader->ReadInt();
  s.type = reader->ReadInt();
  s.fullStart = reader->ReadByte();
  s.instantEmpty = reader->ReadByte();
  s.count = std::clamp(count, 0, kMostSpawnerMembers);
  if (count > kMostSpawnerMembers)
    LogWarning(g_logHub, "%s: a %s node asks for %d members; %d are built", FileOf(*reader), qzWideString(type.name),
               count, kMostSpawnerMembers);
}

// The camera's frustum with its lens widened by the scale. At a mission's
// start the game camera has drawn no frame: its view is worked out here
// from where it stands and looks.
qzFrustum ViewOf(const qzCamera& camera, float fovScale) {
  // All changes go to a copy, so the game's camera keeps its own lens and viewport.
  qzCamera view(camera);
  if (!(view.Aspect() > 0.0f)) view.SetViewport(0, 0, 800, 600);
  // A lens of 1.0 scaled by 1.5 becomes 1.5, while 2.4 would become 3.6 and is held at 3.0.
  if (fovScale != 1.0f) view.SetFov(std::min(view.Fov() * fovScale, kWidestFov));
  // The update has to follow the viewport and lens changes, as the frustum is read right after it.
  view.qzCamera::Update();
  return view.Frustum();
}

// Callers compare the result with squared limits, which spares the square root.
float DistanceSq(const qzVector3& a, const qzVector3& b) {
  const qzVector3 d = a - b;
  return d.x * d.x + d.y * d.y + d.z * d.z;
}

// Whether the member's ID still finds it in the scene.
template <class T>
bool Present(const qzScene* scene, const qzSpawnedMember<T>& entry) {
  // The pointer is only compared and not followed, because the member may be deleted already.
  // Comparing it also catches an ID that now belongs to another entity.
  return scene && scene->FindEntity(entry.id) == entry.member;
}

// Collides the sensor against the session's world at once; the owner counts
// what it touches in its qzCollisionCull.
void CollideSensor(qzPhysicsSphere& sensor, const qzVector3& at, float radius) {
  // The negated comparison refuses NaN along with zero and negative radii. In each refused case no
  // test runs, so the owner's count stays as it was.
  if (!g_gameSession || !(radius > 0.0f) || !std::isfinite(radius)) return;
  sensor.SetRadius(radius);
  sensor.SetPosition(at);
  g_gameSession->World().Physics().CollideGeom(&sensor);
}

// The owner is the node whose qzCollisionCull handler does the counting; without it
// CollideSensor's result would reach nobody.
void SetUpSensor(qzPhysicsSphere& sensor, qzEntity* owner, uint32_t collide) {
  sensor.flags |= kSensorFlags;
  sensor.SetCategoryBits(0);
  sensor.SetCollideBits(collide);
  sensor.owner = owner;
}

// A catalogue's weights as running totals, so a draw below the total names
// the type a list repeating each type its weight times holds at that place.
struct WeightedTypes {
  std::vector<int32_t> types;
  std::vector<int64_t> ends;
  int64_t Total() const { return ends.empty() ? 0 : ends.back(); }
  int32_t At(int64_t place) const {
    const auto found = std::upper_bound(ends.begin(), ends.end(), place);
    return types[static_cast<size_t>(found - ends.begin())];
  }
};

// Types the car refuses are left out: every car of them would be null.
WeightedTypes Weights(bool parked) {
  WeightedTypes weights;
  int64_t total = 0;
  for (int32_t i = 0; i < CarTypeCount(); ++i) {
    const qzCarType* type = GetCarType(i);
    const int32_t weight = parked ? type->parkedMultiplier : type->trafficMultiplier;
    // Skipping weights of zero or less keeps the ends strictly rising, which the search in At
    // relies on.
    if (weight <= 0 || !qzCar::CanDrive(*type)) continue;
    total += weight;
    weights.types.push_back(i);
    weights.ends.push_back(total);
  }
  return weights;
}

// Gives 0 both for a type without skins and when GetCarType returns null, so callers must test for
// 0 before they divide by it.
int32_t SkinCount(int32_t typeIndex) {
  const qzCarType* type = GetCarType(typeIndex);
  return type ? static_cast<int32_t>(type->skins.size()) : 0;
}

// The parked cars' generator: the same on every machine.
uint32_t Advance(uint32_t& state) {
  // The unsigned arithmetic wraps at 32 bits, which gives the same sequence everywhere. The result
  // is the state's size when read as a signed number: 0xFFFFFFFE is returned as 2, while the
  // stored state stays as it is.
  state = state * 1664525u + 1013904223u;
  return (state & 0x80000000u) ? 0u - state : state;
}

// The car's driver goes, with its player, and leaves the car standing.
void DropTrafficDriver(qzCar& car) {
  qzDriver* driver = car.GetDriver();
  if (!driver) return;
  // The player is read before the driver is released, since the driver may be gone afterwards. The
  // car is detached from both before the player is released.
  qzPlayer* player = driver->player;
  driver->SetCar(nullptr);
  driver->Release();
  car.SetPlayer(nullptr);
  if (player) player->Release();
}

bool UsableRotation(const qzQuaternion& q) {
  // An overflowing or NaN component makes the sum non-finite, and a sum near zero has no direction
  // to normalize. A quaternion of (0, 0, 0, 2) gives 4 and passes, as the caller normalizes it.
  const float length = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  return std::isfinite(length) && length > 1e-6f;
}

}  // namespace

// One zone is enough to keep a member, either by its widened view at any distance or by being
// nearer than the remove distance. Without zones nothing is kept. The two lists are read with one
// index, so whoever adds a region must add a widened frustum with it.
bool qzSpawnZones::Keep(const qzBox& bounds, float remove) const {
  const float removeSq = remove * remove;
  for (size_t i = 0; i < regions.size(); ++i) {
    if (regions[i].useFrustum && widened[i].IsBoxVisible(bounds)) return true;
    if (DistanceSq(bounds.centre, regions[i].centre) < removeSq) return true;
  }
  return false;
}

// ------------------------------------------------------- spawn pedestrians

qzSpawnPedestrians::qzSpawnPedestrians() : sensor_(1.0f) {
  QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id,
                      (qzForwardRecord<qzSpawnPedestrians, qzUpdate, &qzSpawnPedestrians::Update>));
  QZ_REGISTER_HANDLER(s_messages, qzTriggerMessageMessage.id,
                      (qzForwardRecord<qzSpawnPedestrians, int32_t, &qzSpawnPedestrians::OnTriggerMessage>));
  QZ_REGISTER_HANDLER(
      s_messages, qzGetTriggerTargetMessage.id,
      (qzForwardRecord<qzSpawnPedestrians, std::vector<int32_t>, &qzSpawnPedestrians::OnGetTriggerTarget>));
  QZ_REGISTER_HANDLER(s_messages, qzCollisionCullMessage.id,
                      (qzForwardRecord<qzSpawnPedestrians, qzCollisionInfo, &qzSpawnPedestrians::OnCollisionCull>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeLoadMessage.id,
                      (qzForwardRecord<qzSpawnPedestrians, qzSerializeLoad, &qzSpawnPedestrians::Load>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeSaveMessage.id,
                      (qzForwardRecord<qzSpawnPedestrians, qzSerializeSave, &qzSpawnPedestrians::Save>));
  // The remove distance lies beyond spawnIn, so a walker 2999 from the centre still has some 500
  // to go before the distance test in Keep drops it.
  settings.spawnIn = 3000.0f;
  settings.spawnOut = 1000.0f;
  settings.remove = 3500.0f;
  SetUpSensor(sensor_, this, kPedestrianSensorCollide);
}

// Only walkers waiting in the pool belong to the node; those in active_ are left to the scene.
qzSpawnPedestrians::~qzSpawnPedestrians() {
  for (qzAmbientPed* walker : pool_) delete walker;
}

// Drops entries the scene no longer finds, without deleting them or returning them to the pool, as
// their pointers may be dead. When check_ reports the list current for this scene, the lookups are
// skipped.
void qzSpawnPedestrians::Prune() {
  qzScene* scene = qzSessionScene();
  if (check_.Current(scene)) return;
  active_.erase(
      std::remove_if(active_.begin(), active_.end(), [scene](const auto& entry) { return !Present(scene, entry); }),
      active_.end());
  check_.Found(scene);
}

std::vector<qzAmbientPed*> qzSpawnPedestrians::Active() {
  Prune();
  std::vector<qzAmbientPed*> out;
  for (const auto& entry : active_) out.push_back(entry.member);
  return out;
}

// Rebuilds the zones from scratch. Without viewers the session's camera is the only zone; with
// viewers each entity they answer gives one.
void qzSpawnPedestrians::BuildZones(bool fullStart) {
  zones_.Clear();
  qzGameSession* session = g_gameSession;
  if (!session) return;
  const float inSq = settings.spawnIn * settings.spawnIn;
  const float outSq = settings.spawnOut * settings.spawnOut;
  if (settings.viewers.empty()) {
    const qzCamera* camera = session->World().camera;
    if (!camera) return;
    qzSpawnRegion region;
    region.centre = camera->Position();
    region.maxDistanceSq = inSq;
    region.minDistanceSq = outSq;
    region.useFrustum = 1;
    region.frustum = ViewOf(*camera, 1.0f);
    zones_.regions.push_back(region);
    // The wider view serves only for keeping, so a walker at the edge of the picture is not
    // removed as soon as the camera turns a little.
    zones_.widened.push_back(ViewOf(*camera, 1.5f));
    return;
  }
  qzScene* scene = GetScene();
  // A full start may fill the area from spawnOut on, later spawns only the outer quarter: with the
  // default distances the inner limit is 1000 at the start and 0.75 * 3000 = 2250 afterwards.
  const float innerSq = fullStart ? outSq : (0.75f * settings.spawnIn) * (0.75f * settings.spawnIn);
  for (int32_t viewer : settings.viewers) {
    for (int32_t id : AskEntities(scene, viewer)) {
      qzEntity* entity = scene ? scene->FindEntity(id) : nullptr;
      if (!entity) continue;
      qzGetCamera query;
      entity->HandleMessage(qzGetCameraMessage.id, &query, sizeof query, 0);
      qzSpawnRegion region;
      region.maxDistanceSq = inSq;
      region.minDistanceSq = innerSq;
      qzFrustum widened;
      // A viewer with a camera gives a zone with a view; one without gives only a centre, taken
      // from its orientation.
      if (query.camera) {
        region.centre = query.camera->Position();
        region.useFrustum = 1;
        region.frustum = ViewOf(*query.camera, 1.0f);
        widened = ViewOf(*query.camera, 1.25f);
      } else {
        qzOrientation where;
        SendOrientation(scene, id, &where, 0);
        region.centre = where.position;
      }
      zones_.regions.push_back(region);
      // Pushed even when it was left unset, so that its index still matches the region's.
      zones_.widened.push_back(widened);
    }
  }
}

void qzSpawnPedestrians::SpawnOne() {
  // Nothing can see a walker made without a zone: it would go the next step.
  if (pool_.empty() || zones_.regions.empty()) return;
  const int32_t node = g_pathGraph.PickSpawnNodeForAll(zones_.regions, true);
  // No fitting node was found; the update tries again next step.
  if (node < 0) return;
  const size_t pick = static_cast<size_t>(qzRand()) % pool_.size();
  qzAmbientPed* walker = pool_[pick];
  qzPathNode* at = &g_pathGraph.nodes[static_cast<size_t>(node)];
  // The collision runs inside CollideSensor, and OnCollisionCull raises the count for each touch.
  // The count must therefore start at zero here and can be read right after the call.
  overlaps_ = 0;
  CollideSensor(sensor_, at->position, kPedestrianSensorScale * walker->type->size.Length());
  // On an occupied node the walker stays in the pool and nothing else has changed.
  if (overlaps_ > 0) return;
  walker->Spawn(at, RandomRange(5.0f, 10.0f));
  // The walker moves from the pool to the active list as one step, so it is in exactly one of them
  // afterwards. check_ is told, since the active list no longer matches what was last verified.
  pool_.erase(pool_.begin() + static_cast<std::ptrdiff_t>(pick));
  active_.push_back({walker, walker->GetId()});
  check_.Changed();
}

void qzSpawnPedestrians::OnTriggerMessage(int32_t*) {
  started_ = 1;
  if (settings.fullStart) {
    BuildZones(true);
    // Makes one attempt per wanted walker, and attempts that find no node or a blocked one are not
    // repeated here. The updates make up the shortfall, one walker a step.
    for (int32_t i = 0; i < settings.count; ++i) SpawnOne();
  }
  FireTargets(false);
}

// The zones come first because both the keeping and the spawning use them, and the pruning comes
// before any member is touched.
void qzSpawnPedestrians::Update(qzUpdate*) {
  if (!started_) return;
  BuildZones(false);
  // One the scene deleted (a game reset) is gone.
  Prune();
  qzScene* scene = qzSessionScene();
  kept_.clear();
  for (size_t i = 0; i < active_.size(); ++i) {
    // The entry is copied, so it stays valid whatever the handlers run by a removal do to the
    // list.
    const auto entry = active_[i];
    // Taking a walker out runs its handlers, which may take others with it.
    if (!check_.Current(scene) && !Present(scene, entry)) continue;
    const qzBox bounds{entry.member->GetPosition(), entry.member->type->size};
    if (zones_.Keep(bounds, settings.remove)) {
      kept_.push_back(entry);
      continue;
    }
    scene->RemoveEntity(entry.member);
    // The walker is not deleted but waits in the pool, ready for SpawnOne to pick again.
    pool_.push_back(entry.member);
  }
  active_.swap(kept_);
  // One spawn per step at most spreads the cost of refilling the crowd over several steps.
  if (static_cast<int32_t>(active_.size()) < settings.count) SpawnOne();
}

// Walkers in the pool are listed too, so the answer covers the node's whole stock and not just
// those now in the scene.
void qzSpawnPedestrians::OnGetTriggerTarget(std::vector<int32_t>* out) {
  Prune();
  for (const auto& entry : active_) out->push_back(entry.id);
  for (qzAmbientPed* walker : pool_) out->push_back(walker->GetId());
}

void qzSpawnPedestrians::OnCollisionCull(qzCollisionInfo* info) {
  // The contact is refused and merely counted, so the sensor works as a question about the place.
  info->accept = 0;
  ++overlaps_;
}

void qzSpawnPedestrians::Save(qzSerializeSave* writer) {
  SaveSettings(writer, settings);
  qzTrigger::Save(writer);
}

void qzSpawnPedestrians::LoadFields(qzSerializeLoad* reader) {
  LoadSettings(reader, settings, true, kType);
  qzTrigger::Load(reader);
}

void qzSpawnPedestrians::Load(qzSerializeLoad* reader) {
  // The fields are read before any return, so the reader ends up past the record even when no pool
  // is built. A node that already has members keeps them on a second load.
  LoadFields(reader);
  // A header-only load (the career hub) runs no mission: it gets no pool.
  if (!reader->FullLoad() || !g_gameSession || !pool_.empty() || !active_.empty()) return;
  std::vector<const qzPedestrianType*> eligible;
  for (const auto& type : qzPedestrianTypes)
    if (type->kindFlags & qzPedOrdinary) eligible.push_back(type.get());
  // The draw below divides by the number of eligible types, so an empty list has to end here.
  if (eligible.empty()) return;
  for (int32_t i = 0; i < settings.count; ++i) {
    const qzPedestrianType* type = eligible[static_cast<size_t>(qzRand()) % eligible.size()];
    pool_.push_back(new qzAmbientPed(type));
  }
}

// ---------------------------------------------------------- spawn traffic

qzSpawnTraffic::qzSpawnTraffic() : sensor_(1.0f) {
  QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id,
                      (qzForwardRecord<qzSpawnTraffic, qzUpdate, &qzSpawnTraffic::Update>));
  QZ_REGISTER_HANDLER(s_messages, qzTriggerMessageMessage.id,
                      (qzForwardRecord<qzSpawnTraffic, int32_t, &qzSpawnTraffic::OnTriggerMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzGetTriggerTargetMessage.id,
                      (qzForwardRecord<qzSpawnTraffic, std::vector<int32_t>, &qzSpawnTraffic::OnGetTriggerTarget>));
  QZ_REGISTER_HANDLER(s_messages, qzEntityKilledMessage.id,
                      (qzForwardRecord<qzSpawnTraffic, qzEntityKilled, &qzSpawnTraffic::OnEntityKilled>));
  QZ_REGISTER_HANDLER(s_messages, qzAddEntityListenerMessage.id,
                      (qzForwardRecord<qzSpawnTraffic, qzEntityListener, &qzSpawnTraffic::OnAddEntityListener>));
  QZ_REGISTER_HANDLER(s_messages, qzDelEntityListenerMessage.id,
                      (qzForwardRecord<qzSpawnTraffic, qzEntityListener, &qzSpawnTraffic::OnDelEntityListener>));
  QZ_REGISTER_HANDLER(s_messages, qzCollisionCullMessage.id,
                      (qzForwardRecord<qzSpawnTraffic, qzCollisionInfo, &qzSpawnTraffic::OnCollisionCull>));
  QZ_REGISTER_HANDLER(s_messages, qzTrafficCarPoolMessage.id,
                      (qzForwardRecord<qzSpawnTraffic, qzTrafficCarPool, &qzSpawnTraffic::OnTrafficCarPool>));
  QZ_REGISTER_HANDLER(s_messages, qzAddParkedMessage.id,
                      (qzForwardRecord<qzSpawnTraffic, qzAddParked, &qzSpawnTraffic::OnAddParked>));
  QZ_REGISTER_HANDLER(s_messages, qzAddCarMessageMessage.id,
                      (qzForwardRecord<qzSpawnTraffic, qzAddCarMessage, &qzSpawnTraffic::OnAddCarMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzDelParkedMessage.id,
                      (qzForwardRecord<qzSpawnTraffic, qzDelParked, &qzSpawnTraffic::OnDelParked>));
  QZ_REGISTER_HANDLER(s_messages, qzDelCarMessageMessage.id,
                      (qzForwardRecord<qzSpawnTraffic, qzDelCarMessage, &qzSpawnTraffic::OnDelCarMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeLoadMessage.id,
                      (qzForwardRecord<qzSpawnTraffic, qzSerializeLoad, &qzSpawnTraffic::Load>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeSaveMessage.id,
                      (qzForwardRecord<qzSpawnTraffic, qzSerializeSave, &qzSpawnTraffic::Save>));
  // The traffic's distances come from the class and not from the record: LoadFields tells
  // LoadSettings to leave them alone.
  settings.spawnIn = kSpawnIn;
  settings.spawnOut = kSpawnOut;
  settings.remove = kRemove;
  SetUpSensor(sensor_, this, kTrafficSensorCollide);
}

qzSpawnTraffic::~qzSpawnTraffic() {
  for (qzCar* car : pool_) delete car;
  // A placed car belongs to the scene; one the scene deleted is gone.
  for (Parked& record : parked_)
    if (record.car && record.id == 0) delete record.car;
}

void qzSpawnTraffic::Prune() {
  qzScene* scene = qzSessionScene();
  if (check_.Current(scene)) return;
  active_.erase(
      std::remove_if(active_.begin(), active_.end(), [scene](const auto& entry) { return !Present(scene, entry); }),
      active_.end());
  // A lost parked car leaves its record in the list with a null pointer. Erasing the record would
  // shift the later ones, and the network records name parked cars by index.
  for (Parked& record : parked_) {
    if (record.id == 0 || (scene && scene->FindEntity(record.id) == record.car)) continue;
    // Deleted with the scene's other entities (a game reset): nothing is left to place.
    record.car = nullptr;
    record.id = 0;
  }
  check_.Found(scene);
}

std::vector<qzCar*> qzSpawnTraffic::Active() {
  Prune();
  std::vector<qzCar*> out;
  for (const auto& entry : active_) out.push_back(entry.member);
  return out;
}

// Answers without pruning, so it can be const: an ID of 0 means not placed, and otherwise the
// scene is asked unless check_ is current.
bool qzSpawnTraffic::Placed(size_t index) const {
  qzScene* scene = qzSessionScene();
  if (index >= parked_.size() || parked_[index].id == 0 || !scene) return false;
  return check_.Current(scene) || scene->FindEntity(parked_[index].id) == parked_[index].car;
}

qzCar* qzSpawnTraffic::MakeCar(int32_t typeIndex, int32_t colour) {
  qzCar* car = qzCar::Create(GetCarType(typeIndex), colour);
  if (!car) return nullptr;
  car->dust = 0;
  // The node signs up as a listener on each car it makes, which is how a kill comes to
  // OnEntityKilled and from there to the node's own listeners.
  qzEntityListener listener(GetId());
  car->HandleMessage(qzAddEntityListenerMessage.id, &listener, sizeof listener, 0);
  return car;
}

void qzSpawnTraffic::BuildPool() {
  const WeightedTypes weights = Weights(false);
  if (weights.Total() <= 0) return;
  for (int32_t i = 0; i < settings.count; ++i) {
    // The total was checked above, so the division is valid and the draw falls within what At
    // accepts.
    const int32_t typeIndex = weights.At(qzRand() % weights.Total());
    const int32_t skins = SkinCount(typeIndex);
    const int32_t colour = skins > 0 ? qzRand() % skins : 0;
    qzCar* car = MakeCar(typeIndex, colour);
    // A car that could not be made is neither pooled nor sent, so the host's pool and the clients'
    // copies keep the same order.
    if (!car) continue;
    pool_.push_back(car);
    qzTrafficCarPool record{typeIndex, colour};
    if (qzNetHostNode* host = Host())
      host->SendReliable(GetId(), qzTrafficCarPoolMessage.id, &record, sizeof record, 0);
  }
}

void qzSpawnTraffic::BuildParked() {
  qzGame* game = g_gameSession ? g_gameSession->currentGame : nullptr;
  const WeightedTypes weights = Weights(true);
  if (!game || weights.Total() <= 0) return;
  // The generator starts from 0 on each machine, so the same helpers and catalogue yield the same
  // cars at the same indexes. Its first draw is 1013904223; with weights 3 and 2 that is place 3
  // and so the second type.
  uint32_t state = 0;
  qzWideString name;
  qzVector3 pointA, pointB, direction;
  for (int32_t next = game->FindMissionHelper(u"PARKED", name, pointA, pointB, direction, 0); next >= 0;
       next = game->FindMissionHelper(u"PARKED", name, pointA, pointB, direction, next)) {
    const int32_t typeIndex = weights.At(static_cast<int64_t>(Advance(state) % static_cast<uint64_t>(weights.Total())));
    // The colour is drawn even when the type has no skins, so the later cars' draws do not depend
    // on it.
    const uint32_t colourDraw = Advance(state);
    const int32_t skins = SkinCount(typeIndex);
    const int32_t colour = skins > 0 ? static_cast<int32_t>(colourDraw % static_cast<uint32_t>(skins)) : 0;
    qzCar* car = MakeCar(typeIndex, colour);
    if (!car) continue;
    car->soundsOff = 1;
    car->lights = 0;
    qzMatrix facing;
    qzMatrix::FromForward(direction, facing);
    Parked record;
    record.position = pointA;
    record.rotation.FromMatrix(facing);
    record.car = car;
    // The record keeps the pose for every later placing. Its index in parked_ is what qzAddParked
    // and qzDelParked carry.
    parked_.push_back(record);
  }
}

// Each placement in the game becomes a zone, and the camera serves only when there are none. The
// single region object is reused, with only its centre changing between copies.
void qzSpawnTraffic::BuildZones() {
  zones_.Clear();
  qzGameSession* session = g_gameSession;
  if (!session) return;
  qzSpawnRegion region;
  region.maxDistanceSq = settings.spawnIn * settings.spawnIn;
  region.minDistanceSq = settings.spawnOut * settings.spawnOut;
  const qzGame* game = session->currentGame;
  if (game && !game->placements.empty()) {
    for (const qzPlacementRecord& placement : game->placements) {
      region.centre = placement.position;
      zones_.regions.push_back(region);
      // The empty frustum only keeps the widened list as long as the regions.
      zones_.widened.emplace_back();
    }
    return;
  }
  if (const qzCamera* camera = session->World().camera) {
    region.centre = camera->Position();
    zones_.regions.push_back(region);
    zones_.widened.emplace_back();
  }
}

void qzSpawnTraffic::SpawnOne() {
  qzScene* scene = GetScene();
  // Nothing can see a car made without a zone: it would go the next step.
  if (pool_.empty() || zones_.regions.empty() || !scene) return;
  const int32_t node = g_roadGraph1.PickSpawnNodeForAll(zones_.regions, true);
  if (node < 0) return;
  const size_t pick = static_cast<size_t>(qzRand()) % pool_.size();
  qzCar* car = pool_[pick];
  qzRoadNode* at = &g_roadGraph1.nodes[static_cast<size_t>(node)];
  overlaps_ = 0;
  CollideSensor(sensor_, at->position, kTrafficSensorScale * car->Type()->boxHalfSize.Length());
  if (overlaps_ > 0) return;
  // Cars come back from the pool in the state they left the road, so health is filled up before
  // reuse.
  car->health = car->maxHealth;
  scene->AddEntity(car);
  // The node keeps no pointer to the driver; DropTrafficDriver reaches it again through the car.
  auto* driver = new qzTrafficDriver;
  driver->SetCar(car);
  driver->Start(&g_roadGraph1, &g_roadGraph2, at, qzRand(), 0);
  pool_.erase(pool_.begin() + static_cast<std::ptrdiff_t>(pick));
  active_.push_back({car, car->GetId()});
  check_.Changed();
  if (qzNetHostNode* host = Host()) {
    qzAddCarMessage record;
    // The index is the car's place before the erase above. A client that erases the same place
    // keeps its pool in line with the host's.
    record.poolIndex = static_cast<int32_t>(pick);
    record.carId = car->GetId();
    // The pose is read after the driver has started, as nothing else in this method puts the car
    // at the node.
    car->GetPosition(record.position);
    car->GetOrientation(record.rotation);
    host->SendReliable(GetId(), qzAddCarMessageMessage.id, &record, sizeof record, 0);
  }
}

// The record goes out while the car is still in the scene under its ID. The car then joins the end
// of the pool, and OnDelCarMessage does the same on a client through this method, so later pool
// indexes still agree.
void qzSpawnTraffic::TakeOut(qzCar* car) {
  if (qzNetHostNode* host = Host()) {
    qzDelCarMessage record{car->GetId()};
    host->SendReliable(GetId(), qzDelCarMessageMessage.id, &record, sizeof record, 0);
  }
  DropTrafficDriver(*car);
  car->RemoveFromScene();
  pool_.push_back(car);
}

// A car is placed inside spawnOut and taken out beyond remove, with no change between the two.
// Were these 1000 and 3500, a car placed at 900 would stay until its distance passed 3500, so it
// does not flicker at a single border.
void qzSpawnTraffic::UpdateParked() {
  const float removeSq = settings.remove * settings.remove;
  const float spawnOutSq = settings.spawnOut * settings.spawnOut;
  qzScene* scene = GetScene();
  for (size_t p = 0; p < parked_.size(); ++p) {
    // A null car was deleted by the scene and has nothing left to place.
    if (!parked_[p].car || !scene) continue;
    float nearest = kNoZoneDistanceSq;
    for (const qzSpawnRegion& region : zones_.regions)
      nearest = std::min(nearest, DistanceSq(parked_[p].position, region.centre));
    const bool placed = Placed(p);
    if (placed && nearest > removeSq) {
      qzDelParked record{static_cast<int32_t>(p)};
      if (qzNetHostNode* host = Host()) host->SendReliable(GetId(), qzDelParkedMessage.id, &record, sizeof record, 0);
      // The host runs its own record through the handler the clients use, so both sides change in
      // the same way.
      OnDelParked(&record);
    } else if (!placed && nearest < spawnOutSq) {
      // The host picks the ID and sends it along, so the car bears the same ID on each machine.
      qzAddParked record{static_cast<int32_t>(p), scene->NewId()};
      if (qzNetHostNode* host = Host()) host->SendReliable(GetId(), qzAddParkedMessage.id, &record, sizeof record, 0);
      OnAddParked(&record);
    }
  }
}

// On a network client the node decides nothing: the host spawns, takes out
// and parks, and its records (qzTrafficCarPool, qzAddCarMessage, ...) are all
// the client's copy follows. Cars a client spawned of its own would take IDs
// the host's later records name, and those records would be refused.
bool qzSpawnTraffic::FollowsHost() const { return g_gameSession && g_gameSession->IsClient(); }

void qzSpawnTraffic::OnTriggerMessage(int32_t*) {
  started_ = 1;
  // A client is marked as started and fires its targets like the host, but leaves the filling of
  // the road to the host's records.
  if (settings.fullStart && !FollowsHost()) {
    BuildZones();
    for (int32_t i = 0; i < settings.count; ++i) SpawnOne();
  }
  FireTargets(false);
}

void qzSpawnTraffic::Update(qzUpdate*) {
  if (!started_ || FollowsHost()) return;
  BuildZones();
  Prune();
  qzScene* scene = qzSessionScene();
  kept_.clear();
  for (size_t i = 0; i < active_.size(); ++i) {
    const auto entry = active_[i];
    // Taking a car out lets its driver go, which may take others with it.
    if (!check_.Current(scene) && !Present(scene, entry)) continue;
    qzVector3 position;
    entry.member->GetPosition(position);
    // The three sides share one length, the diagonal of the half size, so the box does not depend
    // on how the car is turned: a half size of (3, 4, 12) gives 13 each way.
    const qzBox bounds{position, qzVector3(1.0f, 1.0f, 1.0f) * entry.member->Type()->boxHalfSize.Length()};
    if (zones_.Keep(bounds, settings.remove)) kept_.push_back(entry);
    else TakeOut(entry.member);
  }
  active_.swap(kept_);
  if (static_cast<int32_t>(active_.size()) < settings.count) SpawnOne();
  // Parked cars are handled last and apart from the moving ones: they do not count towards
  // settings.count.
  UpdateParked();
}

void qzSpawnTraffic::OnGetTriggerTarget(std::vector<int32_t>* out) {
  Prune();
  for (const auto& entry : active_) out->push_back(entry.id);
  for (qzCar* car : pool_) out->push_back(car->GetId());
}

void qzSpawnTraffic::OnEntityKilled(qzEntityKilled* killed) {
  qzScene* scene = GetScene();
  if (!scene) return;
  const qzEntityKilled record = *killed;
  // The list is copied because a listener may add or remove listeners while it handles the kill.
  // Each one also gets its own copy of the record, so no listener sees another's changes.
  const std::vector<int32_t> listeners = listeners_;
  for (int32_t id : listeners) {
    qzEntityKilled copy = record;
    if (qzEntity* listener = scene->FindEntity(id))
      listener->HandleMessage(qzEntityKilledMessage.id, &copy, sizeof copy, 0);
  }
}

void qzSpawnTraffic::OnAddEntityListener(qzEntityListener* listener) {
  // An ID is kept once, as a second entry would bring its listener each kill twice.
  if (std::find(listeners_.begin(), listeners_.end(), listener->listenerId) == listeners_.end())
    listeners_.push_back(listener->listenerId);
}

void qzSpawnTraffic::OnDelEntityListener(qzEntityListener* listener) {
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener->listenerId), listeners_.end());
}

void qzSpawnTraffic::OnCollisionCull(qzCollisionInfo* info) {
  info->accept = 0;
  ++overlaps_;
}

// A client's mirror of the host's pool. Each member is built at once, so
// the pool never grows past the node's count.
void qzSpawnTraffic::OnTrafficCarPool(qzTrafficCarPool* record) {
  Prune();
  // Active cars count as well as pooled ones, because a car on the road returns to the pool later.
  const int32_t held = static_cast<int32_t>(pool_.size() + active_.size());
  const int32_t skins = SkinCount(record->typeIndex);
  if (record->typeIndex < 0 || record->typeIndex >= CarTypeCount()) {
    LogWarning(g_logHub, "qzTrafficCarPool refused: the car type index %d is outside the %d types", record->typeIndex,
               CarTypeCount());
    return;
  }
  // A type without skins still accepts colour 0, which is what BuildPool sends for it. With 4
  // skins the colours 0 to 3 pass.
  if (record->colour < 0 || record->colour >= std::max(skins, 1)) {
    LogWarning(g_logHub, "qzTrafficCarPool refused: the colour %d is outside the type's %d skins", record->colour,
               skins);
    return;
  }
  if (held >= settings.count) {
    LogWarning(g_logHub, "qzTrafficCarPool refused: the node holds its %d cars already", settings.count);
    return;
  }
  qzCar* car = MakeCar(record->typeIndex, record->colour);
  if (!car) {
    LogWarning(g_logHub, "qzTrafficCarPool refused: the car type %d cannot be driven", record->typeIndex);
    return;
  }
  pool_.push_back(car);
}

// Every check comes before the first change, so a refused record leaves the pool and the scene as
// they were.
void qzSpawnTraffic::OnAddCarMessage(qzAddCarMessage* record) {
  qzScene* scene = GetScene();
  if (record->poolIndex < 0 || static_cast<size_t>(record->poolIndex) >= pool_.size()) {
    LogWarning(g_logHub, "qzAddCarMessage refused: the pool index %d is outside the %d pooled cars", record->poolIndex,
               static_cast<int32_t>(pool_.size()));
    return;
  }
  if (!FreshHostId(scene, record->carId)) {
    LogWarning(g_logHub, "qzAddCarMessage refused: the car ID %d is not a fresh ID", record->carId);
    return;
  }
  if (!Finite(record->position) || !UsableRotation(record->rotation)) {
    LogWarning(g_logHub, "qzAddCarMessage refused: the car's position or rotation is not usable");
    return;
  }
  // Normalizing works on a copy and only after UsableRotation has ruled out a length near zero.
  qzQuaternion rotation = record->rotation;
  rotation.Normalize();
  qzCar* car = pool_[static_cast<size_t>(record->poolIndex)];
  pool_.erase(pool_.begin() + record->poolIndex);
  car->health = car->maxHealth;
  // The car takes the host's ID, which a later qzDelCarMessage uses to name it. No driver is made
  // for it here.
  car->Spawn(record->position, rotation, kClientStartVelocity, record->carId);
  active_.push_back({car, car->GetId()});
  check_.Changed();
}

void qzSpawnTraffic::OnDelCarMessage(qzDelCarMessage* record) {
  Prune();
  for (size_t i = 0; i < active_.size(); ++i) {
    if (active_[i].id != record->carId) continue;
    qzCar* car = active_[i].member;
    // The entry leaves the active list before TakeOut runs, so handlers set off by the removal do
    // not find the car there. The index is not used after this, as the method returns.
    active_.erase(active_.begin() + static_cast<std::ptrdiff_t>(i));
    TakeOut(car);
    return;
  }
  LogWarning(g_logHub, "qzDelCarMessage refused: the car ID %d is not an active car of the node", record->carId);
}

// The record carries only an index and an ID; the place and rotation come from this machine's own
// list. An index out of range, a car already placed or gone, and a used ID are refused before
// anything changes.
void qzSpawnTraffic::OnAddParked(qzAddParked* record) {
  Prune();
  qzScene* scene = GetScene();
  const int32_t index = record->parkedIndex;
  if (index < 0 || static_cast<size_t>(index) >= parked_.size()) {
    LogWarning(g_logHub, "qzAddParked refused: the parked index %d is outside the %d parked cars", index,
               static_cast<int32_t>(parked_.size()));
    return;
  }
  Parked& parked = parked_[static_cast<size_t>(index)];
  if (!parked.car || Placed(static_cast<size_t>(index))) {
    LogWarning(g_logHub, "qzAddParked refused: the parked car %d is placed already or gone", index);
    return;
  }
  if (!FreshHostId(scene, record->entityId)) {
    LogWarning(g_logHub, "qzAddParked refused: the ID %d is not a fresh ID", record->entityId);
    return;
  }
  parked.car->Spawn(parked.position, parked.rotation, qzVector3(), record->entityId);
  // A nonzero ID marks the car as placed and so as the scene's; the destructor deletes only parked
  // cars whose ID is 0.
  parked.id = parked.car->GetId();
  check_.Changed();
}

void qzSpawnTraffic::OnDelParked(qzDelParked* record) {
  Prune();
  const int32_t index = record->parkedIndex;
  // Placed is asked last, once the index is known to be in range.
  if (index < 0 || static_cast<size_t>(index) >= parked_.size() || !Placed(static_cast<size_t>(index))) {
    LogWarning(g_logHub, "qzDelParked refused: the parked index %d names no placed car of the %d", index,
               static_cast<int32_t>(parked_.size()));
    return;
  }
  Parked& parked = parked_[static_cast<size_t>(index)];
  parked.car->RemoveFromScene();
  // Clearing the ID gives the car back to the node, which can place it again later or delete it at
  // the end.
  parked.id = 0;
}

void qzSpawnTraffic::Save(qzSerializeSave* writer) {
  SaveSettings(writer, settings);
  qzTrigger::Save(writer);
}

void qzSpawnTraffic::LoadFields(qzSerializeLoad* reader) {
  LoadSettings(reader, settings, false, kType);
  qzTrigger::Load(reader);
}

void qzSpawnTraffic::Load(qzSerializeLoad* reader) {
  LoadFields(reader);
  // Either list being filled means an earlier load did the building, and a second pass would
  // double the cars.
  if (!reader->FullLoad() || !g_gameSession || !pool_.empty() || !parked_.empty()) return;
  // A client's pool is left empty and filled by the host's qzTrafficCarPool records. Parked cars
  // are built on both sides, since only their indexes are sent.
  if (!g_gameSession->IsClient()) BuildPool();
  BuildParked();
}
