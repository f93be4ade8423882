// qzTrigger, the base of the mission script nodes: the editor rectangle, the
// enabled flag and the target links every node has, the messages every node
// answers, and the firing operations that send a message to a target list in
// the order and under the network rules every node obeys.
#pragma once

#include <cstdint>
#include <new>
#include <vector>

#include "engine/core/scene.h"
#include "script/trigger_messages.h"

class qzSerializeLoad;
class qzSerializeSave;

// Passes the payload to one operation of the receiver as its record type. A
// payload smaller than the record (a damaged network frame) is dropped.
template <class T, class P, void (T::*Operation)(P*)>
int32_t qzForwardRecord(T& object, void* data, int32_t size, int32_t) {
  if (!data || size < static_cast<int32_t>(sizeof(P))) return 0;
  (object.*Operation)(static_cast<P*>(data));
  return 0;
}

// The forced flag lets a node fire on a network client, where nodes
// otherwise wait for the host's relay.
class qzTrigger : public qzEntity {
  QZ_DECLARE_TYPE(qzTrigger)
  QZ_DECLARE_DISPATCH(qzTrigger, qzEntity)

 public:
  qzTrigger();

  virtual void Release(uint8_t* unused);
  virtual void Enable(uint8_t* unused);
  virtual void Disable(uint8_t* unused);
  virtual void IsEnabled(uint8_t* out);
  virtual void Save(qzSerializeSave* writer);
  virtual void Load(qzSerializeLoad* reader);

  static void FireTargetList(qzScene* scene, int32_t activator, const std::vector<int32_t>& list, bool forced);
  static void FireTargetListAlternate(qzScene* scene, int32_t activator, const std::vector<int32_t>& list, bool forced);
  void FireTargets(bool forced);
  void FireTargetsAs(int32_t activator, bool forced);
  void FireList(const std::vector<int32_t>& list, bool forced);
  void FireListAlternate(const std::vector<int32_t>& list, bool forced);
  // On a network host: the trigger goes to the node with the target's ID on
  // every client. Elsewhere nothing.
  static void RelayTriggerToClients(int32_t target, int32_t activator);

  // Whether a node may fire its targets on this machine: on a host, without
  // a network, or when forced.
  static bool MayFire(bool forced);
  bool HasTarget(int32_t id) const;

  int32_t rect[4] = {0, 0, 0, 0};  // where the editor draws the node; never read by the game
  uint8_t enabled = 1;             // not saved: a loaded node starts enabled
  std::vector<int32_t> targets;
};

// Makes the nodes of one class; a mission file names each object's class by
// its class ID (the type ID), and the reader finds the factory by it.
class qzNodeFactory {
 public:
  explicit qzNodeFactory(int32_t classId) : classId_(classId) {}
  virtual ~qzNodeFactory() = default;
  // A new node, or null when it cannot be allocated.
  virtual qzEntity* Create() = 0;
  int32_t ClassId() const { return classId_; }

 private:
  int32_t classId_;
};

template <class T>
class qzNodeFactoryOf : public qzNodeFactory {
 public:
  qzNodeFactoryOf() : qzNodeFactory(T::kType.id) {}
  qzEntity* Create() override { return new (std::nothrow) T; }
};
