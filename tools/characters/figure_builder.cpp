/*
 * Turns captured motion and a text of figure settings into skeletons, box bodies and animation
 * clips. The readers fill plain structures; a builder made from one motion and one figure then
 * fixes the turn, shift and lift of that figure. Skeleton and mesh place their points through
 * Rest, and clips convert their maps through Map, so all three share one space. The mesh takes its
 * bone numbers from the skeleton, and both ask BoneBox which bones have a box.
 */
#include "tools/characters/figure_builder.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "tools/models/mesh_builder.h"

namespace {

// Widens each byte by itself, which fits names in plain ASCII.
qzWideString Wide(const std::string& s) { return qzWideString(s.begin(), s.end()); }

bool Fail(std::string& error, int line, const std::string& why) {
  error = "line " + std::to_string(line) + ": " + why;
  return false;
}

// Half the thickness of each bone's box, in capture units.
float Thickness(const std::string& name) {
  static const std::map<std::string, float> table = {
      {"LHipJoint", 1.3f},     {"RHipJoint", 1.3f},    {"LeftUpLeg", 1.1f}, {"RightUpLeg", 1.1f},
      {"LeftLeg", 0.85f},      {"Leg2_Down", 0.85f},   {"LeftFoot", 0.7f},  {"RightFoot", 0.7f},
      {"LeftToeBase", 0.6f},   {"RightToeBase", 0.6f}, {"LowerBack", 2.1f}, {"Spine", 2.3f},
      {"Spine1", 2.0f},        {"Neck1", 0.7f},        {"HEAD", 1.3f},      {"LeftShoulder", 0.8f},
      {"RightShoulder", 0.8f}, {"LeftArm", 0.65f},     {"RightArm", 0.65f}, {"LeftForeArm", 0.55f},
      {"RightForeArm", 0.55f}, {"LeftHand", 0.5f},     {"Arm2_Hand", 0.5f}, {"LFingers", 0.35f},
      {"RFingers", 0.35f},     {"LThumb", 0.25f},      {"RThumb", 0.25f}};
  const auto it = table.find(name);
  // A bone outside the table has thickness 0, which BoneBox takes as having no box.
  return it == table.end() ? 0.0f : it->second;
}

bool Grounded(const std::string& name) {
  return name.find("Foot") != std::string::npos || name.find("Toe") != std::string::npos;
}

// A box of three orthogonal half axes, clockwise seen from outside.
void AddOrientedBox(qzMeshBuilder& builder, int32_t material, const qzVector3& centre, const qzVector3 (&axes)[3],
                    int32_t bone) {
  // Each axis gives two opposite faces. The cross product changes sign with the face's normal, so
  // the same corner order is clockwise from outside on both sides; the third axis lends only its
  // length.
  for (int axis = 0; axis < 3; ++axis) {
    for (float sign : {1.0f, -1.0f}) {
      const qzVector3 n = axes[axis] * sign;
      const qzVector3 u = axes[(axis + 1) % 3];
      qzVector3 v;
      u.Cross(n, v);
      v.Normalize();
      const qzVector3 w = axes[(axis + 2) % 3];
      v = v * w.Length();
      const qzVector3 f = centre + n;
      builder.AddQuad(material, f - u + v, f + u + v, f + u - v, f - u - v, bone);
    }
  }
}

}  // namespace

// The pointer leads into clips and holds until that list changes. The first clip of a name wins,
// and an unknown name gives null.
const qzMotionClip* qzMotion::Find(const std::string& name) const {
  for (const qzMotionClip& clip : clips)
    if (clip.name == name) return &clip;
  return nullptr;
}

// Reads a bone list and then clips until the text ends; each key has a travel and one map per
// bone, in bone order. What was read before an error stays in out.
bool ReadMotion(const std::string& text, qzMotion& out, std::string& error) {
  std::istringstream in(text);
  std::string word;
  size_t count = 0;
  if (!(in >> word >> count) || word != "bones" || count == 0 || count > 200) return Fail(error, 1, "no bone count");
  // The count takes the first line and each bone one line, so bone i is reported as line i + 2.
  for (size_t i = 0; i < count; ++i) {
    qzMotionBone b;
    if (!(in >> b.name >> b.parent >> b.head.x >> b.head.y >> b.head.z >> b.tail.x >> b.tail.y >> b.tail.z))
      return Fail(error, static_cast<int>(i + 2), "a bone does not read");
    // A dash marks the bone without a parent. Skeleton and Clip find the base of the figure by
    // this empty name.
    if (b.parent == "-") b.parent.clear();
    out.bones.push_back(b);
  }
  while (in >> word) {
    if (word != "clip") return Fail(error, 0, "expected a clip, found " + word);
    qzMotionClip clip;
    size_t keys = 0;
    if (!(in >> clip.name >> keys >> clip.keyDuration) || keys == 0 || keys > 10000)
      return Fail(error, 0, "a clip header does not read");
    for (size_t k = 0; k < keys; ++k) {
      qzMotionKey key;
      if (!(in >> word >> key.travel.x >> key.travel.y >> key.travel.z) || word != "travel")
        return Fail(error, 0, "clip " + clip.name + ": no travel");
      for (size_t b = 0; b < count; ++b) {
        float r[3][3], t[3];
        for (int row = 0; row < 3; ++row) in >> r[row][0] >> r[row][1] >> r[row][2] >> t[row];
        // One check after all twelve numbers is enough, as a stream that has failed stays failed.
        if (!in) return Fail(error, 0, "clip " + clip.name + ": a map does not read");
        // Column vectors in the text: the row-vector matrix is the transpose.
        qzMatrix m;
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 3; ++j) m.m[i][j] = r[j][i];
        m.m[3][0] = t[0];
        m.m[3][1] = t[1];
        m.m[3][2] = t[2];
        key.restToPose.push_back(m);
      }
      clip.keys.push_back(std::move(key));
    }
    out.clips.push_back(std::move(clip));
  }
  return true;
}

// A figure line opens a new entry, and the gun, clips and camera lines after it add to the latest
// one. Their order among themselves does not matter, and several clips lines add up.
bool ReadFigureSpecs(const std::string& text, std::vector<qzFigureSpec>& out, std::string& error) {
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream in(line);
    std::string word;
    if (!(in >> word)) continue;
    if (word == "figure") {
      qzFigureSpec spec;
      std::string kind;
      if (!(in >> spec.folder >> kind >> spec.scale >> spec.colour[0] >> spec.colour[1] >> spec.colour[2]))
        return Fail(error, number, "a figure line does not read");
      // A player is a figure with neither flag set; a kind other than these three is refused.
      spec.pedestrian = kind == "pedestrian";
      spec.driver = kind == "driver";
      if (!spec.pedestrian && !spec.driver && kind != "player") return Fail(error, number, "unknown kind " + kind);
      // Anything after the first colour must be body2 with three numbers, so a misspelt word is an
      // error and not ignored.
      if (in >> word) {
        spec.body2 = word == "body2" && (in >> spec.colour2[0] >> spec.colour2[1] >> spec.colour2[2]);
        if (!spec.body2) return Fail(error, number, "expected body2 and its colour");
      }
      out.push_back(spec);
      continue;
    }
    if (out.empty()) return Fail(error, number, word + " before any figure");
    qzFigureSpec& spec = out.back();
    if (word == "gun") {
      qzFigureGun gun;
      if (!(in >> gun.kind >> gun.bone)) return Fail(error, number, "a gun line does not read");
      spec.guns.push_back(gun);
    } else if (word == "clips") {
      while (in >> word) spec.clips.push_back(word);
    } else if (word == "camera") {
      spec.camera = true;
      if (!(in >> spec.cameraOffset.x >> spec.cameraOffset.y >> spec.cameraOffset.z >> spec.cameraLookAt.x >>
            spec.cameraLookAt.y >> spec.cameraLookAt.z >> spec.cameraFov))
        return Fail(error, number, "a camera line does not read");
    } else {
      return Fail(error, number, "unknown line " + word);
    }
  }
  return true;
}

qzFigureBuilder::qzFigureBuilder(const qzMotion& motion, const qzFigureSpec& spec) : motion_(motion), spec_(spec) {
  // Drivers are turned half a circle about the vertical axis. The other kinds keep turn_ as it is.
  if (spec.driver) turn_.RotateAxis(qzVector3(0.0f, 1.0f, 0.0f), 3.14159265f);
  if (!spec.pedestrian) return;
  float low = 0.0f;
  // The lowest bone end of the rest pose, at most 0 because the search starts there.
  for (const qzMotionBone& b : motion.bones) low = std::min({low, b.head.y, b.tail.y});
  // Puts the lowest rest point at -(sole depth + rest drop); the lift then raises posed points by
  // the drop, to -sole depth. With low = -2 and a scale of 0.5, the shift is 1 minus the two
  // constants.
  restShift_ = qzVector3(0.0f, -(qzPedestrianSoleDepth + qzPedestrianRestDrop) - low * spec.scale, 0.0f);
  lift_ = qzVector3(0.0f, qzPedestrianRestDrop, 0.0f);
}

// Scale, turn, shift, in this order; Map undoes the turn and shift in reverse, so the two must
// change together.
qzVector3 qzFigureBuilder::Rest(const qzVector3& p) const { return (p * spec_.scale).Transform(turn_) + restShift_; }

bool qzFigureBuilder::Has(const std::string& bone) const {
  // Drivers go without finger and thumb bones, found by a part of the name, as in LFingers or
  // RThumb.
  return !spec_.driver || (bone.find("Finger") == std::string::npos && bone.find("Thumb") == std::string::npos);
}

// The outputs are filled even when the answer is false. True needs a bone the figure has, a known
// thickness, a length of at least 0.2 capture units and a segment no earlier boxed bone covers.
bool qzFigureBuilder::BoneBox(const qzMotionBone& b, qzVector3& head, qzVector3& tail, float& thickness) const {
  thickness = Thickness(b.name) * spec_.scale;
  head = Rest(b.head);
  tail = Rest(b.tail);
  if (!Has(b.name) || thickness <= 0.0f || (tail - head).Length() < 0.2f * spec_.scale) return false;
  // A bone that repeats an earlier one's segment (a zero-length joint's) gets no second box.
  for (const qzMotionBone& other : motion_.bones) {
    // Stops at the bone itself, so of two equal segments the first keeps its box. The test is on
    // the address: b must be an element of motion_.bones and not a copy.
    if (&other == &b) break;
    if (Thickness(other.name) > 0.0f && Has(other.name) && (Rest(other.head) - head).Length() < 1e-4f &&
        (Rest(other.tail) - tail).Length() < 1e-4f)
      return false;
  }
  return true;
}

qzMatrix qzFigureBuilder::Map(const qzMatrix& captured) const {
  qzMatrix m = captured;
  // Scaling all points alike leaves a rotation as it is, so only the translation row is
  // multiplied.
  m.m[3][0] *= spec_.scale;
  m.m[3][1] *= spec_.scale;
  m.m[3][2] *= spec_.scale;
  // Rest points are turned and shifted: undo both, map, then turn, shift
  // and lift again.
  qzMatrix out;
  out.Translate(restShift_ * -1.0f);
  qzMatrix unturn;
  // turn_ is a pure rotation, so its transpose is its inverse.
  turn_.Transpose(unturn);
  // Row vectors are mapped from left to right. With an identity capture the turns and shifts
  // cancel, and a rest point moves by lift_ alone.
  out = out * unturn * m * turn_;
  out.Translate(restShift_ + lift_);
  return out;
}

std::vector<qzBone> qzFigureBuilder::Skeleton() const {
  // Bones by name, then the tree below "Base" in the capture's order.
  std::vector<qzBone> flat;
  for (const qzMotionBone& b : motion_.bones) {
    qzBone bone;
    bone.name = Wide(b.name);
    bone.head = Rest(b.head);
    bone.tail = Rest(b.tail);
    qzVector3 head, tail;
    float t = 0.0f;
    if (spec_.driver && BoneBox(b, head, tail, t)) {
      // The box in the bone's own frame, whose third row runs along it, as
      // the skeleton poses shapes.
      qzVector3 along = tail - head;
      const float length = along.Length();
      along.Normalize();
      qzMatrix frame, inverse;
      qzMatrix::FromForward(along, frame);
      frame.Transpose(inverse);
      // Only turned, not moved: the centre stays measured from the origin, but along the bone's
      // own axes. The size beside it holds half extents.
      bone.shapeCentre = ((head + tail) * 0.5f).TransformNormal(inverse);
      bone.shapeSize = qzVector3(t, t, 0.5f * length);
    }
    flat.push_back(bone);
  }
  std::vector<std::vector<qzBone>> extra(flat.size());
  for (const qzFigureGun& gun : spec_.guns) {
    for (size_t i = 0; i < motion_.bones.size(); ++i) {
      if (motion_.bones[i].name != gun.bone) continue;
      // The muzzle a little past the bone's end, pointing along it.
      qzVector3 along = flat[i].tail - flat[i].head;
      // A bone without length has no direction to give, so its muzzle points straight down.
      if (along.Length() < 1e-4f) along = qzVector3(0.0f, -1.0f, 0.0f);
      along.Normalize();
      qzBone muzzle;
      muzzle.name = Wide(GunBoneName(gun));
      muzzle.head = flat[i].tail + along * (0.5f * spec_.scale);
      muzzle.tail = muzzle.head + along;
      extra[i].push_back(muzzle);
    }
  }
  int32_t next = 0;
  std::function<qzBone(size_t)> build = [&](size_t i) {
    qzBone bone = flat[i];
    // The number is taken before the children are built, so a parent comes before all below it:
    // Root is 0, the base 1 and its first child 2.
    bone.index = next++;
    std::vector<qzBone> children;
    // Children come in the capture's order. Leaving out a bone leaves out everything below it,
    // since bones are reached only through their parents.
    for (size_t j = 0; j < motion_.bones.size(); ++j)
      if (motion_.bones[j].parent == motion_.bones[i].name && Has(motion_.bones[j].name)) children.push_back(build(j));
    // Muzzles are numbered after the real children, so a gun shifts the numbers of the bones that
    // follow. Code that needs a bone's number should look it up here by name.
    for (qzBone muzzle : extra[i]) {
      muzzle.index = next++;
      children.push_back(muzzle);
    }
    bone.children.Assign(static_cast<int32_t>(children.size()), qzBone());
    for (size_t c = 0; c < children.size(); ++c) bone.children[static_cast<int32_t>(c)] = children[c];
    return bone;
  };
  qzBone root;
  root.name = u"Root";
  root.index = next++;
  size_t base = 0;
  // Without a break the last bone that has no parent becomes the base; Clip chooses in the same
  // way.
  for (size_t i = 0; i < motion_.bones.size(); ++i)
    if (motion_.bones[i].parent.empty()) base = i;
  root.children.Assign(1, build(base));
  return {root};
}

qzMeshFile qzFigureBuilder::Body(bool second) const {
  qzMeshBuilder builder(true);
  const int32_t skin = builder.AddMaterial(u"QZSKIN.QZS");
  const float* c = second ? spec_.colour2 : spec_.colour;
  builder.AddFloats(u"Colour", {c[0], c[1], c[2], 1.0f});
  // Bone indices as Skeleton numbers them: the root first, depth first.
  const std::vector<qzBone> roots = Skeleton();
  std::map<std::string, int32_t> index;
  std::function<void(const qzBone&)> note = [&](const qzBone& b) {
    index[std::string(b.name.begin(), b.name.end())] = b.index;
    for (const qzBone& child : b.children) note(child);
  };
  note(roots[0]);
  for (const qzMotionBone& b : motion_.bones) {
    qzVector3 head, tail;
    float t = 0.0f;
    if (!BoneBox(b, head, tail, t)) continue;
    qzVector3 along = tail - head;
    const float length = along.Length();
    along.Normalize();
    // The reference must not lie along the bone, or the cross product would vanish. Within about
    // 26 degrees of the vertical (cosine above 0.9), z is used instead of y.
    const qzVector3 reference = std::fabs(along.y) > 0.9f ? qzVector3(0, 0, 1) : qzVector3(0, 1, 0);
    qzVector3 side, up;
    reference.Cross(along, side);
    side.Normalize();
    along.Cross(side, up);
    up.Normalize();
    qzVector3 centre = (head + tail) * 0.5f;
    // Feet stand on the line of their bones, so the soles are the figure's lowest points.
    if (Grounded(b.name)) centre.y += t;
    // Half axes: half the length along the bone and the half thickness t to both sides.
    const qzVector3 axes[3] = {along * (0.5f * length), side * t, up * t};
    AddOrientedBox(builder, skin, centre, axes, index[b.name]);
  }
  return builder.Build(u"Body");
}

// Makes one channel per captured bone and, in each key, one sample per channel in the same order.
// The base gets its place in the figure, the others their place relative to the parent.
qzAnimationClip qzFigureBuilder::Clip(const qzMotionClip& clip) const {
  qzAnimationClip out;
  size_t base = 0;
  for (size_t i = 0; i < motion_.bones.size(); ++i) {
    out.channels.push_back(Wide(motion_.bones[i].name));
    if (motion_.bones[i].parent.empty()) base = i;
  }
  for (const qzMotionKey& key : clip.keys) {
    std::vector<qzMatrix> maps;
    for (const qzMatrix& m : key.restToPose) maps.push_back(Map(m));
    // What the skeleton makes of the motion bone: with travel taken as root
    // motion (the character) only its turn, about the origin; posed in
    // place (pedestrians) the whole map.
    qzMatrix baseMatrix = maps[base];
    qzQuaternion baseTurn;
    baseTurn.FromMatrix(baseMatrix);
    const bool inPlace = spec_.pedestrian || spec_.driver;
    // The children of the base are measured against this same reduced matrix, so the movement
    // taken from the base goes into their samples and their posed places still come out as mapped.
    if (!inPlace) baseMatrix.FromQuaternionTranslation(baseTurn, qzVector3::Zero);
    qzAnimationClip::Key out_key;
    out_key.duration = clip.keyDuration;
    for (size_t i = 0; i < motion_.bones.size(); ++i) {
      qzAnimationSample sample;
      if (i == base) {
        sample.rotation = baseTurn;
        sample.position =
            inPlace ? qzVector3(maps[i].m[3][0], maps[i].m[3][1], maps[i].m[3][2]) : key.travel * spec_.scale;
      } else {
        // Stays at the base when no bone has the parent's name.
        size_t parent = base;
        for (size_t j = 0; j < motion_.bones.size(); ++j)
          if (motion_.bones[j].name == motion_.bones[i].parent) parent = j;
        qzMatrix parentMatrix = parent == base ? baseMatrix : maps[parent];
        qzMatrix inverse;
        // The rigid inverse needs a matrix of rotation and translation only, which holds as long
        // as the captured maps contain no scaling.
        parentMatrix.GetRigidInverse(inverse);
        // Local times parent gives the bone's whole map back, in row-vector order.
        const qzMatrix local = maps[i] * inverse;
        sample.rotation.FromMatrix(local);
        sample.position = qzVector3(local.m[3][0], local.m[3][1], local.m[3][2]);
      }
      out_key.samples.push_back(sample);
    }
    out.keys.push_back(std::move(out_key));
  }
  return out;
}

bool ReadFigureFiles(const std::string& motionPath, const std::string& figuresPath, qzMotion& motion,
                     std::vector<qzFigureSpec>& specs, std::string& error) {
  auto read = [&](const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    text = all.str();
    if (!in.is_open()) error = path + ": cannot be read";
    // Only opening decides here: an empty file is read as an empty text, which ReadMotion then
    // refuses for its missing bone count.
    return in.is_open();
  };
  std::string motionText, figureText;
  // Both files are read before either is parsed, so a missing figure file leaves motion and specs
  // untouched.
  if (!read(motionPath, motionText) || !read(figuresPath, figureText)) return false;
  if (!ReadMotion(motionText, motion, error)) {
    error = motionPath + ": " + error;
    return false;
  }
  if (!ReadFigureSpecs(figureText, specs, error)) {
    error = figuresPath + ": " + error;
    return false;
  }
  return true;
}
