// The fixed step: whatever the frame rate, the world advances in steps of
// 1 / rate seconds, each with its own input step, physics step, qzUpdate and
// qzFinalUpdate. The arithmetic is in 32-bit floats, so the step counts of
// the frames are the same on every machine.
#include <cmath>

#include "engine/core/scene.h"
#include "framework/core/engine.h"
#include "world/city/path_graph.h"
#include "world/city/world_geometry.h"
#include "world/city/world_render.h"
#include "world/session/frame_messages.h"
#include "world/session/world_scene.h"

namespace {

float g_rate = 75.0f;
float g_accumulator = 0.0f;

}  // namespace

float qzSimulationRate() { return g_rate; }

bool qzSetSimulationRate(float stepsPerSecond) {
  if (!(stepsPerSecond > 0.0f) || !std::isfinite(stepsPerSecond)) return false;
  g_rate = stepsPerSecond;
  return true;
}

float qzStepAccumulator() { return g_accumulator; }

void qzSetStepAccumulator(float seconds) { g_accumulator = seconds; }

void qzWorldScene::FixedStep(qzCamera*, float frameTime) {
  // A frame after a stall simulates one second at most; a time that is not a
  // positive number (NaN included) adds nothing, so the sum stays finite.
  if (frameTime > 0.0f) g_accumulator += frameTime < 1.0f ? frameTime : 1.0f;
  // A step that hands the engine to another state (a mission's end opening
  // the hub) is the game's last of the frame: the steps after it would run a
  // game nobody plays any more, and what they created would take the IDs the
  // hub has just begun to hand out again, where the next mission's players
  // must go. The rest of the frame's time is dropped with them.
  const MLP* const running = g_engine ? g_engine->CurrentMLP() : nullptr;
  // The last step may overshoot: the negative remainder shortens the next frame.
  while (g_accumulator > 0.0f) {
    const float step = 1.0f / g_rate;
    if (g_engine) g_engine->ProcessInput(step);
    physics_.Collide();
    physics_.Step(step * physicsTimeFactor);
    qzUpdate update{step};
    if (updateGroup_) updateGroup_->Send(qzUpdateMessage.id, &update, static_cast<int32_t>(sizeof update), 0);
    qzFinalUpdate finalUpdate{step};
    if (finalUpdateGroup_)
      finalUpdateGroup_->Send(qzFinalUpdateMessage.id, &finalUpdate, static_cast<int32_t>(sizeof finalUpdate), 0);
    g_accumulator -= step;
    if (g_engine && g_engine->CurrentMLP() != running) {
      g_accumulator = 0.0f;
      break;
    }
  }
  if (worldGeometry) worldGeometry->ProcessForces(frameTime);
}
