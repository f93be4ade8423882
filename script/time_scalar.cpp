#include "engine/log/log_hub.h"
#include "engine/maths/scalar.h"
#include "script/flow_actions.h"
#include "script/serialize.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"

qzTimeScalar::qzTimeScalar() {
  QZ_REGISTER_HANDLER(s_messages, qzTriggerResetMessage.id,
                      (qzForwardRecord<qzTimeScalar, uint8_t, &qzTimeScalar::OnTriggerReset>));
  QZ_REGISTER_HANDLER(s_messages, qzTriggerMessageMessage.id,
                      (qzForwardRecord<qzTimeScalar, int32_t, &qzTimeScalar::OnTriggerMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id, (qzForwardRecord<qzTimeScalar, float, &qzTimeScalar::OnUpdate>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeLoadMessage.id,
                      (qzForwardRecord<qzTimeScalar, qzSerializeLoad, &qzTimeScalar::Load>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeSaveMessage.id,
                      (qzForwardRecord<qzTimeScalar, qzSerializeSave, &qzTimeScalar::Save>));
}

namespace {

void SetTimeScale(float scale) {
  if (g_gameSession) g_gameSession->timeScale = scale;
}

}  // namespace

qzTimeScalar::~qzTimeScalar() {
  if (Active()) SetTimeScale(1.0f);
}

// The scale returns when the node is told to go, not when its deletion comes
// (which may wait); it is then idle, so its deletion leaves the scale alone.
void qzTimeScalar::Release(uint8_t* unused) {
  if (Active()) SetTimeScale(1.0f);
  timer = fadeIn + wait + fadeOut;
  qzTrigger::Release(unused);
}

// Jumps to the fade out, also on an idle node.
void qzTimeScalar::OnTriggerReset(uint8_t*) {
  if (Active()) SetTimeScale(1.0f);
  timer = fadeIn + wait;
}

void qzTimeScalar::OnTriggerMessage(int32_t*) {
  if (enabled) timer = 0.0f;
}

// The step time is already scaled, so dividing by the scale counts real time.
// The targets run when the hold ends; they are fired after the scale is set,
// as the node may not outlive them.
void qzTimeScalar::OnUpdate(float* stepTime) {
  if (!Active()) return;
  const float hold = fadeIn + wait;
  const float total = hold + fadeOut;
  const float scale = g_gameSession ? g_gameSession->timeScale : 1.0f;
  const bool holding = timer < hold;
  timer += scale > 0.0f ? *stepTime / scale : *stepTime;
  const bool holdEnds = holding && timer >= hold;
  float blend = 0.0f;
  if (timer < fadeIn) blend = timer / fadeIn;
  else if (timer < hold) blend = 1.0f;
  else if (timer < total) blend = 1.0f - (timer - hold) / fadeOut;
  float next = LerpClamped(1.0f, scalar, blend);
  if (!(next >= kMinTimeScale)) next = kMinTimeScale;
  if (next > kMaxTimeScale) next = kMaxTimeScale;
  SetTimeScale(next);
  ConsolePrintf(g_logHub, "Timer = %.2f", timer);
  ConsolePrintf(g_logHub, "Fadein = %.2f", fadeIn);
  ConsolePrintf(g_logHub, "Wait = %.2f", wait);
  ConsolePrintf(g_logHub, "Fadeout = %.2f", fadeOut);
  ConsolePrintf(g_logHub, "%.2f", next);
  if (holdEnds) FireTargets(false);
}

void qzTimeScalar::Save(qzSerializeSave* writer) {
  writer->WriteFloat(scalar);
  writer->WriteFloat(fadeIn);
  writer->WriteFloat(wait);
  writer->WriteFloat(fadeOut);
  qzTrigger::Save(writer);
}

void qzTimeScalar::Load(qzSerializeLoad* reader) {
  scalar = reader->ReadFloat();
  fadeIn = reader->ReadFloat();
  wait = reader->ReadFloat();
  fadeOut = reader->ReadFloat();
  timer = fadeIn + wait + fadeOut;
  qzTrigger::Load(reader);
}
