// The logic triggers, which shape the flow of a mission without creating
// anything (count, delay, enable, disable, junction, key, random pick, timer,
// compare), and the control item, which switches a car's boost, weapon or
// horn. Every qzTriggerMessage handler here does nothing while its node is
// disabled; the other handlers ignore the flag.
#pragma once

#include <cstdint>
#include <vector>

#include "script/trigger.h"

class qzCountTrigger : public qzTrigger {
  QZ_DECLARE_TYPE(qzCountTrigger)
  QZ_DECLARE_DISPATCH(qzCountTrigger, qzTrigger)

 public:
  qzCountTrigger();
  virtual void OnTriggerReset(uint8_t* unused);
  virtual void OnTriggerMessage(int32_t* activator);
  virtual void OnTriggerText(qzTriggerText* text);
  void Save(qzSerializeSave* writer) override;
  void Load(qzSerializeLoad* reader) override;

  // The editor's texts of the operators: "==", "!=", "<", ">", "<=", ">=",
  // "%"; unknown numbers name "==" and unknown texts parse as 0.
  static const char16_t* OperatorName(int32_t op);
  static int32_t ParseOperator(const qzWideString& text);
  // Whether count op limit holds; unknown operators never hold.
  static bool Compare(int32_t count, int32_t op, int32_t limit);

  int32_t initialCount = 0;
  int32_t limit = 0;
  int32_t op = 2;  // "<"
  int32_t count = 0;
};

class qzDelayTrigger : public qzTrigger {
  QZ_DECLARE_TYPE(qzDelayTrigger)
  QZ_DECLARE_DISPATCH(qzDelayTrigger, qzTrigger)

 public:
  qzDelayTrigger();
  virtual void OnTriggerMessage(int32_t* activator);
  // Answering the probe is what puts this node after the other targets.
  virtual void OnTriggerDelay(uint8_t* forced);
};

class qzDisableTrigger : public qzTrigger {
  QZ_DECLARE_TYPE(qzDisableTrigger)
  QZ_DECLARE_DISPATCH(qzDisableTrigger, qzTrigger)

 public:
  qzDisableTrigger();
  virtual void OnTriggerMessage(int32_t* activator);
};

class qzDummyTrigger : public qzTrigger {
  QZ_DECLARE_TYPE(qzDummyTrigger)
  QZ_DECLARE_DISPATCH(qzDummyTrigger, qzTrigger)

 public:
  qzDummyTrigger();
  virtual void OnTriggerReset(uint8_t* payload);
  virtual void OnTriggerMessage(int32_t* activator);
};

class qzEnableTrigger : public qzTrigger {
  QZ_DECLARE_TYPE(qzEnableTrigger)
  QZ_DECLARE_DISPATCH(qzEnableTrigger, qzTrigger)

 public:
  qzEnableTrigger();
  virtual void OnTriggerMessage(int32_t* activator);
};

class qzKeyTrigger : public qzTrigger {
  QZ_DECLARE_TYPE(qzKeyTrigger)
  QZ_DECLARE_DISPATCH(qzKeyTrigger, qzTrigger)

 public:
  qzKeyTrigger();
  virtual void OnUserInput(float* unused);
  virtual void OnTriggerReset(uint8_t* unused);
  virtual void OnTriggerMessage(int32_t* activator);
  void Save(qzSerializeSave* writer) override;
  void Load(qzSerializeLoad* reader) override;

  // 0 a key was pressed this frame, 1 released this frame, 2 is held.
  int32_t mode = 0;
  std::vector<int32_t> keys = {57, 156, 28};  // Space, keypad Enter, Return
  bool armed = false;
};

class qzRandomTrigger : public qzTrigger {
  QZ_DECLARE_TYPE(qzRandomTrigger)
  QZ_DECLARE_DISPATCH(qzRandomTrigger, qzTrigger)

 public:
  qzRandomTrigger();
  virtual void OnTriggerMessage(int32_t* activator);
  virtual void OnGetTriggerTarget(std::vector<int32_t>* out);
  void Save(qzSerializeSave* writer) override;
  void Load(qzSerializeLoad* reader) override;

  int32_t pickCount = 1;
};

class qzTimeTrigger : public qzTrigger {
  QZ_DECLARE_TYPE(qzTimeTrigger)
  QZ_DECLARE_DISPATCH(qzTimeTrigger, qzTrigger)

 public:
  qzTimeTrigger();
  virtual void OnTriggerReset(uint8_t* unused);
  virtual void OnUpdate(float* stepTime);
  virtual void OnTriggerMessage(int32_t* activator);
  virtual void OnTriggerText(qzTriggerText* text);
  void Save(qzSerializeSave* writer) override;
  void Load(qzSerializeLoad* reader) override;

  // "m:ss" of a time in seconds; negative times count as 0.
  static qzWideString MinutesSeconds(float seconds);

  float duration = 0.0f;
  float remaining = 0.0f;
};

class qzCompareTrigger : public qzTrigger {
  QZ_DECLARE_TYPE(qzCompareTrigger)
  QZ_DECLARE_DISPATCH(qzCompareTrigger, qzTrigger)

 public:
  qzCompareTrigger();
  virtual void OnTriggerReset(uint8_t* unused);
  virtual void OnTriggerMessage(int32_t* activator);
  void Save(qzSerializeSave* writer) override;
  void Load(qzSerializeLoad* reader) override;

  // "!=" for 1, "==" otherwise; "!=" parses as 1, anything else as 0.
  static const char16_t* OperatorName(int32_t mode);
  static int32_t ParseOperator(const qzWideString& text);

  int32_t mode = 0;  // 0 "==", 1 "!="
  std::vector<int32_t> secondSources;
  std::vector<int32_t> firstSources;
  std::vector<int32_t> alternateTargets;
};

class qzControlItem : public qzTrigger {
  QZ_DECLARE_TYPE(qzControlItem)
  QZ_DECLARE_DISPATCH(qzControlItem, qzTrigger)

 public:
  qzControlItem();
  virtual void OnTriggerMessage(int32_t* activator);
  void Save(qzSerializeSave* writer) override;
  void Load(qzSerializeLoad* reader) override;

  std::vector<int32_t> subjects;
  int32_t item = 2;    // 0 boost, 1 special (no effect), 2 weapon, 3 horn
  int32_t action = 1;  // 0 stop, 1 start
  int32_t driverTargetSource = 0;
  uint8_t lastEntityOnly = 0;

 private:
  void ApplyTo(int32_t id);
};
