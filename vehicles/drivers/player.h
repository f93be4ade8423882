// qzPlayer, one participant of a game (the local player, an opponent, a
// racer, a traffic car, a remote player): it knows its car and its on-foot
// character by entity ID, occupies one of them, and forwards every query
// about where it is and how to view it to the one it occupies, so scripts,
// cameras and weapons follow it through car changes and on foot.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/scene.h"
#include "engine/maths/small_types.h"

class qzCar;
class qzCharacter;
struct qzOrientation;
struct qzTargetMessage;
struct qzGetGeometry;
struct qzCamOrientation;
struct qzCamModeOverride;
struct qzCamMode;
struct qzEntityListener;
struct qzEntityKilled;

class qzPlayer : public qzEntity {
  QZ_DECLARE_TYPE(qzPlayer)

 public:
  qzPlayer();

  // The table's handler gives the answer, not the table: a query about an
  // absent body is answered 0, so the asker keeps its own values.
  bool CanHandle(int32_t id) override { return s_messages.Find(id) != nullptr || qzEntity::CanHandle(id); }
  int32_t HandleMessage(int32_t id, void* data, int32_t size, int32_t extra) override;

  // The bodies found by ID in the player's scene, or null.
  qzCar* GetCar() const;
  qzCharacter* GetCharacter() const;
  // Leaves the old body's listener list and joins the new one's, so the
  // player always hears of its bodies' deaths.
  void SetCar(int32_t id);
  void SetCharacter(int32_t id);
  // Whether the occupied body reads health 0; an absent body is dead.
  bool IsDead() const;

  // Leaves the scene, which deletes the player.
  virtual void Release();
  virtual void OnSceneAdd() {}
  // Deletes both bodies from the scene.
  virtual void OnSceneDel();
  // Each forwards the record to the occupied body and returns its result
  // (0 when the body is absent).
  virtual int32_t OnCamOrientation(qzCamOrientation* record);
  virtual int32_t OnOrientation(qzOrientation* record);
  virtual int32_t OnTargetMessage(qzTargetMessage* record);
  virtual int32_t OnGetGeometry(qzGetGeometry* record);
  virtual int32_t OnCamModeOverride(qzCamModeOverride* record);
  virtual int32_t OnCamMode(qzCamMode* record);
  virtual void OnAddEntityListener(const qzEntityListener* record);
  virtual void OnDelEntityListener(const qzEntityListener* record);
  // Reports the death of the occupied body to every listener.
  virtual void OnEntityKilled(const qzEntityKilled* record);

  // The ID forwarded messages go to: the car in it, else the character.
  int32_t OccupiedId() const { return inCar ? carId : characterId; }

  std::vector<int32_t> listeners;  // told of the player's death
  qzWideString name;
  qzColour colour{1.0f, 1.0f, 1.0f, 1.0f};
  int32_t characterId = 0;
  int32_t carId = 0;
  int32_t driverId = 0;  // written by the driver
  uint8_t inCar = 1;     // set: in the car; clear: on foot

 protected:
  static inline qzMessageTable<qzPlayer> s_messages;

 private:
  int32_t Forward(int32_t messageId, void* record, int32_t size);
  void Listen(int32_t oldId, int32_t newId);
};
