// The developer commands on the game camera and the camera-mode records:
// where the camera is, taking the roll out, bringing the local player to it,
// and editing and saving the record of the mode it shows.
#include "characters/character.h"
#include "engine/core/format.h"
#include "engine/log/log_hub.h"
#include "vehicles/camera/cam_mode.h"
#include "vehicles/camera/entity_camera.h"
#include "vehicles/car/car.h"
#include "vehicles/car/car_type.h"
#include "vehicles/drivers/player.h"
#include "world/session/developer_tools.h"

namespace {

using Action = void (*)(const qzWideString& arguments);

class CameraCommand : public qzConsoleCommand {
 public:
  CameraCommand(const char16_t* name, Action action) : qzConsoleCommand(name), action_(action) {}
  void Execute(const qzWideString& arguments) override { action_(arguments); }

 private:
  Action action_;
};

// The game camera, or null with a line.
qzEntityCamera* Camera(const char* command) {
  qzEntityCamera* camera = DeveloperCamera();
  if (!camera) ConsolePrintf(g_logHub, "%hs: there is no game camera", command);
  return camera;
}

void Teleport(const qzWideString&) {
  qzEntityCamera* camera = Camera("TELEPORT");
  if (!camera) return;
  // Where the view is built from, not where the camera follows from.
  const qzVector3 position = camera->Position();
  if (qzCar* car = DeveloperLocalCar()) {
    // The camera's rotation turns the world into its view; the car takes
    // the opposite turn, so it faces the way the camera looks.
    qzQuaternion facing;
    camera->Orientation().Conjugate(facing);
    car->SetPlacement(position, facing, qzVector3::Zero);
  } else if (qzCharacter* character = DeveloperLocalCharacter()) {
    character->SetPosition(position);
    character->position = position;
  } else {
    ConsolePrintf(g_logHub, "TELEPORT: the local player has no car or character to move");
  }
}

void ShowLocation(const qzWideString&) {
  qzEntityCamera* camera = Camera("CAMLOC");
  if (!camera) return;
  const qzVector3& p = camera->Position();
  const qzQuaternion& q = camera->Orientation();
  ConsolePrintf(g_logHub, "Pos = %.2f, %.2f, %.2f", p.x, p.y, p.z);
  ConsolePrintf(g_logHub, "Rot = %.2f, %.2f, %.2f, %.2f", q.x, q.y, q.z, q.w);
}

void LevelCamera(const qzWideString&) {
  qzEntityCamera* camera = Camera("CAMFIX");
  if (!camera) return;
  camera->SetOrientation(LevelCameraRotation(camera->Orientation()));
  camera->ownRotation = LevelCameraRotation(camera->ownRotation);
}

void SwitchCameraEditing(const qzWideString&) { qzCameraEdit = !qzCameraEdit; }

void SetViewCar(const qzWideString& arguments) {
  if (qzCamMode* record = CurrentCamModeRecord("CAMSETVIEWCAR")) record->showTarget = qzWideToInt(arguments) != 0;
}

void SetAttached(const qzWideString& arguments) {
  if (qzCamMode* record = CurrentCamModeRecord("CAMSETATTACHED")) record->rigid = qzWideToInt(arguments) != 0;
}

void SaveCamera(const qzWideString&) {
  qzPlayer* player = DeveloperLocalPlayer();
  if (!player) {
    ConsolePrintf(g_logHub, "SAVECAM: there is no local player");
    return;
  }
  if (player->inCar) {
    qzCar* car = player->GetCar();
    if (!car || !car->Type()) {
      ConsolePrintf(g_logHub, "SAVECAM: the local player has no car");
      return;
    }
    const qzCarType& type = *car->Type();
    // SaveCamModeFile names a file it cannot write; the rest are still tried.
    for (int32_t n = 1; n <= 4; ++n) {
      qzWideString path;
      qzFormat(path, "Vehicles\\%s\\%d.CAM", type.name, n);
      SaveCamModeFile(path, type.camModes[n - 1]);
    }
    return;
  }
  qzCharacter* character = player->GetCharacter();
  if (!character) {
    ConsolePrintf(g_logHub, "SAVECAM: the local player has no character");
    return;
  }
  if (character->folder.empty()) {
    ConsolePrintf(g_logHub, "SAVECAM: the character has no folder");
    return;
  }
  qzWideString path;
  qzFormat(path, "%s\\1.CAM", character->folder);
  SaveCamModeFile(path, character->camRecord);
}

const struct {
  const char16_t* name;
  Action action;
} kCameraCommands[] = {
    {u"TELEPORT", &Teleport},           {u"CAMLOC", &ShowLocation},      {u"CAMFIX", &LevelCamera},
    {u"CAMEDIT", &SwitchCameraEditing}, {u"CAMSETVIEWCAR", &SetViewCar}, {u"CAMSETATTACHED", &SetAttached},
    {u"SAVECAM", &SaveCamera},
};

}  // namespace

std::unique_ptr<qzConsoleCommand> MakeCameraCommand(const char16_t* name) {
  const qzWideString wanted = name;
  for (const auto& entry : kCameraCommands)
    if (wanted == entry.name) return std::make_unique<CameraCommand>(entry.name, entry.action);
  return nullptr;
}
