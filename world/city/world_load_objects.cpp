// World-loading stages 7 and 8: the static world objects and the dynamic
// objects with their collision boxes, hit sounds, pick-ups, lamps and
// traffic-light poles.
#include "engine/physics/physics_world.h"
#include "vehicles/bonus/bonus.h"
#include "world/city/world_contents.h"
#include "world/city/world_file.h"
#include "world/city/world_geometry.h"
#include "world/city/world_light.h"
#include "world/city/world_load.h"
#include "world/city/world_object.h"
#include "world/city/world_render.h"
#include "world/environment/visibility.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"

namespace {

constexpr int32_t kObjectBatch = 1000;

struct HitSetRule {
  const char16_t* prefix;
  int32_t slot;
};
// Tested in this order on the upper-cased name; anything else is "Hit_Light".
constexpr HitSetRule kHitSetRules[] = {{u"DYNAMIC_BARREL_WOOD", 0}, {u"PAAL_WOOD", 0},   {u"DYNAMIC_PHONECELL", 1},
                                       {u"DYNAMIC_PARKMTRA", 3},    {u"PION", 7},        {u"BARRICADE", 4},
                                       {u"TRAFFICLITE", 5},         {u"DYNAMIC_LEAF", 6}};
constexpr int32_t kDefaultHitSet = 2;

// Without a scene the entity is simply not registered and loading goes on. The scene gets a plain
// pointer, so the caller's container has to go on owning the entity.
void AddToScene(qzEntity* entity) {
  if (qzScene* scene = g_gameSession->Scene()) scene->AddEntity(entity);
}

// The prefix is tested on an upper-cased copy, but the road name is cut from the name as read:
// "Road_Main" leaves "Main" in roadName. OnTriangleContact later hands that text to drop points.
void BuildWorldObject(qzWorldScene& scene, const qzWorldObjectRecord& record, qzWorldObject& object) {
  qzWideString upper = record.name;
  qzWideUpper(upper);
  if (qzWideStartsWith(upper, u"ROAD_")) object.roadName = qzWideTail(record.name, 5);
  else if (qzWideStartsWith(upper, u"NOVIS")) object.hidden = 1;
  object.homePosition = record.position;
  object.homeRotation = record.rotation;
  // A pointer into the models vector: resizing contents.models after this stage would leave it
  // dangling.
  object.model = &scene.contents.models[static_cast<size_t>(record.model)];
  // Needs the home position, home rotation and model set above, because it derives the world
  // matrix and world box from them.
  object.PlaceAtHome();
  AddToScene(&object);
}

// Expects an upper-cased name, since the prefixes are upper case and compared as they stand.
// "PION_3" gives slot 7, and a name that matches no rule gives slot 2.
int32_t HitSetSlot(const qzWideString& upperName) {
  for (const HitSetRule& rule : kHitSetRules)
    if (qzWideStartsWith(upperName, rule.prefix)) return rule.slot;
  return kDefaultHitSet;
}

// The kind is the letter after "BONUS" and one separator: in "BONUS_B" index 6 is 'B', a repair
// pick-up. BuildDynamicObject has already upper-cased the name, so lower-case letters in the file
// work too.
void MakeBonus(qzWorldContents& c, qzDynamicObject& object) {
  const qzWideString& name = object.roadName;
  // A name too short to carry the kind gives a random pick-up.
  const char16_t kind = name.size() > 6 ? name[6] : u'\0';
  std::unique_ptr<qzBonus> bonus;
  if (kind == u'A') {
    bonus = std::make_unique<qzRespectBonus>();
  } else if (kind == u'B') {
    bonus = std::make_unique<qzRepairBonus>();
  } else if (kind == u'C') {
    bonus = std::make_unique<qzCashBonus>();
  } else {
    bonus = std::make_unique<qzRandomBonus>();
    object.hidden = 1;
  }
  // The pick-up refers to the dynamic object, which stays owned by contents.dynamicObjects; the
  // pick-up itself goes to contents.entities. Moving the unique_ptr does not move the pick-up, so
  // the pointer already given to the scene stays valid.
  bonus->model = &object;
  AddToScene(bonus.get());
  c.entities.push_back(std::move(bonus));
}

void BuildDynamicObject(qzWorldScene& scene, const qzDynamicObjectRecord& record, qzDynamicObject& object) {
  qzWorldContents& c = scene.contents;
  object.roadName = record.name;
  // The prefix tests below and in MakeBonus and HitSetSlot all rely on this upper-casing.
  qzWideUpper(object.roadName);
  qzWideString tags = record.tags;
  qzWideUpper(tags);
  object.homePosition = record.position;
  object.homeRotation = record.rotation;
  object.model = &c.models[static_cast<size_t>(record.model)];
  object.PlaceAtHome();
  AddToScene(&object);
  const int32_t kind = record.collisionKind;
  // Kind 0 means no collision: the box is left unset and outside the space, and no hit sounds are
  // attached.
  if (kind != 0) {
    object.behaviour = record.behaviour;
    // Just two pairs hold an object still: kind 1 with behaviour 2, and kind 2 with behaviour 3.
    // Kind 1 with behaviour 3 does not.
    object.keepStill = (kind == 1 && record.behaviour == 2) || (kind == 2 && record.behaviour == 3);
    object.box.SetHalfExtents(record.collisionBox.halfExtents * 1.01f);
    // Kinds 1 and 3 get category 12, which contains the value 8, the one bit in the collide mask
    // of the remaining kinds.
    const bool solid = kind == 1 || kind == 3;
    object.box.SetCategoryBits(solid ? 12u : 0u);
    object.box.SetCollideBits(solid ? 0xFFFFFFFFu : 8u);
    object.box.owner = &object;
    // The model's origin need not be the centre of its box, so the box centre is carried through
    // the home pose to find where the collision box belongs.
    object.box.SetPosition(object.model->box.centre.Transform(object.HomePose()));
    object.box.SetQuaternion(object.homeRotation);
    const size_t slot = static_cast<size_t>(HitSetSlot(object.roadName));
    // A slot outside the table or without a loaded set leaves the object with no hit sounds and is
    // not an error.
    if (slot < qzHitSoundSets.size() && qzHitSoundSets[slot]) object.AddExtension(qzHitSoundSets[slot].get());
    if (qzDynamicObjectSpace) qzDynamicObjectSpace->Add(&object.box);
  }
  // Comes after the collision set-up, so a "NOVIS" object still has its box in the space when its
  // kind is not 0.
  if (qzWideStartsWith(object.roadName, u"NOVIS")) object.hidden = 1;
  // A search result equal to the length means the tag is absent, so each test compares with it.
  const int length = static_cast<int>(tags.size());
  const bool decal = qzWideFind(tags, u"-LIGHTDECAL") != length;
  const bool flare = qzWideFind(tags, u"-LIGHTFLARE") != length;
  // One role per object, first match wins: a "BONUS" name with a "-LIGHTFLARE" tag becomes a
  // pick-up and gets no lamp.
  if (qzWideStartsWith(object.roadName, u"BONUS")) MakeBonus(c, object);
  else if (qzWideStartsWith(object.roadName, u"BULB") || decal || flare) MakeLamp(&object, decal, flare);
  else if (qzWideStartsWith(object.roadName, u"TRAFFICLITE")) MakeTrafficLightPole(&object);
}

}  // namespace

// Step 0 reads the count and makes the objects; later calls read records in batches. The reader is
// rebuilt on each call, so the place in the file has to be carried by contents.stream between
// calls.
float qzWorldScene::LoadWorldObjects(qzWorldScene* scene, int32_t* step) {
  qzWorldContents& c = scene->contents;
  if (!c.stream) return 1.0f;
  qzWorldFileReader reader(*c.stream);
  if (*step == 0) {
    int32_t count = 0;
    if (!reader.ReadCount(count, kWorldObjectBytes)) return RefuseWorld(*scene, "world objects", 0, reader);
    c.worldObjects.resize(static_cast<size_t>(count));
    for (std::unique_ptr<qzWorldObject>& object : c.worldObjects) object = std::make_unique<qzWorldObject>();
    ++*step;
    return 0.0f;
  }
  const int32_t count = static_cast<int32_t>(c.worldObjects.size());
  const int32_t models = static_cast<int32_t>(c.models.size());
  return LoadBatch(
      step, count, kObjectBatch,
      [&](int32_t i) {
        qzWorldObjectRecord record;
        // The comma runs RefuseWorld for its effect and then yields false, the callback's sign of
        // failure.
        if (!reader.ReadWorldObject(models, record)) return RefuseWorld(*scene, "world objects", i, reader), false;
        qzWorldObject& object = *c.worldObjects[static_cast<size_t>(i)];
        BuildWorldObject(*scene, record, object);
        // The visibility set is given the entity id of object 0 as its base, so this has to be
        // done on the first record.
        if (i == 0)
          if (qzVisibility* visibility = scene->Visibility()) visibility->SetBaseEntityId(object.GetId());
        return true;
      },
      [&] { return BatchProgress(*step, count); }, [] {});
}

float qzWorldScene::LoadDynamicObjects(qzWorldScene* scene, int32_t* step) {
  qzWorldContents& c = scene->contents;
  if (!c.stream) return 1.0f;
  qzWorldFileReader reader(*c.stream);
  if (*step == 0) {
    // Made before any record is read, because BuildDynamicObject puts the collision boxes into it.
    // Assigning here also destroys a space left from an earlier load.
    qzDynamicObjectSpace = std::make_unique<qzPhysicsSpace>(scene->worldBox, 8);
    qzDynamicObjectSpace->SetCategoryBits(8);
    qzDynamicObjectSpace->SetCollideBits(0x6C0);
    qzDynamicObjectSpace->owner = scene->WorldRender();
    int32_t count = 0;
    if (!reader.ReadCount(count, kDynamicObjectBytes)) return RefuseWorld(*scene, "dynamic objects", 0, reader);
    // The entries stay null until their own batch creates the objects, unlike the static objects,
    // which are made in step 0.
    c.dynamicObjects.resize(static_cast<size_t>(count));
    ++*step;
    return 0.0f;
  }
  const int32_t count = static_cast<int32_t>(c.dynamicObjects.size());
  const int32_t models = static_cast<int32_t>(c.models.size());
  return LoadBatch(
      step, count, kObjectBatch,
      [&](int32_t i) {
        qzDynamicObjectRecord record;
        if (!reader.ReadDynamicObject(models, record)) return RefuseWorld(*scene, "dynamic objects", i, reader), false;
        c.dynamicObjects[static_cast<size_t>(i)] = std::make_unique<qzDynamicObject>();
        BuildDynamicObject(*scene, record, *c.dynamicObjects[static_cast<size_t>(i)]);
        return true;
      },
      [&] {
        qzDynamicObjectSpace->Clean();
        // The factor 0.9 keeps a ratio of up to 1 below the 1.0f that stands for a finished stage.
        return static_cast<float>(*step + 1) / static_cast<float>(count) * 0.9f;
      },
      [&] {
        CrowdLights();
        // The space joins the physics world in this closing step, not in step 0, so boxes are
        // added while it is still detached.
        qzDynamicObjectSpace->AddToWorld(&scene->Physics());
        if (qzWorldRender* render = scene->WorldRender()) AddToScene(render);
      });
}
