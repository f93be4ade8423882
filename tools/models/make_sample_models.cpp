// make_sample_models: writes the sample models into a game folder's Models:
// the head-up display's checkpoint arrow (drawn with "Arrow.QZS"), a car body
// and a box building (static meshes drawn with "Model.QZS"), the cars' debris
// (drawn with the cars' "CarBody.QZS" in their skin), the
// unit box and unit sphere the game session shares (drawn with "Unit.QZS"),
// and a walking figure (a skinned mesh naming "QZSKIN.QZS", its skeleton and
// a looping walk whose motion bone moves forward).
//   make_sample_models <game folder>/Models
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tools/models/mesh_builder.h"
#include "tools/models/qza_writer.h"
#include "tools/models/qzm_writer.h"
#include "tools/models/qzsk_writer.h"

namespace {

// A box of outward-facing quads, each clockwise seen from outside.
void AddBox(qzMeshBuilder& builder, int32_t material, const qzVector3& centre, const qzVector3& half,
            int32_t bone = 0) {
  const qzVector3 axes[3] = {{half.x, 0, 0}, {0, half.y, 0}, {0, 0, half.z}};
  for (int axis = 0; axis < 3; ++axis) {
    for (float sign : {1.0f, -1.0f}) {
      const qzVector3 n = axes[axis] * sign;
      const qzVector3 u = axes[(axis + 1) % 3];
      // v = u x n (scaled) makes (b - a) x (c - a) point along n.
      qzVector3 v;
      u.Cross(n, v);
      v.Normalize();
      const qzVector3 w = axes[(axis + 2) % 3];
      v = v * std::sqrt(Dot(w, w));
      const qzVector3 f = centre + n;
      builder.AddQuad(material, f - u + v, f + u + v, f + u - v, f - u - v, bone);
    }
  }
}

bool Save(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) std::fprintf(stderr, "make_sample_models: %s cannot be written\n", path.c_str());
  return static_cast<bool>(out);
}

qzMeshFile CarBody() {
  qzMeshBuilder builder(false);
  const int32_t paint = builder.AddMaterial(u"Model.QZS");
  builder.AddFloats(u"Colour", {0.7f, 0.1f, 0.1f, 1});
  const int32_t glass = builder.AddMaterial(u"Model.QZS");
  builder.AddFloats(u"Colour", {0.2f, 0.25f, 0.3f, 1});
  AddBox(builder, paint, {0, 0.55f, 0}, {0.9f, 0.3f, 2.2f});       // body
  AddBox(builder, glass, {0, 1.1f, -0.2f}, {0.75f, 0.25f, 1.1f});  // cabin
  return builder.Build(u"Body");
}

qzMeshFile Building() {
  qzMeshBuilder builder(false);
  const int32_t walls = builder.AddMaterial(u"Model.QZS");
  builder.AddFloats(u"Colour", {0.6f, 0.58f, 0.52f, 1});
  AddBox(builder, walls, {0, 10, 0}, {5, 10, 5});
  return builder.Build(u"Building");
}

// The debris a car sheds: a bent shard of panel, about a unit across,
// painted with the car's skin. A car opens it with the suffix
// "\<car>\<skin>", which turns the picture "Vehicles.QZT" into
// "Vehicles\<car>\<skin>.QZT".
qzMeshFile Damage() {
  qzMeshBuilder builder(false);
  const int32_t panel = builder.AddMaterial(u"CarBody.QZS");
  builder.AddTexture(u"DiffuseTex", u"Vehicles.QZT");
  builder.AddFloats(u"Colour", {1, 1, 1, 1});
  AddBox(builder, panel, {0, 0, 0}, {0.6f, 0.08f, 0.4f});
  AddBox(builder, panel, {0.55f, 0.2f, 0}, {0.08f, 0.25f, 0.35f});
  return builder.Build(u"Damage");
}

// The head-up display's pointer to the next checkpoint: a flat arrow, its
// tip along -z, a yellow head on a dark red tail.
qzMeshFile Arrow() {
  qzMeshBuilder builder(false);
  const int32_t head = builder.AddMaterial(u"Arrow.QZS");
  builder.AddFloats(u"Colour", {1.0f, 0.85f, 0.1f, 1});
  const int32_t tail = builder.AddMaterial(u"Arrow.QZS");
  builder.AddFloats(u"Colour", {0.6f, 0.05f, 0.05f, 1});
  const float t = 0.15f;  // half the thickness
  const qzVector3 tip(0, 0, -1.2f), left(-0.55f, 0, -0.2f), right(0.55f, 0, -0.2f), up(0, t, 0);
  // Top and bottom triangles and the three sides; the shader draws both faces.
  builder.AddQuad(head, tip + up, right + up, left + up, left + up);
  builder.AddQuad(head, tip - up, left - up, right - up, right - up);
  builder.AddQuad(head, tip + up, tip - up, right - up, right + up);
  builder.AddQuad(head, left + up, left - up, tip - up, tip + up);
  builder.AddQuad(head, right + up, right - up, left - up, left + up);
  AddBox(builder, tail, {0, 0, 0.35f}, {0.22f, t, 0.55f});
  return builder.Build(u"Arrow");
}

// A box of side 1 about the origin.
qzMeshFile UnitBox() {
  qzMeshBuilder builder(false);
  const int32_t material = builder.AddMaterial(u"Unit.QZS");
  builder.AddFloats(u"Colour", {1, 1, 1, 1});
  AddBox(builder, material, {0, 0, 0}, {0.5f, 0.5f, 0.5f});
  return builder.Build(u"UnitBox");
}

// A sphere of diameter 1 about the origin: 12 bands of 24 quads, smooth normals.
qzMeshFile UnitSphere() {
  qzMeshBuilder builder(false);
  const int32_t material = builder.AddMaterial(u"Unit.QZS");
  builder.AddFloats(u"Colour", {1, 1, 1, 1});
  const int bands = 12, segments = 24;
  const float pi = 3.14159265f;
  auto point = [&](int band, int segment) {
    const float theta = pi * static_cast<float>(band) / bands;
    const float phi = 2.0f * pi * static_cast<float>(segment) / segments;
    return qzVector3(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
  };
  auto vertex = [&](int band, int segment) {
    qzSourceVertex v;
    v.normal = point(band, segment);
    v.position = v.normal * 0.5f;
    v.u = static_cast<float>(segment) / segments;
    v.v = static_cast<float>(band) / bands;
    return builder.AddVertex(v);
  };
  for (int band = 0; band < bands; ++band) {
    for (int segment = 0; segment < segments; ++segment) {
      const int32_t a = vertex(band, segment), b = vertex(band, segment + 1);
      const int32_t c = vertex(band + 1, segment + 1), d = vertex(band + 1, segment);
      // Clockwise seen from outside, as Direct3D culls.
      builder.AddTriangle(material, a, b, c);
      builder.AddTriangle(material, a, c, d);
    }
  }
  return builder.Build(u"UnitSphere");
}

qzBone Bone(const char16_t* name, int32_t index, qzVector3 head, qzVector3 tail, std::vector<qzBone> children = {}) {
  qzBone b;
  b.name = name;
  b.index = index;
  b.head = head;
  b.tail = tail;
  b.children.Assign(static_cast<int32_t>(children.size()), qzBone());
  for (size_t i = 0; i < children.size(); ++i) b.children[static_cast<int32_t>(i)] = children[i];
  return b;
}

// ROOT -> HIPS (the motion bone) -> TORSO -> HEAD, arms; thighs -> shins.
std::vector<qzBone> FigureSkeleton() {
  qzBone torso =
      Bone(u"TORSO", 2, {0, 1, 0}, {0, 1.5f, 0},
           {Bone(u"HEAD", 3, {0, 1.5f, 0}, {0, 1.8f, 0}), Bone(u"LEFTARM", 4, {-0.25f, 1.45f, 0}, {-0.25f, 0.9f, 0}),
            Bone(u"RIGHTARM", 5, {0.25f, 1.45f, 0}, {0.25f, 0.9f, 0})});
  qzBone hips = Bone(u"HIPS", 1, {0, 0.95f, 0}, {0, 1, 0},
                     {torso,
                      Bone(u"LEFTTHIGH", 6, {-0.1f, 0.95f, 0}, {-0.1f, 0.5f, 0},
                           {Bone(u"LEFTSHIN", 7, {-0.1f, 0.5f, 0}, {-0.1f, 0, 0})}),
                      Bone(u"RIGHTTHIGH", 8, {0.1f, 0.95f, 0}, {0.1f, 0.5f, 0},
                           {Bone(u"RIGHTSHIN", 9, {0.1f, 0.5f, 0}, {0.1f, 0, 0})})});
  return {Bone(u"ROOT", 0, {0, 0, 0}, {0, 0, 0}, {hips})};
}

qzMeshFile Figure() {
  qzMeshBuilder builder(true);
  const int32_t skin = builder.AddMaterial(u"QZSKIN.QZS");
  builder.AddFloats(u"Colour", {0.3f, 0.45f, 0.8f, 1});
  AddBox(builder, skin, {0, 1.25f, 0}, {0.2f, 0.25f, 0.12f}, 2);
  AddBox(builder, skin, {0, 1.65f, 0}, {0.1f, 0.12f, 0.1f}, 3);
  AddBox(builder, skin, {-0.25f, 1.18f, 0}, {0.05f, 0.27f, 0.05f}, 4);
  AddBox(builder, skin, {0.25f, 1.18f, 0}, {0.05f, 0.27f, 0.05f}, 5);
  AddBox(builder, skin, {-0.1f, 0.73f, 0}, {0.07f, 0.22f, 0.07f}, 6);
  AddBox(builder, skin, {-0.1f, 0.25f, 0}, {0.06f, 0.25f, 0.06f}, 7);
  AddBox(builder, skin, {0.1f, 0.73f, 0}, {0.07f, 0.22f, 0.07f}, 8);
  AddBox(builder, skin, {0.1f, 0.25f, 0}, {0.06f, 0.25f, 0.06f}, 9);
  return builder.Build(u"Figure");
}

// A turn of angle about the x axis through pivot.
qzAnimationSample Swing(const qzVector3& pivot, float angle) {
  qzAnimationSample s;
  s.rotation = qzQuaternion::FromAxisAngle(qzVector3(1, 0, 0), angle);
  qzMatrix r;
  r.SetRotation(s.rotation);
  s.position = pivot - pivot.TransformNormal(r);
  return s;
}

// Four keys of a quarter second: legs and arms swing in opposition while the
// hips move 0.35 units forward per key. A positive swing turns a leg back;
// the leading leg (swung forward) bends its knee, its shin turned back by as
// much as its thigh went forward, so the knee sits ahead of the hip-foot line.
qzAnimationClip Walk() {
  qzAnimationClip clip;
  clip.channels = {u"HIPS", u"LEFTTHIGH", u"LEFTSHIN", u"RIGHTTHIGH", u"RIGHTSHIN", u"LEFTARM", u"RIGHTARM"};
  const float swing[5] = {0.5f, 0.0f, -0.5f, 0.0f, 0.5f};
  for (int k = 0; k < 5; ++k) {
    qzAnimationSample hips;
    hips.position = qzVector3(0, 0, 0.35f * static_cast<float>(k));
    const float a = swing[k];
    clip.keys.push_back(
        {0.25f,
         {hips, Swing({-0.1f, 0.95f, 0}, a), Swing({-0.1f, 0.5f, 0}, a < 0 ? -a : 0.0f), Swing({0.1f, 0.95f, 0}, -a),
          Swing({0.1f, 0.5f, 0}, a > 0 ? a : 0.0f), Swing({-0.25f, 1.45f, 0}, -a), Swing({0.25f, 1.45f, 0}, a)}});
  }
  return clip;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sample_models <Models folder>\n");
    return 2;
  }
  const std::string dir = argv[1];
  const bool ok =
      Save(dir + "/Arrow.QZM", WriteMeshFile(Arrow())) && Save(dir + "/CarBody.QZM", WriteMeshFile(CarBody())) &&
      Save(dir + "/Building.QZM", WriteMeshFile(Building())) && Save(dir + "/Damage.QZM", WriteMeshFile(Damage())) &&
      Save(dir + "/UnitBox.QZM", WriteMeshFile(UnitBox())) &&
      Save(dir + "/UnitSphere.QZM", WriteMeshFile(UnitSphere())) &&
      Save(dir + "/Walker.QZM", WriteMeshFile(Figure())) &&
      Save(dir + "/Walker.QZSK", WriteSkeletonFile(FigureSkeleton())) &&
      Save(dir + "/Walk.QZA", WriteAnimationFile(Walk()));
  return ok ? 0 : 1;
}
