// qzCarType, one kind of car: the tuning values of its ".QZC" definition file
// under "Vehicles", and what its folder of the same name holds (chassis
// models, skins, sounds, the mount points the chassis tapes mark, camera
// modes). The car catalogue (car_catalogue.h) owns one per file.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/wide_string.h"
#include "engine/maths/small_types.h"
#include "engine/maths/vector3.h"
#include "vehicles/camera/cam_mode.h"

class qzReadStream;
class qzTexture;
class qzMesh;
struct qzMatrix;

// Why a car entity must not be made of a type.
enum : uint32_t {
  qzCarTypeBadFile = 1u << 0,  // the definition file was refused
  qzCarTypeNoBody = 1u << 1,   // its chassis has no "CAR*" node
  qzCarTypeNoWheel = 1u << 2,  // its chassis lacks one of "WHEEL_1" to "WHEEL_4"
};

struct qzCarSkin {
  qzCarSkin();
  ~qzCarSkin();
  qzCarSkin(qzCarSkin&&) noexcept;
  qzCarSkin& operator=(qzCarSkin&&) noexcept;

  qzWideString key;  // "_" and the skin's file name without extension
  std::unique_ptr<qzTexture> texture;
};

struct qzCarMount {
  qzVector3 point;
  qzVector3 direction;  // unit length
};

struct qzSirenMount {
  qzVector3 point;
  float length = 0.0f;  // of the tape
  int32_t colour = 0;   // 0 red, 1 blue
};

struct qzCarLightMount {
  qzVector3 point;
  qzColour colour{1.0f, 1.0f, 1.0f, 1.0f};
};

// The values of a ".QZC" file, in file order.
// The values of a ".QZC" file, in file order; zero in a new type. A file too
// old to hold a value gets the value's default when it is read.
struct qzCarFileValues {
  int32_t nameKey = 0;  // the display name's language key
  int32_t forwardGears = 0;
  std::vector<float> gearRatios;  // reverse, neutral, then the forward gears
  float differentialRatio = 0.0f;
  float transmissionEfficiency = 0.0f;
  std::vector<float> torqueCurve;  // entry i at i x 500 rpm
  float torqueScale = 0.0f;
  float rollFriction = 0.0f;
  float aeroFriction = 0.0f;
  float rotationalFriction = 0.0f;
  float spare = 0.0f;  // stored and written back; nothing reads it
  float mass = 0.0f;
  int32_t trafficMultiplier = 0;
  int32_t parkedMultiplier = 0;
  float brakePower = 0.0f;
  float suspensionErp = 0.0f;
  float suspensionCfm = 0.0f;
  float steeringAngle = 0.0f;  // radians
  float accel1PitchRpm = 0.0f;
  float accel2PitchRpm = 0.0f;
  float accel2MinRpm = 0.0f;
  float accel2MaxRpm = 0.0f;
  float accel2MinVolume = 0.0f;
  float accel2MaxVolume = 0.0f;
  float collisionErp = 0.0f;
  float collisionCfm = 0.0f;
  float time0To100 = 0.0f;  // the showroom's values
  float time0To160 = 0.0f;
  float topSpeed = 0.0f;
  float weight = 0.0f;
  int32_t carClass = 0;
};

// The version written, and the oldest and newest read.
constexpr int32_t kCarFileVersion = 6;

// Reads the values of a ".QZC" file from its first byte. A refused file
// (false) leaves out as it was; the stream's refusal says why and where.
bool ReadCarFile(qzReadStream& stream, qzCarFileValues& out);
// The bytes of a version 6 file.
std::vector<uint8_t> WriteCarFile(const qzCarFileValues& values);

class qzCarType : public qzCarFileValues {
 public:
  qzCarType();
  ~qzCarType();
  qzCarType(const qzCarType&) = delete;
  qzCarType& operator=(const qzCarType&) = delete;

  // Reads "Vehicles\<fileName>" and, unless dataOnly, the car's folder.
  void Load(const qzWideString& fileName, bool dataOnly);
  // Writes "Vehicles\<name>.QZC" whole (version 6) or not at all; on failure
  // logs "%s cannot be written" and returns false.
  bool Save() const;

  // Draws the model with the box bottom at the matrix origin.
  void DrawModel(qzMesh& model, const qzMatrix& matrix, int32_t pass) const;
  // The front-end preview: passes 1 to 30.
  void DrawModelAllPasses(qzMesh& model, const qzMatrix& matrix) const;

  bool IsUsable() const { return faults == 0; }

  int32_t nameHash = 0;
  qzWideString name;
  uint32_t faults = 0;

  std::vector<qzWideString> chassisModels;
  std::vector<qzWideString> lodModels;
  qzWideString wreckModel;
  std::vector<qzCarSkin> skins;

  qzVector3 boxCentre;
  qzVector3 boxHalfSize;
  qzVector3 wheelPosition[4];
  float wheelRadius[4] = {};
  qzVector3 frontAxleCentre;
  qzVector3 rearAxleCentre;
  qzVector3 wheelBaseCentre;

  qzVector3 missilePoint{0.0f, 10.0f, 0.0f};
  qzVector3 missileDirection;
  std::vector<qzCarMount> rockets;  // rocket n is entry n - 1
  std::vector<qzCarMount> flamers;
  qzVector3 minigunStart;
  qzVector3 minigunEnd;
  qzVector3 minePoint{0.0f, 0.0f, 10.0f};
  qzVector3 driverSeat;
  std::vector<qzVector3> boostFlames;
  std::vector<qzSirenMount> sirens;
  std::vector<qzVector3> trails;
  std::vector<qzCarLightMount> headlights;
  std::vector<qzCarLightMount> brakeLights;
  std::vector<qzCarLightMount> rearLights;

  // One camera-mode record for each of the car camera's modes 0 to 3.
  static constexpr int32_t kCameraRecords = 4;
  qzCamMode camModes[kCameraRecords];

 private:
  void LoadFolder();
  void TakeChassis();
};
