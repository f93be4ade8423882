// The debug cameras of the session's input step: turning and moving the
// camera-mode record the camera shows, the free camera of mode 16 and the
// overview camera of mode 15.
#include <algorithm>

#include "characters/character.h"
#include "engine/core/command_line.h"
#include "engine/input/input.h"
#include "engine/log/log_hub.h"
#include "engine/maths/matrix.h"
#include "vehicles/camera/entity_camera.h"
#include "vehicles/car/car.h"
#include "vehicles/car/car_type.h"
#include "vehicles/drivers/player.h"
#include "world/session/developer_tools.h"

namespace {

constexpr float kDegreesPerRadian = 57.29578f;

// DirectInput key codes.
enum : int32_t {
  kKeyMinus = 12,
  kKeyW = 17,
  kKeyA = 30,
  kKeyD = 32,
  kKeyLeftShift = 42,
  kKeyRightShift = 54,
  kKeyPadMinus = 74,
  kKeyPadPlus = 78,
  kKeyPad1 = 79,
  kKeyPad0 = 82,
};

// The record the keys edit, or null: on foot the character's; in a car the
// camera's own for modes 10 and 11, else the car type's of the mode.
qzCamMode* EditedRecord(qzEntityCamera& camera, bool ownRecord) {
  qzPlayer* player = DeveloperLocalPlayer();
  if (!player) return nullptr;
  if (!player->inCar) {
    qzCharacter* character = player->GetCharacter();
    return character ? &character->camRecord : nullptr;
  }
  if (ownRecord) return &camera.ownRecord;
  qzCar* car = player->GetCar();
  if (!car || !car->Type() || camera.mode < 0 || camera.mode >= qzCarType::kCameraRecords) return nullptr;
  return &const_cast<qzCarType*>(car->Type())->camModes[camera.mode];
}

// Numpad + narrows the view, numpad - widens it; the record, when given,
// takes the camera's new field of view.
void FieldOfViewKeys(qzEntityCamera& camera, qzInput& input, float t, qzCamMode* record) {
  const bool narrow = input.Held(kKeyPadPlus), widen = input.Held(kKeyPadMinus);
  if (narrow) camera.SetFov(camera.Fov() - 0.5f * t);
  if (widen) camera.SetFov(camera.Fov() + 0.5f * t);
  if (!narrow && !widen) return;
  ConsolePrintf(g_logHub, "FOV = %.2f", camera.Fov() * kDegreesPerRadian);
  if (record) record->fov = camera.Fov();
}

// = pushes the far clip out by the frame's share, - pulls it in.
void FarClipKeys(qzEntityCamera& camera, qzInput& input, float t, bool print) {
  const bool further = input.Held(kKeyEquals), nearer = input.Held(kKeyMinus);
  if (further) camera.SetFarClip(camera.FarClip() * (1.0f + t));
  if (nearer) camera.SetFarClip(camera.FarClip() - camera.FarClip() * t);
  if (print && (further || nearer)) ConsolePrintf(g_logHub, "FarClipDist = %.2f", camera.FarClip());
}

// W, S, A, D along the rotation's third and first columns; numpad 1 and 0
// straight up and down.
void FlyKeys(qzVector3& position, const qzQuaternion& rotation, qzInput& input, float t) {
  const float step = (input.Held(kKeyLeftShift) ? 1875.0f : 75.0f) * t;
  qzMatrix m;
  rotation.ToMatrix(m);
  const qzVector3 back = MatrixColumn(m, 2), side = MatrixColumn(m, 0);
  if (input.Held(kKeyW)) position = position + back * -step;
  if (input.Held(kKeyS)) position = position + back * step;
  if (input.Held(kKeyA)) position = position + side * step;
  if (input.Held(kKeyD)) position = position + side * -step;
  if (input.Held(kKeyPad1)) position.y += step;
  if (input.Held(kKeyPad0)) position.y -= step;
}

struct OverviewState {
  bool made = false;
  qzQuaternion orientation;
  qzVector3 position;
  float worldScale = 0.0f;
  float zoom = 2.0f;
};
OverviewState g_overview;

}  // namespace

qzEntityCamera* qzOverviewCamera = nullptr;

void RunCameraRecordEditing(qzEntityCamera& camera, qzInput& input, float t) {
  if (!EditsCameraRecord(camera.mode)) return;
  const bool ownRecord = camera.mode == 10 || camera.mode == 11;
  qzCamMode* record = EditedRecord(camera, ownRecord);
  if (!record) return;

  const qzVector3 mouse = input.MouseDelta();
  const float perUnit = qzCameraEdit ? 0.00175f : 0.0175f;
  const qzQuaternion saved = record->rotation;
  record->rotation.RotateAboutFixedY(mouse.x * perUnit);
  record->rotation.RotateAboutNegX(mouse.y * perUnit);
  if (ownRecord) {
    // Never upside down, and never looking far down: the whole turn is undone.
    qzMatrix m;
    record->rotation.ToMatrix(m);
    if (m.m[1][1] < 0.0f || m.m[2][1] < -0.1f) record->rotation = saved;
  }
  if (!qzTestMode) return;

  qzVector3& offset = input.Held(kKeyLeftShift) || input.Held(kKeyRightShift) ? record->lookAt : record->offset;
  const float step = 10.0f * t;
  if (input.Held(kKeyPad4)) offset.x -= step;
  if (input.Held(kKeyPad6)) offset.x += step;
  if (input.Held(kKeyPageUp)) offset.y += step;
  if (input.Held(kKeyPageDown)) offset.y -= step;
  if (input.Held(kKeyPad8)) offset.z += step;
  if (input.Held(kKeyPad2)) offset.z -= step;
  FieldOfViewKeys(camera, input, t, record);
}

void RunFreeCamera(qzEntityCamera& camera, qzInput& input, float t) {
  const qzVector3 mouse = input.MouseDelta();
  camera.ownRotation.RotateAboutFixedY(mouse.x * -0.0175f);
  camera.ownRotation.RotateAboutNegX(mouse.y * -0.0175f);
  FlyKeys(camera.ownPosition, camera.ownRotation, input, t);
  FieldOfViewKeys(camera, input, t, nullptr);
  FarClipKeys(camera, input, t, true);
}

void RunOverviewCamera(qzEntityCamera& camera, qzInput& input, float t, const qzBox& worldBox) {
  OverviewState& o = g_overview;
  if (!o.made) {
    // Looking down the world's -y with +z up the screen.
    qzMatrix look;
    qzMatrix::FromForwardUp(qzVector3(0.0f, 1.0f, 0.0f), qzVector3(0.0f, 0.0f, 1.0f), look);
    o.orientation.FromMatrix(look);
    o.worldScale = std::max(worldBox.halfExtents.x, worldBox.halfExtents.z);
    o.position = worldBox.centre;
    o.zoom = 2.0f;
    o.made = true;
  }
  const qzVector3 mouse = input.MouseDelta();
  const float perUnit = o.zoom * -0.0029166667f;
  o.orientation.RotateAboutFixedY(mouse.x * perUnit);
  o.orientation.RotateAboutNegX(mouse.y * perUnit);
  o.orientation.Normalize();
  o.zoom *= 1.0f + mouse.z * (input.Held(kKeyLeftShift) ? 0.001f : 0.0001f);
  FlyKeys(o.position, o.orientation, input, t);
  FarClipKeys(camera, input, t, false);
  // Orthographic: its width and height are all the wheel changes.
  camera.SetOrthographic(true);
  qzOverviewCamera = &camera;
  camera.SetOrthographicSize(o.zoom * o.worldScale, o.zoom * o.worldScale);
  camera.SetPosition(o.position);
  camera.SetOrientation(o.orientation);
}

void LeaveOverviewCamera(qzEntityCamera& camera) {
  if (qzOverviewCamera != &camera) return;
  camera.SetOrthographic(false);
  qzOverviewCamera = nullptr;
}

void ResetOverviewCamera() {
  g_overview = OverviewState();
  qzOverviewCamera = nullptr;
}
