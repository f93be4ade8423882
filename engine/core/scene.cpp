/*
 * Keeps entities in a map by ID and carries messages to them, either by Broadcast or through
 * observers such as qzEntityGroup, which hold their own lists and are told when entities come and
 * go. Broadcasts and the sends of attached groups raise depth_. While it is above zero,
 * DeleteEntity takes an entity out of the scene but only queues the delete, so no receiver is
 * freed under a running loop. The send that brings depth_ back to zero frees the queue.
 */
#include "engine/core/scene.h"

#include <algorithm>
#include <atomic>

#include "engine/core/scene_departures.h"
#include "engine/log/log_hub.h"

namespace {

// Scenes live on more than one thread (loads run on their own).
std::atomic<uint64_t> g_departures{0};

// Counts events across all scenes, not entities: MoveAllTo adds one for a whole map. Relaxed order
// keeps the number exact but orders no other memory between threads.
void Departed() { g_departures.fetch_add(1, std::memory_order_relaxed); }

}  // namespace

uint64_t qzSceneDepartures() { return g_departures.load(std::memory_order_relaxed); }

int32_t qzSceneObserver::Send(int32_t, void*, int32_t, int32_t) { return 0; }

void qzSceneObserver::AddMessageId(int32_t id) {
  messageIds_.push_back(id);
  // Entities already in the scene may handle the new ID. The rebuild walks the map, so a group's
  // members then stand in ID order.
  if (scene_) scene_->Rebuild(this);
}

bool qzSceneObserver::HandlesAny(qzEntity* entity) const {
  for (int32_t id : messageIds_)
    if (entity->CanHandle(id)) return true;
  return false;
}

void qzSceneObserver::HoldSceneDeletions() {
  if (scene_) ++scene_->depth_;
}

void qzSceneObserver::ReleaseSceneDeletions() {
  if (!scene_) return;
  // Must pair with an earlier HoldSceneDeletions, or the depth no longer matches the sends under
  // way.
  --scene_->depth_;
  scene_->DeletePending();
}

void qzEntityGroup::EntityAdded(qzEntity* entity) {
  if (HandlesAny(entity)) members_.push_back(entity);
}

void qzEntityGroup::EntityRemoved(qzEntity* entity) {
  if (HandlesAny(entity)) Forget(entity);
}

// Compares the pointer alone and does not ask the entity what it handles, unlike EntityRemoved.
void qzEntityGroup::EntityUnlinked(qzEntity* entity) { Forget(entity); }

void qzEntityGroup::Forget(qzEntity* entity) {
  auto it = std::find(members_.begin(), members_.end(), entity);
  if (it == members_.end()) return;
  if (sending_ > 0) {
    *it = nullptr;
    gaps_ = true;
  } else {
    members_.erase(it);
  }
}

void qzEntityGroup::Clear() {
  if (sending_ == 0) {
    members_.clear();
    return;
  }
  // A running Send still indexes up to its old count, so the slots must stay. Members added again
  // by a rebuild go behind that count and wait for the next send.
  std::fill(members_.begin(), members_.end(), nullptr);
  gaps_ = true;
}

int32_t qzEntityGroup::Send(int32_t id, void* data, int32_t size, int32_t extra) {
  HoldSceneDeletions();
  ++sending_;
  int32_t sum = 0;
  // Members that join meanwhile are appended beyond the count.
  const size_t count = members_.size();
  // Indexed, because a member that joins during a call may make the vector reallocate.
  for (size_t i = 0; i < count; ++i) {
    if (qzEntity* member = members_[i]) sum += member->HandleMessage(id, data, size, extra);
  }
  if (--sending_ == 0 && gaps_) {
    members_.erase(std::remove(members_.begin(), members_.end(), nullptr), members_.end());
    gaps_ = false;
  }
  // Comes after the gaps are closed, since entity destructors can run here.
  ReleaseSceneDeletions();
  return sum;
}

qzScene::~qzScene() {
  Departed();
  while (!pendingDelete_.empty()) {
    qzEntity* entity = pendingDelete_.back();
    pendingDelete_.pop_back();
    entity->scene_ = nullptr;
    delete entity;
  }
}

// If the ID is taken, the map keeps its first holder. The newcomer still gets the ID and the scene
// and is shown to the observers, so groups can reach it while FindEntity and Broadcast do not.
void qzScene::Add(qzEntity* entity, int32_t id) {
  entity->entityId_ = id;
  entity->scene_ = this;
  if (!Insert(id, entity)) LogWarning(g_logHub, "qzScene: entity ID %d is already in use", id);
  for (size_t i = 0; i < observers_.size(); ++i) observers_[i]->EntityAdded(entity);
}

void qzScene::AddEntity(qzEntity* entity) {
  Add(entity, NewId());
  // Sent after Add, so the handler already finds the entity in the map and in the groups.
  entity->HandleMessage(qzSceneAddMessage.id, &g_noMessageData, 1, 0);
}

void qzScene::AddEntityWithId(qzEntity* entity, int32_t id) {
  Add(entity, id);
  entity->HandleMessage(qzSceneAddMessage.id, &g_noMessageData, 1, 0);
}

bool qzScene::Insert(int32_t id, qzEntity* entity) {
  if (spareNodes_.empty()) return entities_.emplace(id, entity).second;
  EntityMap::node_type node = std::move(spareNodes_.back());
  spareNodes_.pop_back();
  // The key can be changed only while the node is outside the map.
  node.key() = id;
  node.mapped() = entity;
  auto result = entities_.insert(std::move(node));
  if (result.inserted) return true;
  // A refused insert hands the node back, and it returns to the spares.
  spareNodes_.push_back(std::move(result.node));
  return false;
}

size_t qzScene::EraseEntry(qzEntity* entity) {
  auto it = entities_.find(entity->entityId_);
  if (it == entities_.end() || it->second != entity) return 0;
  spareNodes_.push_back(entities_.extract(it));
  Departed();
  return 1;
}

bool qzScene::RemoveEntity(qzEntity* entity) {
  // Sent first, while the entity is still registered and its scene pointer is set.
  entity->HandleMessage(qzSceneDelMessage.id, &g_noMessageData, 1, 0);
  for (size_t i = 0; i < observers_.size(); ++i) observers_[i]->EntityRemoved(entity);
  const bool erased = EraseEntry(entity) != 0;
  entity->scene_ = nullptr;
  // A negative ID falls back to 0, which FindEntity treats as no entity; a positive one stays.
  if (entity->entityId_ < 0) entity->entityId_ = 0;
  return erased;
}

// Unlike RemoveEntity, this sends no message and leaves the entity's scene pointer and ID as they
// were.
size_t qzScene::Remove(qzEntity* entity) {
  for (size_t i = 0; i < observers_.size(); ++i) observers_[i]->EntityUnlinked(entity);
  return EraseEntry(entity);
}

void qzScene::DeleteEntity(qzEntity* entity) {
  if (depth_ == 0) {
    RemoveEntity(entity);
    delete entity;
    return;
  }
  // A second request for a waiting entity is ignored, so it is freed only once.
  if (std::find(pendingDelete_.begin(), pendingDelete_.end(), entity) != pendingDelete_.end()) return;
  RemoveEntity(entity);
  // RemoveEntity cleared the pointer. It is set again so that a handler still running on the
  // entity can reach the scene until DeletePending clears it.
  entity->scene_ = this;
  pendingDelete_.push_back(entity);
}

void qzScene::DeleteEntityById(int32_t id) {
  if (id == 0) return;
  auto it = entities_.find(id);
  if (it != entities_.end()) DeleteEntity(it->second);
}

qzEntity* qzScene::FindEntity(int32_t id) const {
  if (id == 0) return nullptr;
  auto it = entities_.find(id);
  return it == entities_.end() ? nullptr : it->second;
}

void qzScene::ReassignId(qzEntity* entity, int32_t newId) {
  // Must come before the ID changes, because the entry is looked up by the old one. Observers are
  // not told.
  EraseEntry(entity);
  Insert(newId, entity);
  entity->entityId_ = newId;
}

int32_t qzScene::Broadcast(int32_t id, void* data, int32_t size, int32_t extra) {
  ++depth_;
  if (receiverLists_.size() <= broadcasting_) receiverLists_.emplace_back();
  // Each nesting level has its own list: the outermost broadcast uses list 0, and one sent from a
  // handler uses list 1.
  std::vector<qzEntity*>& receivers = receiverLists_[broadcasting_++];
  receivers.clear();
  FindHandlers(id, receivers);
  int32_t sum = 0;
  // The receivers are fixed beforehand: an entity added meanwhile is not called, and one queued
  // for deletion still is, unlike in a group send.
  for (qzEntity* entity : receivers) sum += entity->HandleMessage(id, data, size, extra);
  receivers.clear();
  --broadcasting_;
  --depth_;
  DeletePending();
  return sum;
}

void qzScene::DeletePending() {
  if (depth_ != 0) return;
  while (!pendingDelete_.empty()) {
    qzEntity* entity = pendingDelete_.back();
    entity->scene_ = nullptr;
    // Popped before the delete, so the queue is consistent if a destructor comes back to the
    // scene.
    pendingDelete_.pop_back();
    delete entity;
  }
}

void qzScene::FindHandlers(int32_t id, std::vector<qzEntity*>& out) const {
  // Follows the map's unsigned order, so ID 5 comes before ID -1 (4294967295). Broadcast calls its
  // receivers in this order.
  for (const auto& entry : entities_)
    if (entry.second->CanHandle(id)) out.push_back(entry.second);
}

void qzScene::Rebuild(qzSceneObserver* observer) {
  observer->Clear();
  for (const auto& entry : entities_) observer->EntityAdded(entry.second);
}

void qzScene::AddObserver(qzSceneObserver* observer) {
  observer->scene_ = this;
  observers_.push_back(observer);
  Rebuild(observer);
}

void qzScene::MoveAllTo(qzScene& target) {
  // Entities keep their IDs and get no add or delete message. The moved observers join the target
  // only after this loop, so the members they already hold are not added twice.
  for (const auto& entry : entities_) target.Add(entry.second, entry.first);
  entities_.clear();
  Departed();
  target.nextId_ = nextId_;
  target.observers_ = observers_;
  // The observers hold deletions in their scene while they send.
  for (qzSceneObserver* observer : observers_) observer->scene_ = &target;
  observers_.clear();
}

void qzScene::EntityDump() const {
  struct TypeCount {
    int32_t id;
    qzWideString name;
    int count;
  };
  ConsolePrintf(g_logHub, "^1EntityDump list (%d entities active)", static_cast<int>(entities_.size()));
  std::vector<TypeCount> types;
  for (const auto& entry : entities_) {
    const int32_t typeId = entry.second->GetTypeId();
    // Types are listed in the order they first appear in the map, and the name is fetched once per
    // type.
    auto it = std::find_if(types.begin(), types.end(), [typeId](const TypeCount& t) { return t.id == typeId; });
    if (it != types.end()) {
      ++it->count;
      continue;
    }
    qzWideString name;
    entry.second->GetTypeName(name);
    types.push_back(TypeCount{typeId, name, 1});
  }
  ConsolePrintf(g_logHub, "^1EntityDump stats (%d types active)", static_cast<int>(types.size()));
  for (const TypeCount& type : types) {
    ConsolePrintf(g_logHub, "EntityType: Name = %s", type.name);
    ConsolePrintf(g_logHub, "EntityType: Count = %d", type.count);
    ConsolePrintf(g_logHub, "");
  }
  ConsolePrintf(g_logHub, "^1EntityDump complete (%d entities active) (%d types active)",
                static_cast<int>(entities_.size()), static_cast<int>(types.size()));
}
