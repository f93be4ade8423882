// Nodes that steer the flow of a mission rather than the world: wiping the
// running mission (qzScriptClean), loading another mission file into the
// game (qzScriptLink), scaling game time with a fade in, a hold and a fade
// out (qzTimeScalar), and a comment for the editor that passes its trigger on
// (qzTextNote).
#pragma once

#include <cstdint>
#include <vector>

#include "script/trigger.h"

// On a network client the activator is a phase code: the host relays the
// trigger with 0 (destroy the other nodes) and then with 1 (destroy the
// targets and the node itself).
class qzScriptClean : public qzTrigger {
  QZ_DECLARE_TYPE(qzScriptClean)
  QZ_DECLARE_DISPATCH(qzScriptClean, qzTrigger)

 public:
  qzScriptClean();
  virtual void OnTriggerMessage(int32_t* activator);
  void Save(qzSerializeSave* writer) override;
  void Load(qzSerializeLoad* reader) override;

  uint8_t cleanWorld = 1;    // broadcast a game reset when fired
  uint8_t destroyNodes = 1;  // destroy the mission's nodes, then the node itself

 private:
  void DestroyListed(bool targetsOnly);

  std::vector<int32_t> collected_;
  int32_t raisedDepth_ = 0;  // broadcast depths this node raised and has yet to lower
};

class qzScriptLink : public qzTrigger {
  QZ_DECLARE_TYPE(qzScriptLink)
  QZ_DECLARE_DISPATCH(qzScriptLink, qzTrigger)

 public:
  qzScriptLink();
  virtual void OnScriptLinkMessage(qzScriptLinkData* data);
  virtual void OnTriggerMessage(int32_t* activator);
  void Save(qzSerializeSave* writer) override;
  void Load(qzSerializeLoad* reader) override;

  // The file name without folder and extension.
  qzWideString scriptName;
};

class qzTimeScalar : public qzTrigger {
  QZ_DECLARE_TYPE(qzTimeScalar)
  QZ_DECLARE_DISPATCH(qzTimeScalar, qzTrigger)

 public:
  qzTimeScalar();
  ~qzTimeScalar() override;
  void Release(uint8_t* unused) override;
  virtual void OnTriggerReset(uint8_t* unused);
  virtual void OnTriggerMessage(int32_t* activator);
  virtual void OnUpdate(float* stepTime);
  void Save(qzSerializeSave* writer) override;
  void Load(qzSerializeLoad* reader) override;

  bool Active() const { return timer < fadeIn + wait + fadeOut; }

  // The lowest time scale the node sets: at 0 no fixed step would run again.
  static constexpr float kMinTimeScale = 0.01f;
  // The highest: a frame simulates one second of game time at most, so a
  // larger scale runs no faster, while the timer, which divides each step by
  // the scale, would count ever less of the real time and never end.
  static constexpr float kMaxTimeScale = 100.0f;

  float scalar = 1.0f;
  float fadeIn = 0.5f;
  float wait = 10.0f;
  float fadeOut = 0.5f;
  float timer = 11.0f;  // seconds of real time since fired
};

class qzTextNote : public qzTrigger {
  QZ_DECLARE_TYPE(qzTextNote)
  QZ_DECLARE_DISPATCH(qzTextNote, qzTrigger)

 public:
  qzTextNote();
  virtual void OnTriggerMessage(int32_t* activator);
  void Save(qzSerializeSave* writer) override;
  void Load(qzSerializeLoad* reader) override;

  qzWideString text = u"Text";
};
