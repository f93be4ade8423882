// What a car type takes from its folder "Vehicles\<name>": the model lists,
// skins, sounds, the box, wheels and mount points of its chassis models, and
// its four camera modes.
#include <algorithm>
#include <memory>

#include "engine/core/format.h"
#include "engine/files/file_system.h"
#include "engine/log/log_hub.h"
#include "engine/maths/geometry.h"
#include "engine/maths/matrix.h"
#include "engine/sound/sound_system.h"
#include "framework/core/engine.h"
#include "render/models/mesh_file.h"
#include "render/video/texture.h"
#include "render/video/video.h"
#include "vehicles/car/car_type.h"

namespace {

// Rocket tapes are numbered from 1; more than a car can carry is a typo.
constexpr int32_t kMaxRocketTapes = 32;

// Returns the formatted text by value, so a path can be built inside a call or a loop header. A
// pattern with a single %s leaves b at its empty default.
qzWideString Format(const char* format, const qzWideString& a, const qzWideString& b = qzWideString()) {
  qzWideString out;
  qzFormat(out, format, a, b);
  return out;
}

// withFolder decides what a result can be used for: with it the entries serve as paths that can be
// opened as they stand, without it they are bare file names, which the skins need for their keys.
std::vector<qzWideString> ListFiles(const qzWideString& pattern, bool withFolder) {
  std::vector<qzWideString> names;
  qzFileSystem::List(names, pattern, withFolder, true);
  return names;
}

// A tape runs from position to second, so swapping its ends in the model turns a weapon round.
qzVector3 Direction(const qzTape& tape) {
  qzVector3 d = tape.second - tape.position;
  d.Normalize();
  return d;
}

bool IsZero(const qzVector3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

}  // namespace

// Runs after name is set, since every path is built from it. The model lists must be filled before
// TakeChassis, which opens the first chassis entry.
void qzCarType::LoadFolder() {
  chassisModels = ListFiles(Format("%s\\%s\\Chassis*.QZM", u"Vehicles", name), true);
  lodModels = ListFiles(Format("%s\\%s\\LOD*.QZM", u"Vehicles", name), true);
  qzFormat(wreckModel, "%s\\%s\\Stuk.QZM", u"Vehicles", name);

  // Without an engine there is no video, and the skins are still listed with their keys but hold
  // no texture.
  qzVideo* video = g_engine ? g_engine->Video() : nullptr;
  for (const qzWideString& file : ListFiles(Format("Vehicles\\%s\\C*.QZT", name), false)) {
    qzCarSkin skin;
    // Cuts the four characters of the extension: "C1.QZT" gives the key "_C1". The size test keeps
    // the unsigned subtraction from wrapping on a shorter name.
    skin.key = u"_" + file.substr(0, file.size() < 4 ? 0 : file.size() - 4);
    if (video) skin.texture.reset(video->LoadTexture(Format("Vehicles\\%s\\%s", name, file)));
    skins.push_back(std::move(skin));
  }
  // The list has at least one entry from here on, so entry 0 exists even for a car without skin
  // files; that entry has an empty key and no texture.
  if (skins.empty()) skins.emplace_back();

  if (qzSoundSystem* sound = g_engine ? g_engine->Sound() : nullptr) {
    for (const char* format : {"Vehicles\\%s\\Engine_1.WAV", "Vehicles\\%s\\Engine_2.WAV", "Vehicles\\%s\\Skid.WAV",
                               "Vehicles\\%s\\Gear.WAV"})
      sound->PreloadSound(Format(format, name));
  }

  TakeChassis();

  // The files count from 1 and the records from 0: "1.CAM" fills camModes[0] and "4.CAM" fills
  // camModes[3].
  for (int32_t n = 1; n <= 4; ++n) {
    qzWideString path;
    qzFormat(path, "%s\\%s\\%d.CAM", u"Vehicles", name, n);
    LoadCamModeFile(camModes[n - 1], path, true);
  }
}

// The type measures one model, the first chassis file: the others are its
// damaged looks, which carry the same tapes again, and joined they would
// double every mount list. Its nodes and tapes are all the type needs, so
// they are read as records; no device buffers are made for them.
void qzCarType::TakeChassis() {
  // The box starts inside out, so the first CAR node's corners replace both ends whatever their
  // values.
  qzVector3 low(1e8f, 1e8f, 1e8f);
  qzVector3 high(-1e8f, -1e8f, -1e8f);
  bool body = false;
  bool wheel[4] = {};
  std::vector<qzTape> tapes;
  qzMeshFile file;
  if (!chassisModels.empty()) {
    std::unique_ptr<qzReadStream> stream(qzFileSystem::Open(chassisModels[0]));
    // A refused file is swapped for an empty one, so nothing half read is used. With no nodes
    // left, the checks below then set both the body and the wheel fault.
    if (!ReadMeshFile(*stream, qzMeshReadMode::Static, file)) file = qzMeshFile();
    for (const qzMeshFileNode& node : file.nodes) {
      qzWideString upper = node.name;
      qzWideUpper(upper);
      qzMatrix m;
      m.FromQuaternionTranslation(node.orientation, node.position);
      // A group's box is in the node's own space; the node's rotation and offset bring it into the
      // chassis's space, where the boxes of several nodes can be joined.
      const qzBox box = TransformBox(file.groups[static_cast<size_t>(node.group)].box, m);
      // Only the start of the name has to match, so all nodes whose names begin with "CAR" add to
      // one box. Wheel names must match whole.
      if (qzWideStartsWith(upper, u"CAR")) {
        body = true;
        const qzVector3 a = box.centre - box.halfExtents;
        const qzVector3 b = box.centre + box.halfExtents;
        low = qzVector3(std::min({low.x, a.x, b.x}), std::min({low.y, a.y, b.y}), std::min({low.z, a.z, b.z}));
        high = qzVector3(std::max({high.x, a.x, b.x}), std::max({high.y, a.y, b.y}), std::max({high.z, a.z, b.z}));
      }
      for (int w = 0; w < 4; ++w) {
        qzWideString wheelName;
        qzFormat(wheelName, "WHEEL_%d", w + 1);
        if (upper != wheelName) continue;
        wheel[w] = true;
        wheelPosition[w] = node.position;
        // Half the height of the wheel's box serves as its radius. The driving code divides by it,
        // which is why a type lacking a wheel is marked unusable.
        wheelRadius[w] = box.halfExtents.y;
      }
    }
    tapes = file.tapes;
  }

  boxCentre = (low + high) * 0.5f;
  boxHalfSize = high - boxCentre;
  // The box reaches down to the lowest wheel centre.
  for (const qzVector3& w : wheelPosition) low.y = std::min(low.y, w.y);
  // Worked out again because low.y may have dropped: a body from y 0.5 to 1.5 with its lowest
  // wheel centre at 0.3 gets centre 0.9 and half height 0.6.
  boxCentre = (low + high) * 0.5f;
  boxHalfSize = high - boxCentre;

  // Wheels 1 and 2 are the front pair, 3 and 4 the rear. Clearing x puts both axle centres on the
  // car's centre line, so uneven wheel nodes cannot pull the steering to one side.
  frontAxleCentre = (wheelPosition[0] + wheelPosition[1]) * 0.5f;
  rearAxleCentre = (wheelPosition[2] + wheelPosition[3]) * 0.5f;
  frontAxleCentre.x = 0.0f;
  rearAxleCentre.x = 0.0f;
  wheelBaseCentre = (frontAxleCentre + rearAxleCentre) * 0.5f;

  if (!body) {
    LogWarning(g_logHub, "Car %s has no CAR node in its chassis", name);
    faults |= qzCarTypeNoBody;
  }
  // Each missing wheel is logged by its number, but they all share one fault bit.
  for (int w = 0; w < 4; ++w) {
    if (wheel[w]) continue;
    LogWarning(g_logHub, "Car %s has no WHEEL_%d node in its chassis", name, w + 1);
    faults |= qzCarTypeNoWheel;
  }

  for (const qzTape& tape : tapes) {
    qzWideString upper = tape.name;
    qzWideUpper(upper);
    const qzCarMount mount{tape.position, Direction(tape)};
    const float length = (tape.second - tape.position).Length();
    if (upper == u"MISSILE") {
      missilePoint = mount.point;
      missileDirection = mount.direction;
    } else if (qzWideStartsWith(upper, u"ROCKET_")) {
      // The number starts after the seven characters of "ROCKET_". It is checked before the resize
      // below, so a mistyped number cannot blow up the list.
      const int32_t n = qzWideToInt(upper, 7);
      if (n < 1 || n > kMaxRocketTapes) {
        LogWarning(g_logHub, "Car %s: tape %s names no rocket from 1 to %d", name, tape.name, kMaxRocketTapes);
        continue;
      }
      // Tapes may come in any order: "ROCKET_3" first makes the list three long and fills entry 2,
      // and the lower numbers fill theirs later. A repeated number replaces the earlier mount.
      if (static_cast<int32_t>(rockets.size()) < n) rockets.resize(static_cast<size_t>(n));
      rockets[static_cast<size_t>(n - 1)] = mount;
    } else if (qzWideStartsWith(upper, u"FLAMER")) {
      flamers.push_back(mount);
    } else if (upper == u"CHAINGUN") {
      minigunStart = tape.position;
      minigunEnd = tape.second;
    } else if (upper == u"MINE") {
      minePoint = tape.position;
    } else if (upper == u"DRIVER") {
      driverSeat = tape.position;
    } else if (qzWideStartsWith(upper, u"BOOST")) {
      boostFlames.push_back(tape.position);
    } else if (qzWideStartsWith(upper, u"COP_RED")) {
      sirens.push_back({tape.position, length, 0});
    } else if (qzWideStartsWith(upper, u"COP_BLUE")) {
      sirens.push_back({tape.position, length, 1});
    } else if (qzWideStartsWith(upper, u"TRAIL")) {
      trails.push_back(tape.position);
    } else if (qzWideStartsWith(upper, u"HEADLIGHT")) {
      headlights.push_back({tape.position});
    } else if (qzWideStartsWith(upper, u"BRAKELIGHT")) {
      brakeLights.push_back({tape.position});
    } else if (qzWideStartsWith(upper, u"REARLIGHT")) {
      rearLights.push_back({tape.position});
    }
  }
  for (size_t i = 0; i < rockets.size(); ++i) {
    if (IsZero(rockets[i].direction))
      ConsolePrintf(g_logHub, "Missing tape Rocket_%d in %s", static_cast<int32_t>(i), name);
  }
}
