/*
 * Runs a timed camera shot from its trigger to the firing of its targets. A trigger resets the
 * clock, gives the camera a target and makes this node the active one; updates then add the step
 * time, set the view from the elapsed time and end the shot once the blends in use are past their
 * length. Nodes share s_active, so a newer trigger stops an older shot at that shot's next update.
 */
#include "script/camera_node.h"

#include <cmath>

#include "engine/maths/matrix.h"
#include "engine/maths/scalar.h"
#include "framework/core/engine.h"
#include "render/video/video.h"
#include "script/messages/orientation_message.h"
#include "script/node_checks.h"
#include "script/serialize.h"
#include "vehicles/camera/entity_camera.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"

namespace {

// How far a blend of that length has come. A length that is 0, negative or
// not finite counts as run out at once: dividing by it would make the
// camera's place and view NaN.
struct Blend {
  float share;  // what the curve takes, the end for a blend run out at once
  bool done;    // past its end
};

// The test is negated so that a NaN length fails it too. A blend is done only beyond its length: 5
// s into 5 s gives share 1 and not done, and the next step ends it.
Blend Progress(float elapsed, float length) {
  if (!(length > 0.0f) || !std::isfinite(length)) return {1.0f, true};
  const float t = elapsed / length;
  return {t, t > 1.0f};
}

qzEntityCamera* GameCamera() { return g_gameSession ? g_gameSession->camera : nullptr; }

}  // namespace

// Not owned, and still set after a shot has ended, until another trigger or the destructor changes
// it.
qzCreateCamera* qzCreateCamera::s_active = nullptr;

qzCreateCamera::qzCreateCamera() {
  QZ_REGISTER_HANDLER(s_messages, qzTriggerResetMessage.id,
                      (qzForwardRecord<qzCreateCamera, uint8_t, &qzCreateCamera::OnTriggerReset>));
  QZ_REGISTER_HANDLER(s_messages, qzTriggerMessageMessage.id,
                      (qzForwardRecord<qzCreateCamera, int32_t, &qzCreateCamera::OnTriggerMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id,
                      (qzForwardRecord<qzCreateCamera, float, &qzCreateCamera::OnUpdate>));
  QZ_REGISTER_HANDLER(s_messages, qzTriggerRenderMessage.id,
                      (qzForwardRecord<qzCreateCamera, qzTriggerRender, &qzCreateCamera::OnTriggerRender>));
  QZ_REGISTER_HANDLER(s_messages, qzRenderMessage.id,
                      (qzForwardRecord<qzCreateCamera, qzRender, &qzCreateCamera::OnRender>));
  QZ_REGISTER_HANDLER(s_messages, qzTriggerOrientationMessage.id,
                      (qzForwardRecord<qzCreateCamera, qzOrientation, &qzCreateCamera::OnTriggerOrientation>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeLoadMessage.id,
                      (qzForwardRecord<qzCreateCamera, qzSerializeLoad, &qzCreateCamera::Load>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeSaveMessage.id,
                      (qzForwardRecord<qzCreateCamera, qzSerializeSave, &qzCreateCamera::Save>));
}

qzCreateCamera::~qzCreateCamera() {
  // Active() hands this pointer out, so it must not outlive the node.
  if (s_active == this) s_active = nullptr;
}

float qzCreateCamera::BlendCurve(float t, bool smoothStart, bool smoothEnd) {
  // sin(pi t + 1.5 pi) equals -cos(pi t), so this rises from 0 to 1 with flat ends; at t = 0.25 it
  // is about 0.146.
  const float eased = (std::sin(kPi * t + 1.5f * kPi) + 1.0f) * 0.5f;
  const float a = smoothStart ? eased : t;
  const float b = smoothEnd ? eased : t;
  // Weighting by t lets the start's choice rule early and the end's late. At t = 0.25 with only
  // the start eased, a = 0.146 and b = 0.25 give about 0.172.
  return a + (b - a) * Clamp(t, 0.0f, 1.0f);
}

// Stops the shot without firing the targets.
void qzCreateCamera::OnTriggerReset(uint8_t*) { running_ = false; }

void qzCreateCamera::OnTriggerMessage(int32_t* activator) {
  if (!enabled) return;
  // The relay goes out ahead of OnUpdate below, which may already fire the targets.
  if (g_gameSession && g_gameSession->IsHost()) RelayTriggerToClients(GetId(), *activator);
  elapsed_ = 0.0f;
  qzScene* scene = GetScene();
  int32_t target = LastAnswered(scene, targetSource);
  // Without a source, or with one that gives no answer, the target comes from the activator.
  if (!target) target = LastAnswered(scene, *activator);
  if (qzEntityCamera* camera = GameCamera()) {
    // A camera in free mode keeps it; OnUpdate goes by the camera's mode, not the node's.
    if (camera->mode != qzEntityCamera::kFreeMode) camera->mode = mode;
    camera->targetId = target;
  }
  running_ = true;
  s_active = this;
  float still = 0.0f;
  // A zero step shows the start of the shot now rather than at the next update. running_ and
  // s_active must be set first, or OnUpdate would return without doing anything.
  OnUpdate(&still);
  qzEntityCamera* camera = GameCamera();
  if (camera && camera->mode != kPathMode) {
    // The camera places itself at its target in its follow step.
    qzFinalUpdate step;
    camera->HandleMessage(qzFinalUpdateMessage.id, &step, static_cast<int32_t>(sizeof step), 0);
    // Sets the field of view again after the follow step; if the first call ended the shot, this
    // returns at once.
    OnUpdate(&still);
  }
}

void qzCreateCamera::OnUpdate(float* stepTime) {
  if (!running_) return;
  // Another node has been triggered since: give up without touching the camera or firing the
  // targets.
  if (s_active != this) {
    running_ = false;
    return;
  }
  elapsed_ += *stepTime;
  qzEntityCamera* camera = GameCamera();
  // Stays true when no path is driven, so a look at an entity ends on fovTime alone.
  bool pathDone = true;
  if (camera && camera->mode == kPathMode && targetSource == 0) {
    const Blend p = Progress(elapsed_, positionTime);
    const Blend r = Progress(elapsed_, rotationTime);
    camera->SetPosition(Lerp(startPosition, endPosition, BlendCurve(p.share, smoothStart[0], smoothEnd[0])));
    qzQuaternion turned;
    startRotation.Slerp(endRotation, BlendCurve(r.share, smoothStart[1], smoothEnd[1]), turned);
    camera->SetRotation(turned);
    pathDone = p.done && r.done;
  }
  // Without a camera the clock still runs, and the targets fire once fovTime is past.
  const Blend f = Progress(elapsed_, fovTime);
  if (camera) camera->SetFov(LerpClamped(startFov, endFov, BlendCurve(f.share, smoothStart[2], smoothEnd[2])));
  if (f.done && pathDone) {
    // Cleared before the targets fire: if one of them triggers this node again, clearing it
    // afterwards would stop the new run.
    running_ = false;
    FireTargets(false);
  }
}

void qzCreateCamera::OnTriggerOrientation(qzOrientation* out) {
  out->position = startPosition;
  out->rotation = startRotation;
}

void qzCreateCamera::OnTriggerRender(qzTriggerRender*) {
  qzVideo* video = g_engine ? g_engine->Video() : nullptr;
  if (!video) return;
  const qzColour axes[3] = {{1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}};
  for (const auto* key : {&startPosition, &endPosition}) {
    const qzQuaternion& rotation = key == &startPosition ? startRotation : endRotation;
    qzMatrix turn;
    turn.SetRotation(rotation);
    // The third, second and first axes, ten units each.
    for (int i = 0; i < 3; ++i) {
      // i picks the colour and axis the matrix row: red shows row 2, green row 1, blue row 0.
      const int axis = 2 - i;
      const qzVector3 along(turn.m[axis][0], turn.m[axis][1], turn.m[axis][2]);
      video->DrawDebugLine(*key, *key + along * 10.0f, axes[i]);
    }
  }
  video->DrawDebugLine(startPosition, endPosition, qzColour{1.0f, 1.0f, 1.0f, 1.0f});
}

void qzCreateCamera::OnRender(qzRender*) {}

// Load reads these back by position, so both must keep one order and a new field needs a version
// test there.
void qzCreateCamera::Save(qzSerializeSave* writer) {
  writer->WriteObjectRef(targetSource);
  writer->WriteInt(mode);
  writer->WriteVector(startPosition);
  writer->WriteQuaternion(startRotation);
  writer->WriteFloat(startFov);
  writer->WriteVector(endPosition);
  writer->WriteQuaternion(endRotation);
  writer->WriteFloat(endFov);
  writer->WriteFloat(positionTime);
  writer->WriteFloat(rotationTime);
  writer->WriteFloat(fovTime);
  for (int32_t flag : smoothStart) writer->WriteInt(flag);
  for (int32_t flag : smoothEnd) writer->WriteInt(flag);
  qzTrigger::Save(writer);
}

void qzCreateCamera::Load(qzSerializeLoad* reader) {
  reader->ReadObjectRef(targetSource);
  mode = reader->ReadInt();
  startPosition = reader->ReadVector();
  startRotation = reader->ReadQuaternion();
  startFov = reader->ReadFloat();
  endPosition = reader->ReadVector();
  endRotation = reader->ReadQuaternion();
  endFov = reader->ReadFloat();
  positionTime = reader->ReadFloat();
  rotationTime = reader->ReadFloat();
  fovTime = reader->ReadFloat();
  // Read before smoothEnd, which copies these flags for content below version 35.
  for (int32_t& flag : smoothStart) flag = reader->ReadInt();
  // Older files ease both ends alike.
  for (int i = 0; i < 3; ++i) smoothEnd[i] = reader->ContentVersion() >= 35 ? reader->ReadInt() : smoothStart[i];
  qzTrigger::Load(reader);
}
