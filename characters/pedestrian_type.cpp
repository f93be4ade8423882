/*
 * Fills the registry of pedestrian types with one object per folder and answers lookups by name
 * prefix. Constructing a type gathers its meshes, bounds, clips and sound paths in one go. The
 * bones wait until SharedBones is first called, and DrawPreview builds a skeleton of its own over
 * them. The registry owns the types, so a pointer from FindPedestrianType dangles once
 * ReleasePedestrianTypes has run.
 */
#include "characters/pedestrian_type.h"

#include <cmath>

#include "characters/body_mesh.h"
#include "engine/core/format.h"
#include "engine/files/file_system.h"
#include "engine/log/log_hub.h"
#include "engine/maths/geometry.h"
#include "render/models/animation.h"
#include "render/models/skeleton.h"

// Never destroyed: a game that ends without ending its session leaves the
// types to the exit, when the model caches their bodies leave may be gone.
std::vector<std::unique_ptr<qzPedestrianType>>& qzPedestrianTypes = *new std::vector<std::unique_ptr<qzPedestrianType>>;

namespace {

qzWideString PedestrianFile(const qzWideString& type, const char* file) {
  qzWideString path;
  qzFormat(path, "Pedestrians\\%s\\%hs", type, file);
  return path;
}

std::unique_ptr<qzAnimation> Clip(const qzWideString& type, const char* file) {
  return std::make_unique<qzAnimation>(PedestrianFile(type, file), true);
}

// Every clip of the pattern, each with the sound of its name.
void AddAttacks(qzPedestrianType& t, const char* pattern) {
  std::vector<qzWideString> files;
  // The names listed here go to the clip as they stand, whereas SoundList has to put the folder in
  // front of what FindFiles returns.
  qzFileSystem::List(files, PedestrianFile(t.name, pattern), true, false);
  for (const qzWideString& file : files) {
    t.attackAnimations.push_back(std::make_unique<qzAnimation>(file, true));
    qzWideString sound;
    // Swaps the four characters of the extension, so "AttackH1.QZA" gives "AttackH1.WAV". The size
    // test keeps the unsigned subtraction from wrapping around on a shorter name.
    qzFormat(sound, "%s.WAV", file.substr(0, file.size() < 4 ? 0 : file.size() - 4));
    // One push per clip keeps both lists in step: attackSounds[i] belongs to attackAnimations[i].
    t.attackSounds.push_back(sound);
  }
}

std::vector<qzWideString> SoundList(const qzWideString& type, const char* pattern) {
  std::vector<qzWideString> out;
  for (const qzWideString& file : qzFileSystem::FindFiles(PedestrianFile(type, pattern))) {
    qzWideString path;
    qzFormat(path, "Pedestrians\\%s\\%s", type, file);
    out.push_back(path);
  }
  return out;
}

// Works on prefixes regardless of case, so "Cop_Fat" is a cop. The four prefixes start with
// different letters, so a type ends up with exactly one bit.
uint32_t KindFlags(const qzWideString& name) {
  qzWideString upper = name;
  qzWideUpper(upper);
  uint32_t flags = 0;
  if (qzWideStartsWith(upper, u"TERRORIST")) flags |= qzPedTerrorist;
  if (qzWideStartsWith(upper, u"HOOKER")) flags |= qzPedHooker;
  if (qzWideStartsWith(upper, u"COP")) flags |= qzPedCop;
  if (qzWideStartsWith(upper, u"SPECIAL")) flags |= qzPedSpecial;
  if (flags == 0) flags = qzPedOrdinary;
  return flags;
}

}  // namespace

qzPedestrianType::qzPedestrianType(const qzWideString& typeName) : name(typeName) {
  qzFormat(skeletonFile, "Pedestrians\\%s\\Body.QZSK", name);
  const qzWideString bodyFile = PedestrianFile(name, "Body.QZM");
  body = LoadBodyMesh(bodyFile);
  const qzWideString body2File = PedestrianFile(name, "Body2.QZM");
  if (qzFileSystem::Exists(body2File)) body2 = LoadBodyMesh(body2File);

  // The half turn about y takes a centre of (1, 5, 2) to (-1, 5, -2), up to rounding; the height
  // is unaffected.
  qzMatrix turn;
  turn.RotateAxis(qzVector3(0.0f, 1.0f, 0.0f), 3.14159265f);
  const qzBox bounds = TransformBox(body->Bounds(), turn);
  // An empty body has negative sizes and a bad file may give any number;
  // the pedestrians' boxes are made from these.
  if (qzUsableSize(body->Bounds().halfExtents) && qzUsableSize(bounds.halfExtents) && std::isfinite(bounds.centre.x) &&
      std::isfinite(bounds.centre.y) && std::isfinite(bounds.centre.z)) {
    boundsCentre = bounds.centre;
    size = bounds.halfExtents * 2.0f;
  } else {
    LogWarning(g_logHub, "%s has no usable bounds: the type %s keeps an empty box", bodyFile, name);
  }
  kindFlags = KindFlags(name);

  walk = Clip(name, "Walk.QZA");
  jump = Clip(name, "Jump.QZA");
  run = Clip(name, "Run.QZA");
  dieFront = Clip(name, "die_front.QZA");
  dieBack = Clip(name, "die_back.QZA");
  hit = Clip(name, "Hit.QZA");
  launch = Clip(name, "Launch.QZA");
  show1 = Clip(name, "Show1.QZA");
  show2 = Clip(name, "Show2.QZA");
  standShoot = Clip(name, "StandShoot.QZA");
  walkFShoot = Clip(name, "WalkFShoot.QZA");
  runFShoot = Clip(name, "RunFShoot.QZA");
  walkLShoot = Clip(name, "WalkLShoot.QZA");
  walkRShoot = Clip(name, "WalkRShoot.QZA");
  wave = Clip(name, "Wave.QZA");
  idle = Clip(name, "Idle.QZA");
  pray = Clip(name, "Pray.QZA");

  AddAttacks(*this, "AttackH*.QZA");
  // Must be taken between the two calls, as it marks where the low attacks begin: with three
  // AttackH and two AttackL clips it is 3, and the low ones sit at 3 and 4.
  highAttackCount = static_cast<int32_t>(attackAnimations.size());
  AddAttacks(*this, "AttackL*.QZA");

  hitSounds = SoundList(name, "Hit*.WAV");
  dieSounds = SoundList(name, "Die*.WAV");
  screamSounds = SoundList(name, "Scream*.WAV");
  shoutSounds = SoundList(name, "Shout*.WAV");
  gunFireSounds = SoundList(name, "gun_fire*.WAV");
  praySounds = SoundList(name, "Pray*.WAV");
}

// Defined here because the header only forward declares the mesh, clip and skeleton classes, and
// unique_ptr needs the full types to delete them.
qzPedestrianType::~qzPedestrianType() = default;

// The bones are a cache, hence const with mutable members. When several threads ask at once,
// call_once lets one read the file and holds the others until it is done. The reference is good
// for as long as the type lives.
const qzSkeleton& qzPedestrianType::SharedBones() const {
  // Without a mesh: the pedestrians bind their own bodies.
  std::call_once(bonesRead_, [this] { bones_ = std::make_unique<qzSkeleton>(skeletonFile, nullptr); });
  return *bones_;
}

void qzPedestrianType::DrawPreview(const qzMatrix& matrix, int32_t pass) {
  // SharedBones carries no mesh, so the preview binds the type's first body itself.
  if (!previewSkeleton) previewSkeleton = std::make_unique<qzSkeleton>(SharedBones(), body.get());
  qzMatrix m;
  m.Scale(qzVector3(qzPedestrianScale, qzPedestrianScale, qzPedestrianScale));
  m = m * matrix;
  // With a centre height of 20 the raise is (20 + 10) x 1.08 = 32.4, and the two moves together
  // make 64.8.
  const qzVector3 raise(0.0f, (boundsCentre.y + 10.0f) * qzPedestrianScale, 0.0f);
  m.Translate(raise);
  m.Translate(raise);
  previewSkeleton->Draw(m, pass, 0);
}

void LoadPedestrianTypes() {
  if (!qzPedestrianTypes.empty()) return;
  for (const qzWideString& folder : qzFileSystem::FindFiles(u"Pedestrians\\*."))
    qzPedestrianTypes.push_back(std::make_unique<qzPedestrianType>(folder));
}

void ReleasePedestrianTypes() { qzPedestrianTypes.clear(); }

// The request may be shorter than the type's name but not longer. When several types share the
// prefix, the first in listing order wins.
qzPedestrianType* FindPedestrianType(const qzWideString& name) {
  qzWideString wanted = name;
  qzWideUpper(wanted);
  for (const auto& type : qzPedestrianTypes) {
    qzWideString upper = type->name;
    qzWideUpper(upper);
    if (qzWideStartsWith(upper, wanted)) return type.get();
  }
  ConsolePrintf(g_logHub, "Unable to find Ped: %s", name);
  // The caller may get another type than it asked for, and must expect null while the registry is
  // empty.
  return qzPedestrianTypes.empty() ? nullptr : qzPedestrianTypes.front().get();
}
