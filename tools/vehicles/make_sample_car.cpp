// make_sample_car: writes the sample car "Scooter1" into a game folder: its
// definition "Vehicles/Scooter1.QZC" and, in "Vehicles/Scooter1", the chassis
// models "Chassis1.QZM" and its dented "Chassis2.QZM" (a body node "CAR",
// four wheel nodes "WHEEL_1" to "WHEEL_4", three "DAMAGE_" parts and the
// mount tapes), the wreck "Stuk.QZM" and the camera modes "1.CAM" to "4.CAM".
// The two bodies are OpenSCAD's, as assimp's OBJ exports; the skins, the body
// textures and the sounds come from ImageMagick and sox (content/vehicles).
//   make_sample_car <game folder> <body OBJ> <dented body OBJ>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "tools/models/mesh_builder.h"
#include "tools/models/obj_mesh.h"
#include "tools/models/qzm_writer.h"
#include "tools/vehicles/car_file_writers.h"

namespace {

constexpr float kDegree = 3.14159265f / 180.0f;

// A box of outward-facing quads, each clockwise seen from outside.
void AddBox(qzMeshBuilder& builder, int32_t material, const qzVector3& centre, const qzVector3& half) {
  const qzVector3 axes[3] = {{half.x, 0, 0}, {0, half.y, 0}, {0, 0, half.z}};
  for (int axis = 0; axis < 3; ++axis) {
    for (float sign : {1.0f, -1.0f}) {
      const qzVector3 n = axes[axis] * sign;
      const qzVector3 u = axes[(axis + 1) % 3];
      qzVector3 v;
      u.Cross(n, v);
      v.Normalize();
      const qzVector3 w = axes[(axis + 2) % 3];
      v = v * std::sqrt(Dot(w, w));
      const qzVector3 f = centre + n;
      builder.AddQuad(material, f - u + v, f + u + v, f + u - v, f - u - v);
    }
  }
}

// Adds a one-node part to the model: its buffers, materials and group, and
// its node at the given position.
void AddPart(qzMeshFile& model, const qzMeshFile& part, const qzVector3& position) {
  const int32_t sets = static_cast<int32_t>(model.bufferSets.size());
  const int32_t materials = static_cast<int32_t>(model.materials.size());
  const int32_t groups = static_cast<int32_t>(model.groups.size());
  model.bufferSets.insert(model.bufferSets.end(), part.bufferSets.begin(), part.bufferSets.end());
  model.materials.insert(model.materials.end(), part.materials.begin(), part.materials.end());
  for (qzMeshFileGroup group : part.groups) {
    for (qzMeshBatchRecord& batch : group.batches) {
      batch.bufferSet += sets;
      if (batch.material >= 0) batch.material += materials;
    }
    model.groups.push_back(group);
  }
  for (qzMeshFileNode node : part.nodes) {
    node.group += groups;
    node.position = position;
    model.nodes.push_back(node);
  }
}

// The body's picture as the chassis files name it; a car's skin suffix
// ("_C1", "_C2") picks "Body_C1.QZT" or "Body_C2.QZT" beside it.
constexpr char16_t kBodyTexture[] = u"Vehicles\\Scooter1\\Body.QZT";

// Painted parts take the body's picture tinted by their Colour; the tyres and
// the wreck are plain colours.
int32_t PaintedMaterial(qzMeshBuilder& builder, const float tint[3]) {
  const int32_t material = builder.AddMaterial(u"CarBody.QZS");
  builder.AddTexture(u"DiffuseTex", kBodyTexture);
  builder.AddFloats(u"Colour", {tint[0], tint[1], tint[2], 1.0f});
  return material;
}

qzMeshFile Part(const char16_t* node, const float colour[3], bool painted,
                const std::vector<std::pair<qzVector3, qzVector3>>& boxes) {
  qzMeshBuilder builder(false);
  int32_t material = 0;
  if (painted) {
    material = PaintedMaterial(builder, colour);
  } else {
    material = builder.AddMaterial(u"Car.QZS");
    builder.AddFloats(u"Colour", {colour[0], colour[1], colour[2], 1.0f});
  }
  for (const auto& box : boxes) AddBox(builder, material, box.first, box.second);
  return builder.Build(node);
}

using Triangle = std::array<qzVector3, 3>;

bool Before(const qzVector3& a, const qzVector3& b) { return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z); }

// The OBJ's triangles in the car's space. The body is modelled with z up and
// y along the car, so (x, y, z) becomes (x, z, y); that mirror turns the
// file's counter-clockwise faces round, so their corners are reversed to
// stay clockwise seen from outside. OpenSCAD writes the faces of a
// difference in an order that changes from run to run, so the triangles are
// put in one order of their own (each starting at its least corner, then
// sorted): the same shape always gives the same file.
std::vector<Triangle> BodyTriangles(const qzObjModel& obj) {
  std::vector<Triangle> out;
  const auto at = [&](int32_t i) {
    const qzVector3& p = obj.positions[static_cast<size_t>(i)];
    return qzVector3(p.x, p.z, p.y);
  };
  for (const auto& t : obj.triangles) {
    Triangle triangle = {at(t[0]), at(t[2]), at(t[1])};
    std::rotate(triangle.begin(), std::min_element(triangle.begin(), triangle.end(), Before), triangle.end());
    out.push_back(triangle);
  }
  std::sort(out.begin(), out.end(), [](const Triangle& a, const Triangle& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), Before);
  });
  return out;
}

// Flat-shaded, the picture laid on from three sides by the face's main
// direction: the deck across and along the car, the flanks along and down,
// nose and tail across and down (the body spans x -7..7, up 4..12, z -14..14).
qzSourceVertex BodyVertex(const qzVector3& p, const qzVector3& n) {
  qzSourceVertex v;
  v.position = p;
  v.normal = n;
  const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
  if (ay >= ax && ay >= az) {
    v.u = (p.x + 7.0f) / 14.0f;
    v.v = (p.z + 14.0f) / 28.0f;
  } else if (ax >= az) {
    v.u = (p.z + 14.0f) / 28.0f;
    v.v = (12.0f - p.y) / 8.0f;
  } else {
    v.u = (p.x + 7.0f) / 14.0f;
    v.v = (12.0f - p.y) / 8.0f;
  }
  return v;
}

qzMeshFile Body(const std::vector<Triangle>& triangles, const float tint[3]) {
  qzMeshBuilder builder(false);
  const int32_t material = PaintedMaterial(builder, tint);
  for (const Triangle& t : triangles) {
    qzVector3 n;
    (t[1] - t[0]).Cross(t[2] - t[0], n);
    const float length = std::sqrt(Dot(n, n));
    if (!(length > 0.0f)) continue;  // a sliver OpenSCAD left: no face to draw
    n = n * (1.0f / length);
    const int32_t first = builder.AddVertex(BodyVertex(t[0], n));
    builder.AddVertex(BodyVertex(t[1], n));
    builder.AddVertex(BodyVertex(t[2], n));
    builder.AddTriangle(material, first, first + 1, first + 2);
  }
  return builder.Build(u"CAR");
}

qzTape Tape(const char16_t* name, qzVector3 start, qzVector3 end) { return qzTape{name, start, end}; }

// The car is drawn below from its wheels' foot up, and then lowered so that
// its origin lies this far up: on the floor of its body, just above the
// axles. The body turns about its origin, and homing shots aim 5 above it,
// which puts their aim in the middle of the body. From the foot, they aimed
// at the road beside the car and burst there; from higher up, in the box's
// middle, the car rides less steadily (it turns about a point nearer its
// roof).
constexpr float kOriginHeight = 4.0f;

// A model drawn from the foot, lowered so that its origin lies kOriginHeight up.
qzMeshFile Lowered(qzMeshFile model) {
  const float h = kOriginHeight;
  for (qzMeshFileNode& node : model.nodes) node.position.y -= h;
  for (qzTape& tape : model.tapes) {
    tape.position.y -= h;
    tape.second.y -= h;
  }
  return model;
}

// A small open car facing -z, drawn from its wheels' foot: the body
// (OpenSCAD's) from 4 to 12 units up, wheels of radius 3 whose centres sit 3
// units up, two doors and a hood that swing and break off. The dented one is
// caved in and its paint duller.
qzMeshFile Chassis(const std::vector<Triangle>& body, bool dented) {
  qzMeshFile model;
  model.version = 4;
  const float paint[3] = {1.0f, 1.0f, 1.0f};
  const float dull[3] = {0.7f, 0.68f, 0.66f};
  const float tyre[3] = {0.08f, 0.08f, 0.08f};
  const float* tint = dented ? dull : paint;
  AddPart(model, Body(body, tint), qzVector3());
  const char16_t* wheels[4] = {u"WHEEL_1", u"WHEEL_2", u"WHEEL_3", u"WHEEL_4"};
  const qzVector3 centres[4] = {{-8, 3, -10}, {8, 3, -10}, {-8, 3, 10}, {8, 3, 10}};
  for (int w = 0; w < 4; ++w) AddPart(model, Part(wheels[w], tyre, false, {{{0, 0, 0}, {1, 3, 3}}}), centres[w]);
  // The damage pieces hang from their hinges: the doors at their front edge, the
  // hood at its rear edge.
  AddPart(model, Part(u"DAMAGE_DOOR_L", tint, true, {{{-0.25f, 0, 3}, {0.25f, 2, 3}}}), qzVector3(-7.25f, 7, -3));
  AddPart(model, Part(u"DAMAGE_DOOR_R", tint, true, {{{0.25f, 0, 3}, {0.25f, 2, 3}}}), qzVector3(7.25f, 7, -3));
  AddPart(model, Part(u"DAMAGE_HOOD", tint, true, {{{0, 0.25f, -3}, {5, 0.25f, 3}}}), qzVector3(0, 10, -7));
  // Mixed case on purpose: the game upper-cases tape names.
  model.tapes = {Tape(u"Driver", {0, 10, 3}, {0, 10, 2}), Tape(u"Missile", {0, 12, 2}, {0, 12.5f, -3}),
                 Tape(u"Rocket_1", {-5, 10, -13}, {-5, 10, -14}), Tape(u"Rocket_2", {5, 10, -13}, {5, 10, -14}),
                 Tape(u"Mine", {0, 4, 14}, {0, 4, 15}), Tape(u"Headlight_1", {-5, 8, -14}, {-5, 8, -15}),
                 Tape(u"Headlight_2", {5, 8, -14}, {5, 8, -15}), Tape(u"Brakelight_1", {-6, 6, 14}, {-6, 6, 15}),
                 Tape(u"Brakelight_2", {6, 6, 14}, {6, 6, 15}), Tape(u"Rearlight_1", {-3, 6, 14}, {-3, 6, 15}),
                 Tape(u"Rearlight_2", {3, 6, 14}, {3, 6, 15}), Tape(u"Trail_1", {-7, 6, 14}, {-7, 6, 15}),
                 Tape(u"Trail_2", {7, 6, 14}, {7, 6, 15}), Tape(u"Boost_1", {0, 5, 14}, {0, 5, 16}),
                 // The weapons' mounts: four rocket tubes, the minigun sliding out
                 // of the bonnet and a flame thrower on each side.
                 Tape(u"Rocket_3", {-5, 12, -13}, {-5, 12, -14}), Tape(u"Rocket_4", {5, 12, -13}, {5, 12, -14}),
                 Tape(u"Chaingun", {0, 9, -8}, {0, 11, -16}), Tape(u"Flamer_1", {-6, 6, -15}, {-6, 6, -16}),
                 Tape(u"Flamer_2", {6, 6, -15}, {6, 6, -16})};
  return model;
}

// The wreck: a charred, flattened body on bare hubs.
qzMeshFile Wreck() {
  qzMeshFile model;
  model.version = 4;
  const float char_[3] = {0.1f, 0.09f, 0.08f};
  AddPart(model, Part(u"CAR", char_, false, {{{0, 5.5f, 0}, {7, 1.5f, 14}}, {{0, 7.5f, 5}, {4, 0.5f, 3}}}),
          qzVector3());
  return model;
}

qzCarFileValues Definition() {
  qzCarFileValues v;
  v.nameKey = 70001;
  v.forwardGears = 4;
  v.gearRatios = {-3.5f, 0.0f, 3.2f, 2.1f, 1.5f, 1.1f};
  v.differentialRatio = 3.4f;
  v.transmissionEfficiency = 0.8f;
  // One entry per 500 rpm, ending at the rev limit: with no torque at 6500
  // rpm the next gear up soon drives 45 % harder than a revving one, so the
  // hysteresis of the drivers' gear choice lets them shift up.
  v.torqueCurve = {120, 150, 180, 200, 210, 215, 215, 210, 200, 185, 165, 140, 110, 0};
  v.torqueScale = 1.0f;
  v.rollFriction = 0.015f;
  v.aeroFriction = 0.0004f;
  v.rotationalFriction = 0.02f;
  v.mass = 120.0f;
  v.trafficMultiplier = 1;
  v.parkedMultiplier = 1;
  v.brakePower = 1.0f;
  v.suspensionErp = 0.2f;
  v.suspensionCfm = 0.01f;
  v.steeringAngle = 0.6f;
  v.accel1PitchRpm = 6000.0f;
  v.accel2PitchRpm = 6000.0f;
  v.accel2MinRpm = 3000.0f;
  v.accel2MaxRpm = 6000.0f;
  v.accel2MinVolume = 0.0f;
  v.accel2MaxVolume = 1.0f;
  v.collisionErp = 0.2f;
  v.collisionCfm = 0.001f;
  v.time0To100 = 5.5f;
  v.time0To160 = 11.0f;
  v.topSpeed = 160.0f;
  v.weight = 120.0f;
  v.carClass = 1;
  return v;
}

qzCamFileFields Camera(qzVector3 offset, qzVector3 lookAt, float degrees, uint8_t showTarget, uint8_t rigid) {
  qzCamFileFields f;
  f.offset = offset - qzVector3(0.0f, kOriginHeight, 0.0f);
  f.lookAt = lookAt - qzVector3(0.0f, kOriginHeight, 0.0f);
  f.fov = degrees * kDegree;
  f.showTarget = showTarget;
  f.rigid = rigid;
  return f;
}

bool Save(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) std::fprintf(stderr, "make_sample_car: %s cannot be written\n", path.string().c_str());
  return static_cast<bool>(out);
}

bool ReadBody(const char* path, std::vector<Triangle>& out) {
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  qzObjModel obj;
  std::string error;
  if (text.empty()) error = "cannot be read";
  if (error.empty()) ReadObj(text, obj, error);
  if (error.empty() && obj.triangles.empty()) error = "no triangles";
  if (!error.empty()) {
    std::fprintf(stderr, "make_sample_car: %s: %s\n", path, error.c_str());
    return false;
  }
  out = BodyTriangles(obj);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_sample_car <game folder> <body OBJ> <dented body OBJ>\n");
    return 2;
  }
  std::vector<Triangle> bodies[2];
  for (int i = 0; i < 2; ++i) {
    if (!ReadBody(argv[2 + i], bodies[i])) return 1;
  }
  const std::filesystem::path vehicles = std::filesystem::path(argv[1]) / "Vehicles";
  const std::filesystem::path folder = vehicles / "Scooter1";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // Chase, far chase, in the seat, on the bumper; given from the wheels' foot,
  // as the models are drawn, and lowered with them.
  const qzCamFileFields cameras[4] = {
      Camera({0, 14, 40}, {0, 6, -10}, 70, 1, 0), Camera({0, 24, 70}, {0, 6, -15}, 70, 1, 0),
      Camera({0, 13, 3}, {0, 12, -20}, 80, 0, 1), Camera({0, 6, -15}, {0, 6, -40}, 75, 0, 1)};
  bool ok = Save(vehicles / "Scooter1.QZC", WriteCarDefinition(Definition(), kCarFileVersion)) &&
            Save(folder / "Chassis1.QZM", WriteMeshFile(Lowered(Chassis(bodies[0], false)))) &&
            Save(folder / "Chassis2.QZM", WriteMeshFile(Lowered(Chassis(bodies[1], true)))) &&
            Save(folder / "Stuk.QZM", WriteMeshFile(Lowered(Wreck())));
  for (int n = 0; n < 4 && ok; ++n) ok = Save(folder / (std::to_string(n + 1) + ".CAM"), WriteCamFile(cameras[n]));
  return ok ? 0 : 1;
}
