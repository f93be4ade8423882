// qzScene, the registry of entities by 32-bit entity ID, with broadcasts,
// deferred deletion and observers; qzEntityGroup, the observer that keeps the
// entities handling a set of messages (the game's listener lists).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "engine/core/entity.h"

class qzScene;

class qzSceneObserver {
 public:
  virtual ~qzSceneObserver() = default;
  virtual void EntityAdded(qzEntity* entity) = 0;
  virtual void EntityRemoved(qzEntity* entity) = 0;
  virtual void EntityUnlinked(qzEntity* entity) = 0;
  virtual void Clear() {}
  virtual int32_t Send(int32_t id, void* data, int32_t size, int32_t extra);

  // Adds an ID and, when attached, rebuilds the observer from its scene.
  void AddMessageId(int32_t id);
  qzScene* GetScene() const { return scene_; }
  const std::vector<int32_t>& MessageIds() const { return messageIds_; }

 protected:
  // True when the entity handles at least one of the observer's IDs.
  bool HandlesAny(qzEntity* entity) const;
  // Deletions in the scene wait while held, as during a broadcast; the last
  // release deletes what waited.
  void HoldSceneDeletions();
  void ReleaseSceneDeletions();

 private:
  friend class qzScene;
  qzScene* scene_ = nullptr;
  std::vector<int32_t> messageIds_;
};

class qzEntityGroup : public qzSceneObserver {
 public:
  void EntityAdded(qzEntity* entity) override;
  void EntityRemoved(qzEntity* entity) override;
  void EntityUnlinked(qzEntity* entity) override;
  void Clear() override;
  // Sends to every member in joining order; returns the sum of the results.
  // A member that leaves during the send is not called again and moves no
  // other member out of its turn; one that joins is first called by the next
  // send. Deletions wait until the send is over, as in a broadcast.
  int32_t Send(int32_t id, void* data, int32_t size, int32_t extra) override;

  // Outside a send: the members in joining order.
  const std::vector<qzEntity*>& Members() const { return members_; }

 private:
  void Forget(qzEntity* entity);

  // During a send a leaving member's slot is emptied, not erased, so the
  // others keep their places; the outermost send closes the gaps.
  std::vector<qzEntity*> members_;
  int32_t sending_ = 0;
  bool gaps_ = false;
};

// Entity IDs are ordered as unsigned values, so negative IDs come last.
struct qzEntityIdLess {
  bool operator()(int32_t a, int32_t b) const { return static_cast<uint32_t>(a) < static_cast<uint32_t>(b); }
};

class qzScene {
 public:
  using EntityMap = std::map<int32_t, qzEntity*, qzEntityIdLess>;

  qzScene() = default;
  qzScene(const qzScene&) = delete;
  qzScene& operator=(const qzScene&) = delete;
  // Deletes only the entities whose deletion still waits, not the others.
  virtual ~qzScene();
  virtual int32_t NewId() = 0;

  void Add(qzEntity* entity, int32_t id);
  void AddEntity(qzEntity* entity);
  void AddEntityWithId(qzEntity* entity, int32_t id);
  bool RemoveEntity(qzEntity* entity);
  size_t Remove(qzEntity* entity);
  void DeleteEntity(qzEntity* entity);
  void DeleteEntityById(int32_t id);
  qzEntity* FindEntity(int32_t id) const;
  void ReassignId(qzEntity* entity, int32_t newId);
  int32_t Broadcast(int32_t id, void* data, int32_t size, int32_t extra);
  // Deletes the entities whose deletion was deferred, unless a broadcast runs.
  void DeletePending();
  void FindHandlers(int32_t id, std::vector<qzEntity*>& out) const;
  void AddObserver(qzSceneObserver* observer);
  void MoveAllTo(qzScene& target);
  void EntityDump() const;

  const EntityMap& Entities() const { return entities_; }
  int32_t NextId() const { return nextId_; }
  void SetNextId(int32_t id) { nextId_ = id; }
  int32_t BroadcastDepth() const { return depth_; }
  // Defers deletions around code that destroys entities in a loop. Lowering
  // deletes nothing at once (the caller may itself be waiting to go): what
  // waits goes when the next broadcast ends, or with the scene.
  void RaiseBroadcastDepth() { ++depth_; }
  void LowerBroadcastDepth() {
    if (depth_ > 0) --depth_;
  }
  // The receiver of what is addressed to the scene itself rather than to one
  // of its entities (the network's reserved targets); none after
  // construction. The scene does not own it.
  qzEntity* DefaultListener() const { return defaultListener_; }
  void SetDefaultListener(qzEntity* listener) { defaultListener_ = listener; }

 protected:
  int32_t nextId_ = 0;

 private:
  friend class qzSceneObserver;
  void Rebuild(qzSceneObserver* observer);
  // Erases the map entry of the entity's ID only when it maps to that entity.
  size_t EraseEntry(qzEntity* entity);

  // Inserts under the ID, reusing a spare map node when one waits; false
  // when the ID is taken.
  bool Insert(int32_t id, qzEntity* entity);

  EntityMap entities_;
  // Map nodes of entities that left, kept for the next ones to come: a game
  // that adds and removes bullets and shells every step allocates nothing
  // for them once it has had as many at once.
  std::vector<EntityMap::node_type> spareNodes_;
  // One receiver list per broadcast nesting level, kept between broadcasts
  // (a deque, so a nested broadcast adding a level leaves the outer lists
  // where they are).
  std::deque<std::vector<qzEntity*>> receiverLists_;
  size_t broadcasting_ = 0;
  std::vector<qzSceneObserver*> observers_;
  std::vector<qzEntity*> pendingDelete_;
  int32_t depth_ = 0;
  qzEntity* defaultListener_ = nullptr;
};
