/*
 * Creates cars, puts AI or local drivers in them and removes drivers again when a script trigger
 * arrives. Subjects are entity IDs resolved at that moment, so one that has gone is passed over.
 * The car and AI driver nodes remember the IDs of their cars and answer target queries with them,
 * which lets other nodes work on the result. Releasing a driver can take its car along, so code
 * that keeps the car unlinks the two first. Each Load reads in the order its Save writes, with
 * version tests for fields that older content lacks.
 */
#include "script/car_actions.h"

#include <cmath>
#include <utility>

#include "characters/character.h"
#include "characters/driver_figure.h"
#include "characters/player_body.h"
#include "engine/core/format.h"
#include "engine/log/log_hub.h"
#include "engine/maths/matrix.h"
#include "engine/physics/physics_messages.h"
#include "multiplayer/net/net_host_node.h"
#include "render/models/mesh.h"
#include "script/node_checks.h"
#include "script/serialize.h"
#include "vehicles/car/car.h"
#include "vehicles/car/car_catalogue.h"
#include "vehicles/car/car_type.h"
#include "vehicles/drivers/ai_driver.h"
#include "vehicles/drivers/human_driver.h"
#include "vehicles/drivers/local_player.h"
#include "vehicles/drivers/player.h"
#include "world/session/game.h"
#include "world/session/game_session.h"

namespace {

// The previews of the editor, one model per car type and colour, kept for
// the whole run.
struct Preview {
  int32_t typeIndex;
  int32_t colour;
  std::unique_ptr<qzMesh> mesh;
};

// A static inside a function is built on first use, so it does not depend on the start-up order of
// other source files.
std::vector<Preview>& Previews() {
  static std::vector<Preview> previews;
  return previews;
}

// Looks for the exact pair and builds the model on a miss. The key is the colour as given, before
// it is limited below, so two colours that end at one skin get an entry each. The returned pointer
// stays valid while the list grows, because each mesh is held by its own unique_ptr and entries
// are not removed.
qzMesh* PreviewModel(int32_t typeIndex, int32_t colour) {
  for (Preview& preview : Previews())
    if (preview.typeIndex == typeIndex && preview.colour == colour) return preview.mesh.get();
  const qzCarType* type = GetCarType(typeIndex);
  // A failure is not stored, so the next call tries again.
  if (!type || type->chassisModels.empty()) return nullptr;
  qzWideString skin;
  if (!type->skins.empty()) {
    // Limits the colour to the skins there are: with three skins, -1 gives skin 0 and 7 gives skin
    // 2. A type without skins leaves the key empty.
    const int32_t last = static_cast<int32_t>(type->skins.size()) - 1;
    skin = type->skins[static_cast<size_t>(colour < 0 ? 0 : std::min(colour, last))].key;
  }
  auto mesh = std::make_unique<qzMesh>(type->chassisModels[0], skin);
  if (g_gameSession) mesh->SetParent(&g_gameSession->ObjectParams());
  // The body's shader warms what the boost drives; a car not yet made has none.
  mesh->SetValue(mesh->AddVariable(u"BoostFader", qzShaderScalar, false), 0.0f);
  Previews().push_back(Preview{typeIndex, colour, std::move(mesh)});
  return Previews().back().mesh.get();
}

// The driver the car has loses it and goes.
void DropDriver(qzCar& car) {
  if (qzDriver* old = car.GetDriver()) {
    // Unlinked first, because a driver released while it still has a car takes the car with it.
    old->SetCar(nullptr);
    old->Release();
  }
}

void SwitchSpecial(qzCar& car, bool on) {
  qzCarSpecialImpl* special = car.GetSpecial();
  // A car may have no special, and the switch is then ignored.
  if (!special) return;
  if (on) special->SwitchOn();
  else special->SwitchOff();
}

}  // namespace

// ---------------------------------------------------------------- create car

qzCreateCar::qzCreateCar() : hold_(*this, created_, qzScriptMade::kCars) {
  // Each entry names a message, the record type its handler's parameter points to, and the
  // handler. Load and Save are reached through the same table.
  QZ_REGISTER_HANDLER(s_messages, qzTriggerPreCacheMessage.id,
                      (qzForwardRecord<qzCreateCar, uint8_t, &qzCreateCar::OnPreCache>));
  QZ_REGISTER_HANDLER(s_messages, qzCreateCarMessageMessage.id,
                      (qzForwardRecord<qzCreateCar, qzCreateCarData, &qzCreateCar::OnCreateCarMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzTriggerMessageMessage.id,
                      (qzForwardRecord<qzCreateCar, int32_t, &qzCreateCar::OnTriggerMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzGetTriggerTargetMessage.id,
                      (qzForwardRecord<qzCreateCar, std::vector<int32_t>, &qzCreateCar::OnGetTriggerTarget>));
  QZ_REGISTER_HANDLER(s_messages, qzTriggerOrientationMessage.id,
                      (qzForwardRecord<qzCreateCar, qzOrientation, &qzCreateCar::OnTriggerOrientation>));
  QZ_REGISTER_HANDLER(s_messages, qzTriggerRenderMessage.id,
                      (qzForwardRecord<qzCreateCar, qzTriggerRender, &qzCreateCar::OnTriggerRender>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeLoadMessage.id,
                      (qzForwardRecord<qzCreateCar, qzSerializeLoad, &qzCreateCar::Load>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeSaveMessage.id,
                      (qzForwardRecord<qzCreateCar, qzSerializeSave, &qzCreateCar::Save>));
}

qzCreateCar::~qzCreateCar() = default;

// Builds, spawns and records one car, for the trigger and for the host's message alike; the caller
// has settled both IDs. Returns null and leaves nothing behind when the type, the car or the scene
// is missing.
qzCar* qzCreateCar::Make(const qzCarType* type, int32_t carId, int32_t driverId) {
  qzScene* scene = GetScene();
  qzCar* car = type ? qzCar::Create(type, colour) : nullptr;
  if (!car || !scene) {
    // Without a scene the car was not spawned and still belongs to this method. Deleting null does
    // nothing.
    delete car;
    return nullptr;
  }
  // A car a mission places is no background car, whatever its constructor says.
  car->background = 0;
  car->wantsLight = allowSpot;
  // Spawn turns the velocity into the world by the rotation.
  car->Spawn(position, rotation, velocity * kVelocityScale, carId);
  car->health = health;
  car->maxHealth = maxHealth;
  car->targetWeight = priority;
  car->automaticGearbox = automaticGearbox;
  car->ram = ram;
  car->boost.charge = boost;
  car->lights = lights;
  SwitchSpecial(*car, horn != 0);
  // OnGetTriggerTarget and Release work from this list, so a car left out of it would be neither
  // reported nor taken down with the node.
  created_.push_back(car->GetId());
  // driverId is used only in this branch; with an empty driverBody the number goes unused.
  if (!driverBody.empty()) {
    auto body = std::make_unique<qzPlayerBody>();
    qzWideString file;
    // A driverBody of abc loads abc.QZC.
    qzFormat(file, "%s.QZC", driverBody);
    body->Load(file);
    auto* figure = new qzAnimatedDriver(std::move(body), car);
    scene->AddEntityWithId(figure, driverId);
    // Read after AddEntityWithId, which gives the figure its ID.
    car->figureId = figure->GetId();
  }
  return car;
}

// A missing scene or type, or a refusal by hold_, means no car, yet the targets still fire. Only a
// disabled node does nothing at all.
void qzCreateCar::OnTriggerMessage(int32_t* activator) {
  if (!enabled) return;
  qzScene* scene = GetScene();
  // An unknown name draws a random type, on each machine for itself.
  const qzCarType* type = GetCarType(FindCarType(typeName, true));
  if (scene && type && hold_.Fits(1, file_)) {
    // The host tells the clients the IDs first, so every machine numbers the
    // car and its driver alike.
    qzCreateCarData data{*activator, scene->NewId(), scene->NewId()};
    // Without a host scene nothing is sent, and the car is made on this machine alone.
    if (qzNetHostNode* host = g_gameSession ? g_gameSession->hostScene : nullptr)
      host->SendReliable(GetId(), qzCreateCarMessageMessage.id, &data, sizeof data, 0);
    Make(type, data.carId, data.driverId);
  }
  FireTargets(false);
}

// The IDs come from the host: a message that would reuse an ID or give both
// entities one would put two entities under one ID.
void qzCreateCar::OnCreateCarMessage(qzCreateCarData* data) {
  qzScene* scene = GetScene();
  if (!scene) return;
  // Tested before anything is made, so a refused message leaves the scene as it was.
  if (!FreshHostId(scene, data->carId) || !FreshHostId(scene, data->driverId) || data->carId == data->driverId) {
    LogWarning(g_logHub, "qzCreateCarMessage refused: car ID %d and driver ID %d are not two fresh IDs", data->carId,
               data->driverId);
    return;
  }
  if (!hold_.Fits(1, file_)) return;
  // Makes the car only; unlike OnTriggerMessage, this path does not fire the targets.
  Make(GetCarType(FindCarType(typeName, true)), data->carId, data->driverId);
}

// Builds one car ahead of time without spawning it. It stays out of created_, so target queries do
// not report it, and preCached_ owns it until Release. A node that already lists or holds a car
// does nothing.
void qzCreateCar::OnPreCache(uint8_t*) {
  if (!created_.empty() || preCached_) return;
  const qzCarType* type = GetCarType(FindCarType(typeName, true));
  if (type) preCached_.reset(qzCar::Create(type, colour));
}

void qzCreateCar::OnGetTriggerTarget(std::vector<int32_t>* out) {
  // Works on created_ itself before the copy. The IDs are then added behind whatever out already
  // holds.
  KeepLiving(GetScene(), created_);
  out->insert(out->end(), created_.begin(), created_.end());
}

void qzCreateCar::OnTriggerOrientation(qzOrientation* out) {
  out->position = position;
  out->rotation = rotation;
}

void qzCreateCar::OnTriggerRender(qzTriggerRender* render) {
  // False here, unlike in the methods that make cars, which let an unknown name draw a random
  // type.
  const int32_t typeIndex = FindCarType(typeName, false);
  const qzCarType* type = GetCarType(typeIndex);
  // Built on the first draw and found again on later ones.
  qzMesh* model = type ? PreviewModel(typeIndex, colour) : nullptr;
  if (!model) return;
  qzMatrix matrix;
  matrix.FromQuaternionTranslation(rotation, position);
  type->DrawModel(*model, matrix, render->pass);
}

// Takes down the cars this node made, then the node itself. IDs that no longer answer as a car are
// skipped, so cars that went earlier do no harm here.
void qzCreateCar::Release(uint8_t* unused) {
  qzScene* scene = GetScene();
  for (int32_t id : created_) {
    qzCar* car = AnsweredAs<qzCar>(scene, id);
    if (!car) continue;
    // A driver takes its player, and the player its car, with it.
    if (qzDriver* driver = car->GetDriver()) driver->Release();
    else car->Destroy();
  }
  // Both are let go before the base class runs its own release.
  created_.clear();
  preCached_.reset();
  qzTrigger::Release(unused);
}

// Writes all these fields without version tests, which is the layout Load expects for content
// version 30 and later.
void qzCreateCar::Save(qzSerializeSave* writer) {
  writer->WriteString(typeName);
  writer->WriteVector(position);
  writer->WriteQuaternion(rotation);
  writer->WriteVector(velocity);
  writer->WriteFloat(health);
  writer->WriteFloat(maxHealth);
  writer->WriteByte(horn);
  writer->WriteByte(lights);
  writer->WriteString(driverBody);
  writer->WriteFloat(priority);
  writer->WriteInt(colour);
  writer->WriteByte(allowSpot);
  writer->WriteFloat(boost);
  qzTrigger::Save(writer);
}

// Fields the content is too old for keep the value the node already has. Version 10, for example,
// supplies health, maxHealth, horn, lights and driverBody, but leaves priority, colour, allowSpot
// and boost alone.
void qzCreateCar::Load(qzSerializeLoad* reader) {
  const int32_t version = reader->ContentVersion();
  reader->ReadString(typeName);
  position = reader->ReadVector();
  rotation = reader->ReadQuaternion();
  velocity = reader->ReadVector();
  if (version >= 3) {
    health = reader->ReadFloat();
    maxHealth = reader->ReadFloat();
    horn = reader->ReadByte();
    lights = reader->ReadByte();
  }
  if (version >= 8) reader->ReadString(driverBody);
  if (version >= 11) priority = reader->ReadFloat();
  if (version >= 26) colour = reader->ReadInt();
  if (version >= 28) allowSpot = reader->ReadByte();
  if (version >= 30) boost = reader->ReadFloat();
  // Kept for later: both methods that make cars pass it to hold_.Fits.
  file_ = LoadedFile(*reader);
  qzRecordPlacement placement;
  // The check is given pointers to the members themselves, so it has to follow the reading of all
  // three.
  placement.position = &position;
  placement.rotation = &rotation;
  placement.velocity = &velocity;
  CheckRecordPlacement(*reader, kType, placement);
  qzTrigger::Load(reader);
}

// ---------------------------------------------------------- create AI driver

qzCreateAIDriver::qzCreateAIDriver() {
  QZ_REGISTER_HANDLER(s_messages, qzTriggerMessageMessage.id,
                      (qzForwardRecord<qzCreateAIDriver, int32_t, &qzCreateAIDriver::OnTriggerMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzGetTriggerTargetMessage.id,
                      (qzForwardRecord<qzCreateAIDriver, std::vector<int32_t>, &qzCreateAIDriver::OnGetTriggerTarget>));
  QZ_REGISTER_HANDLER(s_messages, qzCollisionCullMessage.id,
                      (qzForwardRecord<qzCreateAIDriver, qzCollisionInfo, &qzCreateAIDriver::OnCollisionCull>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeLoadMessage.id,
                      (qzForwardRecord<qzCreateAIDriver, qzSerializeLoad, &qzCreateAIDriver::Load>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeSaveMessage.id,
                      (qzForwardRecord<qzCreateAIDriver, qzSerializeSave, &qzCreateAIDriver::Save>));
}

void qzCreateAIDriver::OnTriggerMessage(int32_t* activator) {
  if (!enabled) return;
  qzScene* scene = GetScene();
  // An empty list means the activator is the car to drive. The loop runs on a copy, so a change to
  // carSources meanwhile does not disturb it.
  const std::vector<int32_t> subjects = carSources.empty() ? std::vector<int32_t>{*activator} : carSources;
  for (int32_t subject : subjects) {
    const std::vector<int32_t> answer = AskEntities(scene, subject);
    if (answer.empty()) continue;
    // A source may answer with several entities; only the last one counts, and it must be a car.
    qzCar* car = AnsweredAs<qzCar>(scene, answer.back());
    if (!car) continue;
    driven_.push_back(car->GetId());
    auto* driver = new qzAIDriver;
    car->targetWeight = priority;
    // Has to come before SetCar below: DropDriver removes whichever driver the car has at that
    // moment, which would then be the new one.
    DropDriver(*car);
    SwitchSpecial(*car, horn != 0);
    car->lights = lights;
    driver->SetCar(car);
    driver->speedLimit = maxVelocity;
    driver->throttleLimit = maxAcceleration;
    driver->targets = aiTargets;
    driver->weaponsAllowed = allowWeapons;
    if (!driverModel.empty()) {
      // Replaces and frees the mesh the car had. An empty driverModel leaves that mesh in place.
      car->driverModel = std::make_unique<qzMesh>(driverModel, u"");
      if (g_gameSession) car->driverModel->SetParent(&g_gameSession->ObjectParams());
    }
    // Comes last, so the driver enters the scene with its car, limits and targets already set.
    driver->AddToScene(0);
  }
  FireTargets(false);
}

// Answers with the cars, not with the drivers put into them.
void qzCreateAIDriver::OnGetTriggerTarget(std::vector<int32_t>* out) {
  KeepLiving(GetScene(), driven_);
  out->insert(out->end(), driven_.begin(), driven_.end());
}

// Turns down each collision it is asked about, whatever the other side is.
void qzCreateAIDriver::OnCollisionCull(qzCollisionInfo* info) { info->accept = 0; }

void qzCreateAIDriver::Save(qzSerializeSave* writer) {
  // A count followed by that many references is the form ReadObjectRefList takes back in;
  // aiTargets below is written the same way.
  writer->WriteInt(static_cast<int32_t>(carSources.size()));
  for (int32_t id : carSources) writer->WriteObjectRef(id);
  writer->WriteInt(weaponLevel);
  writer->WriteByte(spawnNearTarget);
  writer->WriteByte(spawnRockets);
  writer->WriteByte(horn);
  writer->WriteByte(followPath);
  writer->WriteString(firstPathNode);
  writer->WriteByte(respawnNearTarget);
  writer->WriteByte(lights);
  writer->WriteByte(nonAggressive);
  writer->WriteFloat(maxVelocity);
  writer->WriteFloat(maxAcceleration);
  writer->WriteInt(static_cast<int32_t>(aiTargets.size()));
  for (int32_t id : aiTargets) writer->WriteObjectRef(id);
  writer->WriteByte(allowWeapons);
  writer->WriteByte(allowBoost);
  writer->WriteByte(crushTraffic);
  writer->WriteString(driverModel);
  writer->WriteFloat(priority);
  qzTrigger::Save(writer);
}

// The reads follow the order of the stream, not of the versions. Content of version 12 has no
// crushTraffic, yet driverModel and priority, which come after it, are there to be read.
void qzCreateAIDriver::Load(qzSerializeLoad* reader) {
  const int32_t version = reader->ContentVersion();
  if (version >= 5) {
    reader->ReadObjectRefList(carSources);
  } else {
    int32_t source = 0;
    reader->ReadObjectRef(source);
    carSources.clear();
    // A null reference is dropped, which leaves the list empty, and OnTriggerMessage then turns to
    // the activator.
    if (source != 0) carSources.push_back(source);
  }
  weaponLevel = reader->ReadInt();
  spawnNearTarget = reader->ReadByte();
  spawnRockets = reader->ReadByte();
  horn = reader->ReadByte();
  followPath = reader->ReadByte();
  reader->ReadString(firstPathNode);
  if (version >= 3) {
    respawnNearTarget = reader->ReadByte();
    lights = reader->ReadByte();
    nonAggressive = reader->ReadByte();
    maxVelocity = reader->ReadFloat();
    maxAcceleration = reader->ReadFloat();
  }
  reader->ReadObjectRefList(aiTargets);
  if (version >= 7) {
    allowWeapons = reader->ReadByte();
    allowBoost = reader->ReadByte();
  }
  if (version >= 20) crushTraffic = reader->ReadByte();
  if (version >= 8) reader->ReadString(driverModel);
  if (version >= 11) priority = reader->ReadFloat();
  qzTrigger::Load(reader);
}

// ------------------------------------------------------- create human driver

qzCreateHumanDriver::qzCreateHumanDriver() {
  QZ_REGISTER_HANDLER(s_messages, qzTriggerResetMessage.id,
                      (qzForwardRecord<qzCreateHumanDriver, uint8_t, &qzCreateHumanDriver::OnTriggerReset>));
  QZ_REGISTER_HANDLER(s_messages, qzTriggerMessageMessage.id,
                      (qzForwardRecord<qzCreateHumanDriver, int32_t, &qzCreateHumanDriver::OnTriggerMessage>));
  QZ_REGISTER_HANDLER(
      s_messages, qzGetTriggerTargetMessage.id,
      (qzForwardRecord<qzCreateHumanDriver, std::vector<int32_t>, &qzCreateHumanDriver::OnGetTriggerTarget>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeLoadMessage.id,
                      (qzForwardRecord<qzCreateHumanDriver, qzSerializeLoad, &qzCreateHumanDriver::Load>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeSaveMessage.id,
                      (qzForwardRecord<qzCreateHumanDriver, qzSerializeSave, &qzCreateHumanDriver::Save>));
}

// Gathers a car and a character from the subjects, fills gaps from the activator and makes the
// local player of them. If the subjects give only a character and the activator is a car, both are
// used. A part still missing is passed as ID 0; with neither, only the targets fire.
void qzCreateHumanDriver::OnTriggerMessage(int32_t* activator) {
  if (!enabled) return;
  qzScene* scene = GetScene();
  qzCar* car = nullptr;
  qzCharacter* character = nullptr;
  // Takes the last entity of an answer. A null result passes through the casts below as null, so
  // callers need no test of their own.
  auto last = [scene](int32_t id) -> qzEntity* {
    const std::vector<int32_t> answer = AskEntities(scene, id);
    return answer.empty() || !scene ? nullptr : scene->FindEntity(answer.back());
  };
  for (int32_t subject : subjects) {
    qzEntity* entity = last(subject);
    // Later subjects replace earlier ones: of two cars in the list, the second is used.
    if (auto* c = dynamic_cast<qzCharacter*>(entity)) character = c;
    if (auto* c = dynamic_cast<qzCar*>(entity)) car = c;
  }
  if (!car || !character) {
    qzEntity* entity = last(*activator);
    auto* c = dynamic_cast<qzCharacter*>(entity);
    if (c && !character) character = c;
    auto* k = dynamic_cast<qzCar*>(entity);
    if (k && !car) {
      car = k;
      // The activator's car may still be driven, so its driver goes before the local player takes
      // over.
      DropDriver(*car);
    }
  }
  if (car || character) {
    // When no driver comes back, driverId_ keeps the one from an earlier trigger, and a reset
    // still acts on that.
    if (qzHumanDriver* driver = CreateLocalPlayer(car ? car->GetId() : 0, character ? character->GetId() : 0))
      driverId_ = driver->GetId();
  }
  FireTargets(false);
}

// Undoes the last successful trigger. The driver is looked up by ID, so one that has gone gives
// null instead of a stale pointer, and clearing driverId_ keeps a second reset from acting on it
// again.
void qzCreateHumanDriver::OnTriggerReset(uint8_t*) {
  qzScene* scene = GetScene();
  auto* driver = dynamic_cast<qzDriver*>(scene ? scene->FindEntity(driverId_) : nullptr);
  driverId_ = 0;
  if (!driver) return;
  // Both links are cut before Release so that the car and the character stay behind.
  driver->SetCar(nullptr);
  driver->SetCharacter(nullptr);
  driver->Release();
}

// Answers with the game's local player and not with driverId_. A player whose ID is 0 is left out,
// as 0 stands for no entity.
void qzCreateHumanDriver::OnGetTriggerTarget(std::vector<int32_t>* out) {
  qzGame* game = g_gameSession ? g_gameSession->currentGame : nullptr;
  qzPlayer* player = game ? game->LocalPlayer() : nullptr;
  if (player && player->GetId() != 0) out->push_back(player->GetId());
}

void qzCreateHumanDriver::Save(qzSerializeSave* writer) {
  writer->WriteInt(static_cast<int32_t>(subjects.size()));
  for (int32_t id : subjects) writer->WriteObjectRef(id);
  qzTrigger::Save(writer);
}

// Before version 9 the node held one or, from version 2, two references,
// each kept even when null.
void qzCreateHumanDriver::Load(qzSerializeLoad* reader) {
  const int32_t version = reader->ContentVersion();
  if (version >= 9) {
    reader->ReadObjectRefList(subjects);
  } else {
    // assign also discards earlier contents, so loading into a used node does not add to its list.
    subjects.assign(version == 1 ? 1 : 2, 0);
    for (int32_t& id : subjects) reader->ReadObjectRef(id);
  }
  qzTrigger::Load(reader);
}

// --------------------------------------------------------- destroy AI driver

qzDestroyAIDriver::qzDestroyAIDriver() {
  QZ_REGISTER_HANDLER(s_messages, qzTriggerMessageMessage.id,
                      (qzForwardRecord<qzDestroyAIDriver, int32_t, &qzDestroyAIDriver::OnTriggerMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeLoadMessage.id,
                      (qzForwardRecord<qzDestroyAIDriver, qzSerializeLoad, &qzDestroyAIDriver::Load>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeSaveMessage.id,
                      (qzForwardRecord<qzDestroyAIDriver, qzSerializeSave, &qzDestroyAIDriver::Save>));
}

// Releases the driver of each car that the targets answer with, taking whole answers where
// qzCreateAIDriver takes the last entity. Here targets names the cars to work on, so they are not
// fired afterwards.
void qzDestroyAIDriver::OnTriggerMessage(int32_t*) {
  if (!enabled) return;
  qzScene* scene = GetScene();
  // A copy, so the loop stays valid even if releasing a driver leads to a change of targets.
  const std::vector<int32_t> subjects = targets;
  for (int32_t subject : subjects) {
    for (int32_t id : AskEntities(scene, subject)) {
      qzCar* car = AnsweredAs<qzCar>(scene, id);
      qzDriver* driver = car ? car->GetDriver() : nullptr;
      if (!driver) continue;
      // Once unlinked, the car outlives its driver; without this it would go along with the
      // Release below.
      if (keepCar) driver->SetCar(nullptr);
      driver->Release();
    }
  }
}

// keepCar stands ahead of the base class's part, and Load has to read it in that place.
void qzDestroyAIDriver::Save(qzSerializeSave* writer) {
  writer->WriteByte(keepCar);
  qzTrigger::Save(writer);
}

void qzDestroyAIDriver::Load(qzSerializeLoad* reader) {
  keepCar = reader->ReadByte();
  qzTrigger::Load(reader);
}
