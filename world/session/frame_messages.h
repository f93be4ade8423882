// The messages that drive the game: the fixed step's qzUpdate and
// qzFinalUpdate, the input step's qzUserInput, the render passes' qzRender
// and the reset every game object answers, qzGameReset.
#pragma once

#include <cstdint>

#include "engine/core/type_record.h"

class qzCamera;

QZ_MESSAGE(qzUpdate);
QZ_MESSAGE(qzFinalUpdate);
QZ_MESSAGE(qzUserInput);
QZ_MESSAGE(qzRender);
QZ_MESSAGE(qzGameReset);

// The step length in seconds.
struct qzUpdate {
  float time = 0.0f;
};

struct qzFinalUpdate {
  float time = 0.0f;
};

// The length of the physics world's last step, in seconds.
struct qzUserInput {
  float lastStep = 0.0f;
};

// One render pass: receivers pick what they draw from the pass index or bit.
struct qzRender {
  // Names the message for the log the first time one is built.
  qzRender();
  qzRender(qzCamera* camera, int32_t pass);

  qzCamera* camera = nullptr;
  int32_t pass = 0;
  uint32_t passBit = 0;  // 1 << pass
  int32_t style = 0;     // the shader style receivers draw with
};

// 0: the session's reset (game objects go); anything else: a reload in place.
struct qzGameReset {
  uint8_t value = 0;
};
