// The sky model and the sky folder's settings files of the sample city.
#include <cmath>

#include "tools/city/city_world.h"
#include "tools/models/byte_writer.h"
#include "tools/models/mesh_builder.h"

namespace {

// Writes 17 floats: the quaternion, the intensity, then three colours of four, the fourth a fixed
// 1 because qzCityLight holds only three channels.
void Light(qzByteWriter& w, const qzCityLight& light) {
  const qzQuaternion q = LightQuaternion(light.direction);
  for (float f : {q.x, q.y, q.z, q.w, light.intensity}) w.Float(f);
  for (const auto* colour : {&light.ambient, &light.diffuse, &light.specular}) {
    for (float f : *colour) w.Float(f);
    w.Float(1.0f);
  }
}

}  // namespace

qzQuaternion LightQuaternion(const qzVector3& direction) {
  qzVector3 d = direction;
  d.Normalize();
  qzVector3 axis;
  d.Cross(qzVector3(0, 0, 1), axis);
  const float sine = axis.Length();
  // Along the z axis the cross product vanishes and gives no axis to turn about: +z needs no turn,
  // -z takes a half turn about y.
  if (sine < 1e-6f) return d.z > 0.0f ? qzQuaternion::Identity : qzQuaternion(0, 1, 0, 0);
  axis = axis / sine;
  // The rotation that takes the direction onto +z.
  const float angle = std::atan2(sine, d.z);
  return qzQuaternion::FromAxisAngle(axis, angle);
}

// A sphere of 17 rings by 33 columns. The last column lies on the first but has u = 1 instead of
// 0, so the texture closes without running backwards across the seam.
qzMeshFile BuildSkyMesh(float radius) {
  qzMeshBuilder b(false);
  const int32_t material = b.AddMaterial(u"Sky.QZS");
  b.AddTexture(u"SkyTex", u"Sky.QZT");
  const int rings = 16, segments = 32;
  for (int i = 0; i <= rings; ++i) {
    const float theta = kPi * static_cast<float>(i) / static_cast<float>(rings);
    for (int j = 0; j <= segments; ++j) {
      const float phi = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(segments);
      const qzVector3 p(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
      // Seen from inside: the normal points at the centre.
      b.AddVertex({p * radius, p * -1.0f, static_cast<float>(j) / static_cast<float>(segments),
                   static_cast<float>(i) / static_cast<float>(rings), 0});
    }
  }
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < segments; ++j) {
      // c is the vertex one ring below a: the first cell, a = 0 and c = 33, gives triangles 0, 1,
      // 34 and 0, 34, 33.
      const int32_t a = i * (segments + 1) + j, c = a + segments + 1;
      b.AddTriangle(material, a, a + 1, c + 1);
      b.AddTriangle(material, a, c + 1, c);
    }
  return b.Build(u"SKY");
}

std::vector<uint8_t> FlareFileBytes(const qzCitySource& source) {
  qzByteWriter w;
  w.Magic();
  w.Int(0x10000000);
  w.Vector(source.flare);
  return w.Bytes();
}

// The static and dynamic bytes differ only in their lights, slots 0 to 2 or 3 to 5; the fog is the
// same. A light that no source line gave is written with its defaults, intensity 0.
std::vector<uint8_t> LightingFileBytes(const qzCitySource& source, bool dynamic) {
  qzByteWriter w;
  w.Magic();
  w.Int(1);
  for (int i = 0; i < 3; ++i) Light(w, source.lights[(dynamic ? 3 : 0) + i]);
  w.Float(source.fogRange);
  for (float f : source.fogColour) w.Float(f);
  w.Float(source.fogIntensity);
  return w.Bytes();
}
