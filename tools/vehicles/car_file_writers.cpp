/*
 * Writes car and camera files field by field with no padding, so the order of the calls is the
 * file format. The car writer drops fields newer than the version asked for, which shifts what
 * follows them.
 */
#include "tools/vehicles/car_file_writers.h"

#include "tools/models/byte_writer.h"

std::vector<uint8_t> WriteCarDefinition(const qzCarFileValues& v, int32_t version) {
  qzByteWriter w;
  for (char c : {'Q', 'Z', '2'}) w.Byte(static_cast<uint8_t>(c));
  w.Int(0);
  w.Int(32);
  // Follows 3 + 4 + 4 bytes, hence kCarFileVersionAt = 11; the other offsets in the header depend
  // on this order too.
  w.Int(version);
  w.Int(v.nameKey);
  w.Int(v.forwardGears);
  // The list's own length, which may differ from forwardGears: the sample car has 4 forward gears
  // and 6 ratios.
  w.Int(static_cast<int32_t>(v.gearRatios.size()));
  for (float f : v.gearRatios) w.Float(f);
  w.Float(v.differentialRatio);
  w.Float(v.transmissionEfficiency);
  w.Int(static_cast<int32_t>(v.torqueCurve.size()));
  for (float f : v.torqueCurve) w.Float(f);
  if (version >= 3) w.Float(v.torqueScale);
  for (float f : {v.rollFriction, v.aeroFriction, v.rotationalFriction, v.spare, v.mass}) w.Float(f);
  w.Int(v.trafficMultiplier);
  w.Int(v.parkedMultiplier);
  if (version >= 1) {
    for (float f : {v.brakePower, v.suspensionErp, v.suspensionCfm}) w.Float(f);
  }
  if (version >= 2) w.Float(v.steeringAngle);
  if (version >= 4) {
    for (float f :
         {v.accel1PitchRpm, v.accel2PitchRpm, v.accel2MinRpm, v.accel2MaxRpm, v.accel2MinVolume, v.accel2MaxVolume})
      w.Float(f);
  }
  if (version >= 5) {
    for (float f : {v.collisionErp, v.collisionCfm, v.time0To100, v.time0To160, v.topSpeed}) w.Float(f);
  }
  if (version >= 6) w.Float(v.weight);
  // Came with version 5 but stays last, so from version 6 the weight sits between topSpeed and it.
  if (version >= 5) w.Int(v.carClass);
  return w.Bytes();
}

// The version is only written as a number; it does not change which fields follow.
std::vector<uint8_t> WriteCamFile(const qzCamFileFields& f) {
  qzByteWriter w;
  for (char c : {'Q', 'Z', '2'}) w.Byte(static_cast<uint8_t>(c));
  w.Int(f.version);
  w.Vector(f.offset);
  for (float x : {f.rotation.x, f.rotation.y, f.rotation.z, f.rotation.w}) w.Float(x);
  w.Vector(f.lookAt);
  w.Float(f.fov);
  w.Byte(f.showTarget);
  w.Byte(f.rigid);
  return w.Bytes();
}
