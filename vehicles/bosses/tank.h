// The tank boss: a placeholder that a mission's spawn action puts into the
// game scene like the other bosses. It has no body, no model and no
// behaviour, and answers none of the queries other entities make.
#pragma once

#include "engine/core/scene.h"

class qzCarType;

class qzTank : public qzEntity {
  QZ_DECLARE_TYPE(qzTank)
  QZ_DECLARE_DISPATCH(qzTank, qzEntity)

 public:
  // The car type is not kept; none when the catalogue is empty.
  explicit qzTank(const qzCarType* type);

  // Each of these does nothing.
  virtual int32_t OnSceneAdd(void* data);
  virtual int32_t OnSceneDel(void* data);
  virtual int32_t Update(void* data);
  virtual int32_t OnVisTest(void* data);
  virtual int32_t OnRender(void* data);
  // Leaves the scene on qzGameReset: the loading screen gives each mission
  // the scene's numbering anew, so a tank kept over it would hold an ID the
  // next mission hands to another entity.
  virtual int32_t Release(void* data);
};
