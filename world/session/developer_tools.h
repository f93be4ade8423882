// The developer tools of the game session: the switches its console commands
// set and its debug keys read, the command factories the session registers
// from, the camera-mode record they edit, the top-view image generators and
// the placement message to editor nodes.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/mlp.h"
#include "engine/core/wide_string.h"
#include "engine/maths/quaternion.h"
#include "engine/maths/small_types.h"

class qzCamera;
class qzCar;
class qzInput;
class qzCharacter;
class qzEntityCamera;
class qzPlayer;
class qzScene;
class qzSkySet;
class qzWorldScene;
struct qzCamMode;
struct qzTriggerSendOrientation;

// Process-wide switches and values of the developer commands; off, light 1.
extern bool qzCameraEdit;        // "CAMEDIT": the camera-edit keys work on the record
extern bool qzLightEdit;         // "LIGHTEDIT": the numpad turns the selected light
extern int32_t qzSelectedLight;  // "SETLIGHT": 0 .. 5 in the set's light table
extern bool qzFlareEdit;         // "LENSFLARE": the numpad turns the flare

// The commands of each group by name; null for a name the group lacks.
std::unique_ptr<qzConsoleCommand> MakeLightingCommand(const char16_t* name);
std::unique_ptr<qzConsoleCommand> MakeCameraCommand(const char16_t* name);
std::unique_ptr<qzConsoleCommand> MakeSimulationCommand(const char16_t* name);

// What the commands and keys act on; null when there is none.
qzPlayer* DeveloperLocalPlayer();
qzEntityCamera* DeveloperCamera();
qzSkySet* DeveloperSkySet();
// The car the local player sits in, or the character it walks as, by its
// in-car flag; null for the other.
qzCar* DeveloperLocalCar();
qzCharacter* DeveloperLocalCharacter();

// The camera-mode record the commands edit: in a car the car type's record
// of the camera's mode, on foot the character's. Null, with a line that
// starts with the command's name, when there is none.
qzCamMode* CurrentCamModeRecord(const char* command);

// The number at the start of the argument as a float; false, with a line,
// when it is not finite (NaN and infinity must not reach the game).
bool ReadFiniteArgument(const char* command, const qzWideString& arguments, float& out);

// The camera's rotation with its roll taken out: it looks the same way with
// the world's up as its up.
qzQuaternion LevelCameraRotation(const qzQuaternion& rotation);

// The two top views of the whole world box, rendered by a copy of the camera
// (or a default one) looking straight down: the map (passes 1 to 31 on blue,
// the longer side 2048 pixels) and the shadow picture (passes 0 to 31 on
// white, 2048 x 2048 over the longer side). Written as an uncompressed
// 32-bit TGA. False, with a line naming the file, when the world box is
// empty, a side would be under one pixel, the target cannot be made or the
// file cannot be written.
enum class qzWorldImage { Map, Shadow };
bool GenerateWorldImage(qzWorldScene& world, const qzCamera* source, qzWorldImage kind, const qzWideString& path);
bool GenerateWorldMap(qzWorldScene& world, const qzCamera* source);     // "GeneratedMap.TGA"
bool GenerateWorldShadow(qzWorldScene& world, const qzCamera* source);  // "GeneratedShadow.TGA"

// Delivers the placement to one entity of the scene; nothing for an ID of 0,
// a null scene or an unknown ID. The entity's result, or 0.
int32_t SendOrientationToEntity(qzScene* scene, int32_t id, qzTriggerSendOrientation* payload);

// The debug cameras, run by the session's input step with the frame time t.
// A camera edits its mode's record in modes 10 and 11, or below 10 with
// "CAMEDIT" on; the input step asks before it calls.
inline bool EditsCameraRecord(int32_t mode) { return mode == 10 || mode == 11 || (qzCameraEdit && mode < 10); }
// Mouse turning of the camera-mode record (with the offset and field-of-view
// keys in test mode) while the camera edits one.
void RunCameraRecordEditing(qzEntityCamera& camera, qzInput& input, float t);
// Mode 16: the camera's own pose flown with the mouse and W, A, S, D.
void RunFreeCamera(qzEntityCamera& camera, qzInput& input, float t);
// Mode 15: an orthographic view from above the world's centre, turned with
// the mouse and zoomed with the wheel; it keeps its state between uses.
void RunOverviewCamera(qzEntityCamera& camera, qzInput& input, float t, const qzBox& worldBox);
// The camera mode 15 made orthographic, until it leaves that mode.
extern qzEntityCamera* qzOverviewCamera;
// A camera that left mode 15 sees in perspective again.
void LeaveOverviewCamera(qzEntityCamera& camera);
// Forgets the overview's state (a new world, a test).
void ResetOverviewCamera();
