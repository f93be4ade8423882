// The ".QZC" car definition file: "QZ2", two header words, the version, then
// the tuning values in a fixed order; values added in later versions are
// present from their version on and take their defaults before it.
#include <cstring>

#include "engine/files/read_stream.h"
#include "engine/files/write_stream.h"
#include "vehicles/car/car_type.h"

namespace {

// A count of floats: refused when it is negative or more than the bytes left
// can hold, before anything is allocated.
bool ReadFloats(qzReadStream& s, std::vector<float>& out, const char* what) {
  const int32_t count = s.ReadInt();
  if (s.Overrun()) return false;
  if (count < 0 || count > s.Remaining() / 4)
    return s.Refuse("%hs count %d does not fit in the %d bytes left", what, count, s.Remaining());
  out.resize(static_cast<size_t>(count));
  for (float& f : out) f = s.ReadFloat();
  return true;
}

}  // namespace

bool ReadCarFile(qzReadStream& s, qzCarFileValues& out) {
  if (!s.ReadTag("QZ2", 10)) return false;
  s.ReadInt();  // the two header words say nothing a reader needs
  s.ReadInt();
  const int32_t version = s.ReadInt();
  if (version < 0 || version > kCarFileVersion)
    return s.Refuse("version %d is not one of 0 to %d", version, kCarFileVersion);

  // Read into a scratch record: a refused file changes nothing.
  qzCarFileValues v;
  v.nameKey = s.ReadInt();
  const int32_t gearsAt = s.Tell();
  v.forwardGears = s.ReadInt();
  if (!ReadFloats(s, v.gearRatios, "the gear ratio")) return false;
  if (v.forwardGears < 1 || v.forwardGears != static_cast<int32_t>(v.gearRatios.size()) - 2)
    return s.RefuseAt(gearsAt, "%d forward gears do not go with %d gear ratios", v.forwardGears,
                      static_cast<int32_t>(v.gearRatios.size()));
  v.differentialRatio = s.ReadFloat();
  v.transmissionEfficiency = s.ReadFloat();
  const int32_t torqueAt = s.Tell();
  if (!ReadFloats(s, v.torqueCurve, "the torque")) return false;
  if (v.torqueCurve.empty()) return s.RefuseAt(torqueAt, "the torque curve has no entry");
  v.torqueScale = version >= 3 ? s.ReadFloat() : 1.0f;
  v.rollFriction = s.ReadFloat();
  v.aeroFriction = s.ReadFloat();
  v.rotationalFriction = s.ReadFloat();
  v.spare = s.ReadFloat();
  v.mass = s.ReadFloat();
  v.trafficMultiplier = s.ReadInt();
  v.parkedMultiplier = s.ReadInt();
  v.brakePower = 1.0f;
  if (version >= 1) {
    v.brakePower = s.ReadFloat();
    v.suspensionErp = s.ReadFloat();
    v.suspensionCfm = s.ReadFloat();
  }
  v.steeringAngle = version >= 2 ? s.ReadFloat() : 0.66f;
  v.accel1PitchRpm = 6000.0f;
  v.accel2PitchRpm = 6000.0f;
  v.accel2MinRpm = 3000.0f;
  v.accel2MaxRpm = 6000.0f;
  v.accel2MaxVolume = 1.0f;
  if (version >= 4) {
    v.accel1PitchRpm = s.ReadFloat();
    v.accel2PitchRpm = s.ReadFloat();
    v.accel2MinRpm = s.ReadFloat();
    v.accel2MaxRpm = s.ReadFloat();
    v.accel2MinVolume = s.ReadFloat();
    v.accel2MaxVolume = s.ReadFloat();
  }
  v.collisionCfm = 0.001f;
  v.time0To100 = 3.2f;
  v.time0To160 = 7.8f;
  v.topSpeed = 322.0f;
  v.carClass = 1;
  if (version >= 5) {
    v.collisionErp = s.ReadFloat();
    v.collisionCfm = s.ReadFloat();
    v.time0To100 = s.ReadFloat();
    v.time0To160 = s.ReadFloat();
    v.topSpeed = s.ReadFloat();
  }
  // The weight came last of all but sits before the class.
  v.weight = version >= 6 ? s.ReadFloat() : v.mass;
  if (version >= 5) v.carClass = s.ReadInt();
  // A short read has kept "the file ends early" with its place.
  if (s.Overrun()) return false;
  out = std::move(v);
  return true;
}

std::vector<uint8_t> WriteCarFile(const qzCarFileValues& v) {
  qzMemoryWriteStream s;
  s.Write("QZ2", 3);
  s.WriteInt(0);
  s.WriteInt(32);
  s.WriteInt(kCarFileVersion);
  s.WriteInt(v.nameKey);
  s.WriteInt(v.forwardGears);
  s.WriteInt(static_cast<int32_t>(v.gearRatios.size()));
  for (float f : v.gearRatios) s.WriteFloat(f);
  s.WriteFloat(v.differentialRatio);
  s.WriteFloat(v.transmissionEfficiency);
  s.WriteInt(static_cast<int32_t>(v.torqueCurve.size()));
  for (float f : v.torqueCurve) s.WriteFloat(f);
  for (float f : {v.torqueScale, v.rollFriction, v.aeroFriction, v.rotationalFriction, v.spare, v.mass})
    s.WriteFloat(f);
  s.WriteInt(v.trafficMultiplier);
  s.WriteInt(v.parkedMultiplier);
  for (float f : {v.brakePower, v.suspensionErp, v.suspensionCfm, v.steeringAngle, v.accel1PitchRpm, v.accel2PitchRpm,
                  v.accel2MinRpm, v.accel2MaxRpm, v.accel2MinVolume, v.accel2MaxVolume, v.collisionErp, v.collisionCfm,
                  v.time0To100, v.time0To160, v.topSpeed, v.weight})
    s.WriteFloat(f);
  s.WriteInt(v.carClass);
  return s.Bytes();
}
