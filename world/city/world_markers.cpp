/*
 * Turns the named markers of a world into hooker pedestrians and ambient sounds, and gives drop
 * points without a road name the road found beneath them. PlaceMarker handles one marker at a time
 * while they are being read, passing a seed from one hooker to the next. NameDropPoints runs
 * afterwards over the whole list, because it needs the world geometry and the road names already
 * stored on the world objects. It probes with a sphere whose contact handler turns a triangle into
 * its world object and leaves that object's road name in result.
 */
#include "world/city/world_markers.h"

#include <cmath>

#include "characters/ambient_ped.h"
#include "characters/pedestrian_type.h"
#include "engine/physics/physics_messages.h"
#include "world/city/world_geometry.h"
#include "world/environment/ambient_sound.h"
#include "world/environment/visibility.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"

namespace {

struct SoundPrefix {
  const char16_t* word;
  int skip;  // the word and one separator
};
// Each skip is the word's length plus one: "SOUND_NIGHT" has 11 letters, so "SOUND_NIGHT_owl" is
// cut at 12 and leaves "owl". A new entry must keep to that sum.
constexpr SoundPrefix kSoundPrefixes[] = {
    {u"SOUND_MORNING", 14}, {u"SOUND_AFTERNOON", 16}, {u"SOUND_EVENING", 14}, {u"SOUND_NIGHT", 12}};
constexpr int kPlainSoundSkip = 6;  // "SOUND" and one separator

// Chooses among the loaded types flagged as hookers, so LoadPedestrianTypes must have run before.
// If none is flagged, nothing is spawned and the seed does not advance.
void PlaceHooker(const qzTape& marker, int32_t& seed, bool noVisibilityFile) {
  std::vector<const qzPedestrianType*> hookers;
  for (const auto& type : qzPedestrianTypes)
    if (type->kindFlags & qzPedHooker) hookers.push_back(type.get());
  if (hookers.empty()) return;
  // Unsigned arithmetic, so overflow wraps modulo 2^32. From seed 0 the next value is 1013904223,
  // which picks index 1 of 3 types; the same seed and type list repeat the same choices.
  const uint32_t next = static_cast<uint32_t>(seed) * 1664525u + 1013904223u;
  seed = static_cast<int32_t>(next);
  // |seed| in unsigned arithmetic: the magnitude of -2^31 is 2^31.
  const uint32_t magnitude = (next & 0x80000000u) ? 0u - next : next;
  auto* ped = new qzHookerPed(hookers[magnitude % static_cast<uint32_t>(hookers.size())]);
  ped->Spawn(marker.position, marker.second);
  if (noVisibilityFile)
    if (qzVisibility* visibility = g_gameSession->World().Visibility()) visibility->AddWorldObject(ped);
}

void PlaceSound(const qzTape& marker) {
  int skip = kPlainSoundSkip;
  for (const SoundPrefix& prefix : kSoundPrefixes) {
    if (qzWideStartsWith(marker.name, prefix.word)) {
      skip = prefix.skip;
      break;
    }
  }
  // A name that ends inside what is skipped names no sample.
  if (static_cast<int>(marker.name.size()) < skip) return;
  auto sound = std::make_unique<qzAmbientSound>();
  sound->position = marker.position;
  // The marker's second point sets the range: points 3 apart on x and 4 on z give a near distance
  // of 5 and a far distance of 10.
  const qzVector3 d = marker.second - marker.position;
  sound->nearDistance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  sound->farDistance = 2.0f * sound->nearDistance;
  sound->Setup(qzWideTail(marker.name, skip));
  if (qzScene* scene = g_gameSession->Scene()) scene->AddEntity(sound.get());
  // Ownership passes to the world contents last, because sound is null after the move.
  g_gameSession->World().contents.entities.push_back(std::move(sound));
}

bool Trimmed(char16_t c) { return c == u' ' || c == 0; }

}  // namespace

void PlaceMarker(const qzTape& marker, int32_t& seed, bool noVisibilityFile) {
  if (qzWideStartsWith(marker.name, u"HOOKER")) PlaceHooker(marker, seed, noVisibilityFile);
  else if (qzWideStartsWith(marker.name, u"SOUND")) PlaceSound(marker);
}

qzDropPointRay::qzDropPointRay() : sphere(1.0f) {
  QZ_REGISTER_HANDLER(s_messages, qzTriangleContactMessage.id,
                      (qzForward<qzDropPointRay, &qzDropPointRay::OnTriangleContact>));
  sphere.SetRadius(100.0f);
  sphere.flags |= qzGeomPassive | qzGeomProbe;
  sphere.owner = this;
}

// Runs during TestPair in NameDropPoints. The triangle's extra value is used as an index into
// worldObjects; an index out of range, or an object that is no road, leaves the earlier result
// untouched.
int32_t qzDropPointRay::OnTriangleContact(void* data) {
  const qzTriangleContactInfo& info = *static_cast<const qzTriangleContactInfo*>(data);
  qzWorldScene& world = g_gameSession->World();
  if (!world.worldGeometry) return 1;
  const std::vector<qzPhysicsTriangle>& triangles = world.worldGeometry->Triangles();
  if (info.triangle < 0 || static_cast<size_t>(info.triangle) >= triangles.size()) return 1;
  const uint32_t object = triangles[static_cast<size_t>(info.triangle)].extra;
  const auto& objects = world.contents.worldObjects;
  if (object < objects.size() && !objects[object]->roadName.empty()) result = objects[object]->roadName;
  return 1;
}

void NameDropPoints(std::vector<qzTape>& markers) {
  qzWorldScene& world = g_gameSession->World();
  qzDropPointRay ray;
  for (qzTape& marker : markers) {
    qzWideString upper = marker.name;
    qzWideUpper(upper);
    if (!qzWideStartsWith(upper, u"DROPPOINT")) continue;
    const size_t space = marker.name.find(u' ');
    // "DROPPOINT" and "DROPPOINT " both give an empty road and are probed, while "DROPPOINT Main"
    // is left as it is.
    qzWideString road = space == qzWideString::npos ? qzWideString() : marker.name.substr(space + 1);
    while (!road.empty() && Trimmed(road.back())) road.pop_back();
    while (!road.empty() && Trimmed(road.front())) road.erase(road.begin());
    if (!road.empty()) continue;
    // One ray serves all the markers, so without this a drop point with no road under it would
    // take the road of the one before.
    ray.result.clear();
    ray.sphere.SetPosition(marker.position);
    if (world.worldGeometry) world.Physics().TestPair(&ray.sphere, world.worldGeometry);
    // Read straight after TestPair, so the contacts must have been reported by the time that call
    // returns.
    marker.name = ray.result;
  }
}
