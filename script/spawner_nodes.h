// The street spawners: qzSpawnPedestrians keeps a pool of walkers and
// qzSpawnTraffic a pool of traffic cars (and the parked cars at the world's
// "PARKED" markers) in the world round the places someone can see. Both
// build their pools when the mission loads, bring one member a step into
// spawn zones rebuilt every step, and take members out once no zone keeps
// them. On a network game the host decides; clients mirror the traffic.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/scene_departures.h"
#include "engine/maths/quaternion.h"
#include "engine/maths/vector3.h"
#include "engine/physics/physics_geom.h"
#include "render/models/camera.h"
#include "script/messages/spawner_messages.h"
#include "script/trigger.h"
#include "world/city/path_graph.h"

class qzAmbientPed;
class qzCar;
class qzScene;
struct qzCollisionInfo;
struct qzEntityKilled;
struct qzEntityListener;
struct qzUpdate;

// What both spawners save, in file order.
struct qzSpawnerSettings {
  std::vector<int32_t> viewers;  // nodes answering the entities to spawn round
  float spawnIn = 0.0f;          // a zone's outer distance
  float spawnOut = 0.0f;         // its inner distance; parked cars appear within it
  float remove = 0.0f;           // beyond it an unseen member goes
  int32_t count = 64;            // the pool, and how many are kept in the world
  int32_t type = 0;              // kept for the editor
  uint8_t fullStart = 1;         // fill the world at once when fired
  uint8_t instantEmpty = 1;      // kept for the editor
};

// Every member is built at load: a count past this would build without end.
constexpr int32_t kMostSpawnerMembers = 1024;

// The zones of one step: the records the node pickers test, and beside each
// the frustum of its widened camera, which keeps members in the world.
struct qzSpawnZones {
  std::vector<qzSpawnRegion> regions;
  std::vector<qzFrustum> widened;
  void Clear() {
    regions.clear();
    widened.clear();
  }
  // Whether some zone sees the box through its widened camera, or lies
  // nearer than the distance.
  bool Keep(const qzBox& bounds, float remove) const;
};

// A member in the world, with the ID it took: the scene deletes members on
// a game reset, so the pointer is used only while the ID still finds it.
template <class T>
struct qzSpawnedMember {
  T* member = nullptr;
  int32_t id = 0;
};

// When a spawner's members must be looked up by ID again. Looking every
// member up every step is dear, yet a member can only have gone when some
// entity left a scene (qzSceneDepartures) or the spawner changed its members
// itself; until then those found at the last look are all still there.
class qzMemberCheck {
 public:
  bool Current(const qzScene* scene) const { return scene && scene == scene_ && qzSceneDepartures() == departures_; }
  // Every member was just found in the scene.
  void Found(const qzScene* scene) {
    scene_ = scene;
    departures_ = qzSceneDepartures();
  }
  // The spawner put a member in: the next use looks them all up.
  void Changed() { scene_ = nullptr; }

 private:
  const qzScene* scene_ = nullptr;
  uint64_t departures_ = 0;
};

class qzSpawnPedestrians : public qzTrigger {
  QZ_DECLARE_TYPE(qzSpawnPedestrians)
  QZ_DECLARE_DISPATCH(qzSpawnPedestrians, qzTrigger)

 public:
  qzSpawnPedestrians();
  // The pooled walkers go with the node; those in the world stay.
  ~qzSpawnPedestrians() override;
  virtual void Update(qzUpdate* update);
  virtual void OnTriggerMessage(int32_t* activator);
  virtual void OnGetTriggerTarget(std::vector<int32_t>* out);
  virtual void OnCollisionCull(qzCollisionInfo* info);
  void Save(qzSerializeSave* writer) override;
  void Load(qzSerializeLoad* reader) override;

 protected:
  // The saved fields alone; Load adds the pool. The mission editor reads
  // spawners with this: a node on its canvas must not fill the world.
  void LoadFields(qzSerializeLoad* reader);

 public:
  size_t PoolSize() const { return pool_.size(); }
  // The walkers in the world, oldest first.
  std::vector<qzAmbientPed*> Active();
  const qzSpawnZones& Zones() const { return zones_; }
  bool Started() const { return started_ != 0; }

  qzSpawnerSettings settings;

 private:
  void BuildZones(bool fullStart);
  void SpawnOne();
  void Prune();

  uint8_t started_ = 0;
  std::vector<qzAmbientPed*> pool_;
  std::vector<qzSpawnedMember<qzAmbientPed>> active_;
  std::vector<qzSpawnedMember<qzAmbientPed>> kept_;  // a step's survivors, its storage kept
  qzMemberCheck check_;
  qzSpawnZones zones_;
  qzPhysicsSphere sensor_;
  int32_t overlaps_ = 0;
};

class qzSpawnTraffic : public qzTrigger {
  QZ_DECLARE_TYPE(qzSpawnTraffic)
  QZ_DECLARE_DISPATCH(qzSpawnTraffic, qzTrigger)

 public:
  // The traffic's distances: a file's own are read and dropped.
  static constexpr float kSpawnIn = 1500.0f;
  static constexpr float kSpawnOut = 1000.0f;
  static constexpr float kRemove = 2000.0f;

  struct Parked {
    qzVector3 position;
    qzQuaternion rotation;
    qzCar* car = nullptr;  // none once the scene deleted it
    int32_t id = 0;        // while placed
  };

  qzSpawnTraffic();
  // The pooled and unplaced parked cars go with the node; those in the world stay.
  ~qzSpawnTraffic() override;
  virtual void Update(qzUpdate* update);
  virtual void OnTriggerMessage(int32_t* activator);
  virtual void OnGetTriggerTarget(std::vector<int32_t>* out);
  virtual void OnEntityKilled(qzEntityKilled* killed);
  virtual void OnAddEntityListener(qzEntityListener* listener);
  virtual void OnDelEntityListener(qzEntityListener* listener);
  virtual void OnCollisionCull(qzCollisionInfo* info);
  virtual void OnTrafficCarPool(qzTrafficCarPool* record);
  virtual void OnAddParked(qzAddParked* record);
  virtual void OnAddCarMessage(qzAddCarMessage* record);
  virtual void OnDelParked(qzDelParked* record);
  virtual void OnDelCarMessage(qzDelCarMessage* record);
  void Save(qzSerializeSave* writer) override;
  void Load(qzSerializeLoad* reader) override;

 protected:
  // The saved fields alone; Load adds the pool. The mission editor reads
  // spawners with this: a node on its canvas must not fill the world.
  void LoadFields(qzSerializeLoad* reader);

 public:
  const std::vector<qzCar*>& Pool() const { return pool_; }
  // The cars in the world, oldest first.
  std::vector<qzCar*> Active();
  const std::vector<Parked>& ParkedCars() const { return parked_; }
  // Whether the parked car at that index stands in the world.
  bool Placed(size_t index) const;
  const std::vector<int32_t>& Listeners() const { return listeners_; }
  const qzSpawnZones& Zones() const { return zones_; }
  bool Started() const { return started_ != 0; }

  qzSpawnerSettings settings;

 private:
  void BuildPool();
  void BuildParked();
  // A car of the type for the pool or a parked place; null when the car
  // refuses the type.
  qzCar* MakeCar(int32_t typeIndex, int32_t colour);
  void BuildZones();
  void SpawnOne();
  // An active car back to the pool, without its driver; the caller drops it
  // from the active list.
  void TakeOut(qzCar* car);
  void Prune();
  void UpdateParked();
  // A network client's copy, which only follows the host's records.
  bool FollowsHost() const;

  uint8_t started_ = 0;
  std::vector<qzCar*> pool_;
  std::vector<qzSpawnedMember<qzCar>> active_;
  std::vector<qzSpawnedMember<qzCar>> kept_;  // a step's survivors, its storage kept
  qzMemberCheck check_;                       // over the active and the placed parked cars
  std::vector<Parked> parked_;
  std::vector<int32_t> listeners_;
  qzSpawnZones zones_;
  qzPhysicsSphere sensor_;
  int32_t overlaps_ = 0;
};
