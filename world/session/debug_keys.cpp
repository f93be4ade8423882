// The developer keys of the session's input step, in the order they are
// read: the checkpoint teleport, the visibility cells, the map and shadow
// pictures, turning the flare and the selected light, placing the mission
// editor's selected nodes, and the debug cameras. Outside test mode only the
// mouse turning of camera modes 10 and 11 runs.
#include <vector>

#include "editor/editor_state.h"
#include "effects/view_ray.h"
#include "engine/core/command_line.h"
#include "engine/input/input.h"
#include "engine/maths/matrix.h"
#include "framework/core/engine.h"
#include "script/messages/orientation_message.h"
#include "script/trigger_messages.h"
#include "vehicles/camera/entity_camera.h"
#include "vehicles/car/car.h"
#include "world/environment/sky_set.h"
#include "world/session/developer_tools.h"
#include "world/session/game_session.h"
#include "world/session/session_shared.h"

namespace {

// DirectInput key codes.
enum : int32_t {
  kKeyT = 20,
  kKeyI = 23,
  kKeyM = 50,
  kKeyInsert = 210,
};

constexpr float kRayLength = 50000.0f;

// To the first checkpoint of the car's route; a checkpoint that does not
// answer leaves the origin, unturned.
void TeleportToCheckpoint(qzScene* scene) {
  qzCar* car = DeveloperLocalCar();
  if (!car || car->checkpoints.empty()) return;
  qzOrientation where;
  SendOrientation(scene, car->checkpoints.front(), &where, 0);
  car->SetPlacement(where.position, where.rotation, qzVector3::Zero);
}

// Numpad 4 and 6 turn about the world's y axis, 8 and 2 about z (the flare)
// or -x (the light), by a third of a radian per second.
void TurnFlareAndLight(qzInput& input, float t) {
  qzSkySet* set = DeveloperSkySet();
  if (!set) return;
  const float step = t / 3.0f;
  const float aboutY = (input.Held(kKeyPad6) ? step : 0.0f) - (input.Held(kKeyPad4) ? step : 0.0f);
  const float aboutOther = (input.Held(kKeyPad8) ? step : 0.0f) - (input.Held(kKeyPad2) ? step : 0.0f);
  if (aboutY == 0.0f && aboutOther == 0.0f) return;
  if (qzFlareEdit) {
    qzQuaternion turn;
    turn.RotateAboutFixedY(aboutY);
    turn.RotateAboutZ(aboutOther);
    qzMatrix m;
    turn.ToMatrix(m);
    const qzVector3 d =
        qzVector3(set->flareDirection[0], set->flareDirection[1], set->flareDirection[2]).TransformNormal(m);
    set->flareDirection[0] = d.x;
    set->flareDirection[1] = d.y;
    set->flareDirection[2] = d.z;
  }
  qzSkyLight* light = qzLightEdit ? set->Light(qzSelectedLight) : nullptr;
  if (light) {
    qzQuaternion q(light->direction[0], light->direction[1], light->direction[2], light->direction[3]);
    q.RotateAboutFixedY(aboutY);
    q.RotateAboutNegX(aboutOther);
    light->direction[0] = q.x;
    light->direction[1] = q.y;
    light->direction[2] = q.z;
    light->direction[3] = q.w;
  }
}

void SendToSelection(qzTriggerSendOrientation& payload) {
  const std::vector<int32_t> selected = qzEditorSelection;  // a node may change it
  for (int32_t id : selected) SendOrientationToEntity(qzEditorScene, id, &payload);
}

// Backspace drops the selected nodes on what lies below the camera, = puts
// them at the camera; Insert sets the flag the nodes read.
void PlaceEditorNodes(qzInput& input, qzEntityCamera* camera) {
  if (!qzEditorRunning || !camera || !qzEditorScene || qzEditorSelection.empty()) return;
  const bool drop = input.Held(kKeyBackspace), move = input.Held(kKeyEquals);
  if (!drop && !move) return;
  qzQuaternion facing;
  camera->ownRotation.Conjugate(facing);
  const uint8_t flag = input.Held(kKeyInsert) ? 1 : 0;
  if (drop) {
    qzTriggerSendOrientation payload;
    payload.position = camera->ownPosition;
    payload.rotation = facing;
    payload.flag = flag;
    qzViewRay* ray = qzShared.viewRay;
    if (ray) {
      ray->Set(camera->ownPosition, qzVector3(0.0f, -1.0f, 0.0f));
      ray->target = nullptr;
    }
    if (ray && ray->Test(nullptr, kRayLength)) {
      // Standing on the ground it hit, facing the way the camera does.
      qzMatrix facingMatrix;
      facing.ToMatrix(facingMatrix);
      const qzVector3 forward(facingMatrix.m[2][0], facingMatrix.m[2][1], facingMatrix.m[2][2]);
      qzMatrix stand;
      qzMatrix::FromUpForward(forward, ray->hitNormal, stand);
      payload.position = ray->hitPoint;
      payload.rotation.FromMatrix(stand);
    }
    SendToSelection(payload);
  }
  if (move) {
    qzTriggerSendOrientation payload;
    payload.position = camera->ownPosition;
    payload.rotation = facing;
    payload.flag = flag;
    SendToSelection(payload);
  }
}

}  // namespace

void qzGameSession::RunDebugKeys() {
  qzInput* input = g_engine ? g_engine->Input() : nullptr;
  if (!input) return;
  const float t = g_engine->FrameTime();
  if (!qzTestMode) {
    if (camera && (camera->mode == 10 || camera->mode == 11)) RunCameraRecordEditing(*camera, *input, t);
    return;
  }
  // Most steps have no key down: every key test up to the cameras, which
  // also follow the mouse, would answer false.
  if (!input->KeyboardIdle()) RunKeyboardDebugKeys(*input, t);
  if (!camera) return;
  if (EditsCameraRecord(camera->mode)) RunCameraRecordEditing(*camera, *input, t);
  if (camera->mode == qzEntityCamera::kFreeMode) RunFreeCamera(*camera, *input, t);
  if (camera->mode == qzEntityCamera::kOverviewMode) RunOverviewCamera(*camera, *input, t, world_.worldBox);
  else if (qzOverviewCamera == camera) LeaveOverviewCamera(*camera);
}

void qzGameSession::RunKeyboardDebugKeys(qzInput& input, float t) {
  if (input.Pressed(kKeyI)) TeleportToCheckpoint(scene_.get());
  if (input.Pressed(kKeyT)) qzShowVisibilityCells = !qzShowVisibilityCells;
  if (input.Held(kKeyM) && input.Pressed(kKeyReturn)) GenerateWorldMap(world_, camera);
  if (input.Held(kKeyS) && input.Pressed(kKeyReturn)) GenerateWorldShadow(world_, camera);
  TurnFlareAndLight(input, t);
  PlaceEditorNodes(input, camera);
  if (camera && camera->mode == qzEntityCamera::kFreeMode && input.Held(kKeyF1)) camera->mode = 0;
}
