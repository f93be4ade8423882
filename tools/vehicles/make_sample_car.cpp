// make_sample_car: writes the sample car "Scooter1" into a game folder: its
// definition "Vehicles/Scooter1.QZC" and, in "Vehicles/Scooter1", the chassis
// models "Chassis1.QZM" and its dented "Chassis2.QZM" (a body node "CAR",
// four wheel nodes "WHEEL_1" to "WHEEL_4", three "DAMAGE_" parts and the
// mount tapes), the wreck "Stuk.QZM" and the camera modes "1.CAM" to "4.CAM".
// The skin and the sounds come from ImageMagick and sox (content/vehicles).
//   make_sample_car <game folder>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/models/mesh_builder.h"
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

qzMeshFile Part(const char16_t* node, const float colour[3],
                const std::vector<std::pair<qzVector3, qzVector3>>& boxes) {
  qzMeshBuilder builder(false);
  const int32_t material = builder.AddMaterial(u"Car.QZS");
  builder.AddFloats(u"Colour", {colour[0], colour[1], colour[2], 1.0f});
  for (const auto& box : boxes) AddBox(builder, material, box.first, box.second);
  return builder.Build(node);
}

qzTape Tape(const char16_t* name, qzVector3 start, qzVector3 end) { return qzTape{name, start, end}; }

// A small open car facing -z: the body from 4 to 10 units up, wheels of
// radius 3 whose centres sit 3 units up, two doors and a hood that swing
// and break off. A dented one has a lower, darker body.
qzMeshFile Chassis(bool dented) {
  qzMeshFile model;
  model.version = 4;
  const float paint[3] = {0.2f, 0.45f, 0.85f};
  const float dull[3] = {0.16f, 0.3f, 0.5f};
  const float tyre[3] = {0.08f, 0.08f, 0.08f};
  const float* body = dented ? dull : paint;
  const float top = dented ? 2.4f : 3.0f;
  AddPart(model, Part(u"CAR", body, {{{0, 4 + top, 0}, {7, top, 14}}, {{0, 5 + 2 * top, 4}, {5, 1, 3}}}), qzVector3());
  const char16_t* wheels[4] = {u"WHEEL_1", u"WHEEL_2", u"WHEEL_3", u"WHEEL_4"};
  const qzVector3 centres[4] = {{-8, 3, -10}, {8, 3, -10}, {-8, 3, 10}, {8, 3, 10}};
  for (int w = 0; w < 4; ++w) AddPart(model, Part(wheels[w], tyre, {{{0, 0, 0}, {1, 3, 3}}}), centres[w]);
  // The damage pieces hang from their hinges: the doors at their front edge, the
  // hood at its rear edge.
  AddPart(model, Part(u"DAMAGE_DOOR_L", body, {{{-0.25f, 0, 3}, {0.25f, 2, 3}}}), qzVector3(-7.25f, 7, -3));
  AddPart(model, Part(u"DAMAGE_DOOR_R", body, {{{0.25f, 0, 3}, {0.25f, 2, 3}}}), qzVector3(7.25f, 7, -3));
  AddPart(model, Part(u"DAMAGE_HOOD", body, {{{0, 0.25f, -3}, {5, 0.25f, 3}}}), qzVector3(0, 4 + 2 * top, -7));
  // Mixed case on purpose: the game upper-cases tape names.
  model.tapes = {Tape(u"Driver", {0, 10, 3}, {0, 10, 2}), Tape(u"Missile", {0, 12, 2}, {0, 12.5f, -3}),
                 Tape(u"Rocket_1", {-5, 10, -13}, {-5, 10, -14}), Tape(u"Rocket_2", {5, 10, -13}, {5, 10, -14}),
                 Tape(u"Mine", {0, 4, 14}, {0, 4, 15}), Tape(u"Headlight_1", {-5, 8, -14}, {-5, 8, -15}),
                 Tape(u"Headlight_2", {5, 8, -14}, {5, 8, -15}), Tape(u"Brakelight_1", {-5, 8, 14}, {-5, 8, 15}),
                 Tape(u"Brakelight_2", {5, 8, 14}, {5, 8, 15}), Tape(u"Rearlight_1", {-6, 6, 14}, {-6, 6, 15}),
                 Tape(u"Rearlight_2", {6, 6, 14}, {6, 6, 15}), Tape(u"Trail_1", {-7, 6, 14}, {-7, 6, 15}),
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
  AddPart(model, Part(u"CAR", char_, {{{0, 5.5f, 0}, {7, 1.5f, 14}}, {{0, 7.5f, 5}, {4, 0.5f, 3}}}), qzVector3());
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
  f.offset = offset;
  f.lookAt = lookAt;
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sample_car <game folder>\n");
    return 2;
  }
  const std::filesystem::path vehicles = std::filesystem::path(argv[1]) / "Vehicles";
  const std::filesystem::path folder = vehicles / "Scooter1";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // Chase, far chase, in the seat, on the bumper.
  const qzCamFileFields cameras[4] = {
      Camera({0, 14, 40}, {0, 6, -10}, 70, 1, 0), Camera({0, 24, 70}, {0, 6, -15}, 70, 1, 0),
      Camera({0, 13, 3}, {0, 12, -20}, 80, 0, 1), Camera({0, 6, -15}, {0, 6, -40}, 75, 0, 1)};
  bool ok = Save(vehicles / "Scooter1.QZC", WriteCarDefinition(Definition(), kCarFileVersion)) &&
            Save(folder / "Chassis1.QZM", WriteMeshFile(Chassis(false))) &&
            Save(folder / "Chassis2.QZM", WriteMeshFile(Chassis(true))) &&
            Save(folder / "Stuk.QZM", WriteMeshFile(Wreck()));
  for (int n = 0; n < 4 && ok; ++n) ok = Save(folder / (std::to_string(n + 1) + ".CAM"), WriteCamFile(cameras[n]));
  return ok ? 0 : 1;
}
