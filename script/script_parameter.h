// Script parameters: code outside a mission leaves named receivers in the
// game scene (their IDs in qzScriptParameterList); a qzScriptParameter node of
// the same name, when fired, hands each receiver its target list to apply.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/scene.h"
#include "script/trigger.h"

class qzScriptParameterImplBase : public qzEntity {
  QZ_DECLARE_TYPE(qzScriptParameterImplBase)

 public:
  qzScriptParameterImplBase();
  // Only the messages of its own table: no base table stands behind it.
  bool CanHandle(int32_t id) override { return s_messages.Find(id) != nullptr; }
  int32_t HandleMessage(int32_t id, void* data, int32_t size, int32_t extra) override;

  virtual void Apply(const std::vector<int32_t>& targets) = 0;
  virtual void OnTriggerMessage(int32_t*) {}

  qzWideString name;

 protected:
  static inline qzMessageTable<qzScriptParameterImplBase> s_messages;
};

class qzScriptParameter : public qzTrigger {
  QZ_DECLARE_TYPE(qzScriptParameter)
  QZ_DECLARE_DISPATCH(qzScriptParameter, qzTrigger)

 public:
  qzScriptParameter();
  virtual void OnTriggerMessage(int32_t* activator);
  void Save(qzSerializeSave* writer) override;
  void Load(qzSerializeLoad* reader) override;

  qzWideString name;
};
