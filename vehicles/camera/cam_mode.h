// Camera modes: the records a following camera and its target exchange
// (qzCamMode, qzCamOrientation, qzCamModeOverride) and the ".CAM" files that
// store a mode of a car type or a character.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/type_record.h"
#include "engine/core/wide_string.h"
#include "engine/maths/quaternion.h"
#include "engine/maths/vector3.h"

class qzEntityCamera;
class qzReadStream;

QZ_MESSAGE(qzCamMode);
QZ_MESSAGE(qzCamOrientation);
QZ_MESSAGE(qzCamModeOverride);

// Where a following camera stands, looks and how wide it sees. Offsets are in
// the target's look frame.
struct qzCamMode {
  qzCamMode();

  qzEntityCamera* camera = nullptr;  // the asking camera
  int32_t mode = 0;                  // the mode number asked for
  qzVector3 offset;
  qzQuaternion rotation;  // stored and saved; the follow does not use it
  qzVector3 lookAt;
  float fov = 0.0f;          // radians
  uint8_t showTarget = 0;    // 0: the target hides itself from this camera
  uint8_t rigid = 0;         // the camera is fixed to the target
  uint8_t obstacleTest = 1;  // not stored in files
  uint8_t unused = 0;
};

// Where the target is and which way it looks.
struct qzCamOrientation {
  qzCamOrientation();

  int32_t mode = 0;  // the camera's current mode
  qzVector3 position;
  qzQuaternion rotation;
  qzQuaternion lookRotation;  // the frame of the mode's offsets
  qzVector3 lead;             // the camera runs ahead by it
  qzQuaternion extraRotation;
};
static_assert(sizeof(qzCamOrientation) == 76, "qzCamOrientation is sent with its fixed size");

// In: the camera's mode; out: the mode to use.
struct qzCamModeOverride {
  qzCamModeOverride();
  int32_t mode = 0;
};

// Bytes of a ".CAM" file: "QZ2", the version, the stored fields.
constexpr int32_t kCamFileSize = 53;
constexpr int32_t kCamFileVersion = 2;

// The mode a target without a file gets: 75 degrees, target shown, not rigid.
qzCamMode DefaultCamMode();

// Reads a ".CAM" file into a constructed record. A missing file, one of 9
// bytes or less or one not starting "QZ2" gives DefaultCamMode (with "%s is
// missing!" when logMissing is set); one that ends before its fields do gives
// it too, with "%s is not a valid camera file". True when the file was read.
bool LoadCamModeFile(qzCamMode& out, const qzWideString& path, bool logMissing);
// The same over a stream from its first byte; the stream's name is the path.
bool ReadCamModeFile(qzReadStream& stream, qzCamMode& out, bool logMissing);
// The file's bytes for a record.
void WriteCamModeBytes(const qzCamMode& mode, std::vector<uint8_t>& out);
// Writes the file whole or leaves the old one; on failure logs "%s cannot be
// written" and returns false.
bool SaveCamModeFile(const qzWideString& path, const qzCamMode& mode);
