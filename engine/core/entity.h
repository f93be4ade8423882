// qzEntity, the message receiver every game object derives from: its type
// name and ID, the messages it handles, and its place (scene, ID) in a scene.
#pragma once

#include <cstdint>

#include "engine/core/type_record.h"
#include "engine/core/wide_string.h"

class qzScene;

// Sent to an entity when a scene adds it and when a scene removes it; no data.
QZ_MESSAGE(qzSceneAdd);
QZ_MESSAGE(qzSceneDel);

class qzEntity {
 public:
  qzEntity() = default;
  // A copy is never in a scene.
  qzEntity(const qzEntity&) : scene_(nullptr), entityId_(0) {}
  qzEntity& operator=(const qzEntity&) { return *this; }
  virtual ~qzEntity();

  virtual void GetTypeName(qzWideString& out) const = 0;
  virtual int32_t GetTypeId() const = 0;
  // The root of every handler chain: handles nothing.
  virtual bool CanHandle(int32_t id);
  virtual int32_t HandleMessage(int32_t id, void* data, int32_t size, int32_t extra);

  // Deletes the entity through its scene (deferred during a broadcast), or at
  // once when it is in no scene.
  void Destroy();

  qzScene* GetScene() const { return scene_; }
  int32_t GetId() const { return entityId_; }

 private:
  friend class qzScene;
  qzScene* scene_ = nullptr;
  int32_t entityId_ = 0;
};

// The one-byte payload of messages that carry no data.
inline uint8_t g_noMessageData = 0;
