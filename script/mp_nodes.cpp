#include "script/mp_nodes.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "engine/core/format.h"
#include "engine/input/input.h"
#include "engine/log/log_hub.h"
#include "engine/maths/random.h"
#include "engine/maths/scalar.h"
#include "framework/core/engine.h"
#include "frontend/front_end.h"
#include "frontend/front_end_menu.h"
#include "multiplayer/net/net_client.h"
#include "multiplayer/net/net_host_node.h"
#include "render/models/mesh.h"
#include "render/text/font.h"
#include "render/video/sprite_batcher.h"
#include "script/messages/orientation_message.h"
#include "script/mp_team.h"
#include "script/node_checks.h"
#include "script/script_nesting.h"
#include "script/serialize.h"
#include "vehicles/car/car.h"
#include "vehicles/car/car_catalogue.h"
#include "vehicles/car/car_gadgets.h"
#include "vehicles/car/car_messages.h"
#include "vehicles/drivers/driver.h"
#include "vehicles/drivers/human_driver.h"
#include "vehicles/drivers/local_player.h"
#include "vehicles/drivers/player.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"

namespace {

constexpr float kVelocityScale = -0.36f;  // the editor's units, a car facing -z
constexpr int32_t kScoreFont = 1;

// The actions arrive as their wire bytes, from the network or from a node of
// this machine alike.
template <class T, void (T::*Operation)(const qzMPActionData&)>
int32_t ForwardAction(T& object, void* data, int32_t size, int32_t) {
  qzMPActionData action;
  if (DecodeMPAction(data, size, action)) (object.*Operation)(action);
  return 0;
}

int32_t ForwardCreateCars(qzMPCreateCar& node, void* data, int32_t size, int32_t) {
  qzMPCreateCarData record;
  if (DecodeMPCreateCar(data, size, record)) node.OnMPCreateCarMessage(record);
  return 0;
}

// Where a location stands; the origin and no rotation when it does not say,
// or says what no body can stand at.
qzOrientation OrientationOf(qzScene* scene, int32_t location) {
  qzOrientation where;
  if (location) SendOrientation(scene, location, &where, 0);
  if (!UsableOrientation(where.position, where.rotation)) {
    LogWarning(g_logHub, "qzMPCreateCar: start location %d stands nowhere a car can; the origin is used", location);
    where = qzOrientation();
  }
  return where;
}

// The game's team: the one the network start made and the session keeps.
// Any other team in the scene (one a mission made, say) is not the game's.
qzMPTeam* GameTeam(qzScene* scene) {
  return g_gameSession && g_gameSession->teamId ? AnsweredAs<qzMPTeam>(scene, g_gameSession->teamId) : nullptr;
}

}  // namespace

int32_t LocalNetworkPlayerId() {
  const qzNetClient* client = g_gameSession ? g_gameSession->client.get() : nullptr;
  return client ? client->ownClientId : -1;
}

// ---------------------------------------------------------------------------
// Create car.

qzMPCreateCar::qzMPCreateCar() : hold_(*this, created, qzScriptMade::kCars) {
  QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id,
                      (qzForwardRecord<qzMPCreateCar, float, &qzMPCreateCar::OnUpdate>));
  QZ_REGISTER_HANDLER(s_messages, qzTriggerMessageMessage.id,
                      (qzForwardRecord<qzMPCreateCar, int32_t, &qzMPCreateCar::OnTriggerMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzMPCreateCarMessageMessage.id, ForwardCreateCars);
  QZ_REGISTER_HANDLER(s_messages, qzGetTriggerTargetMessage.id,
                      (qzForwardRecord<qzMPCreateCar, std::vector<int32_t>, &qzMPCreateCar::OnGetTriggerTarget>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeLoadMessage.id,
                      (qzForwardRecord<qzMPCreateCar, qzSerializeLoad, &qzMPCreateCar::Load>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeSaveMessage.id,
                      (qzForwardRecord<qzMPCreateCar, qzSerializeSave, &qzMPCreateCar::Save>));
  QZ_REGISTER_HANDLER(s_messages, qzMPActionMessageMessage.id,
                      (ForwardAction<qzMPCreateCar, &qzMPCreateCar::OnMPActionMessage>));
}

qzMPTeam* qzMPCreateCar::TeamOf(int32_t activator) const {
  qzScene* scene = GetScene();
  if (auto* team = AnsweredAs<qzMPTeam>(scene, activator)) return team;
  return GameTeam(scene);
}

qzCar* qzMPCreateCar::NewCar(const qzMPTeamPlayer& record) const {
  const qzCarType* type = GetCarType(FindCarType(record.carName, true));
  return type && GetScene() ? qzCar::Create(type, 0) : nullptr;
}

qzCar* qzMPCreateCar::MakePlayer(const qzMPTeamPlayer& record, int32_t location, int32_t carId, qzCar* made) {
  qzScene* scene = GetScene();
  qzCar* car = made ? made : NewCar(record);
  if (!car) return nullptr;
  // A car a mission places is no background car, whatever its constructor says.
  car->background = 0;
  const qzOrientation where = OrientationOf(scene, location);
  car->Spawn(where.position, where.rotation, velocity * kVelocityScale, carId);
  if (!car->GetScene()) {
    delete car;
    return nullptr;
  }
  car->playerName = record.name;
  car->health = health;
  car->maxHealth = maxHealth;
  car->targetWeight = priority;
  car->driverModel.reset();
  if (!driverModel.empty()) {
    car->driverModel = std::make_unique<qzMesh>(driverModel, u"");
    if (g_gameSession) car->driverModel->SetParent(&g_gameSession->ObjectParams());
  }
  // A car type without a special has nothing to switch.
  if (qzCarSpecialImpl* special = car->GetSpecial()) {
    if (horn) special->SwitchOn();
    else special->SwitchOff();
  }
  car->lights = lights;
  created.push_back(car->GetId());
  LogVerbose(g_logHub, "qzMPCreateCar: car %d for client %d", car->GetId(), record.clientId);

  const bool local = record.clientId == LocalNetworkPlayerId();
  // The host takes this car's input only from the machine that plays it.
  if (Host() && !local) car->controllingClient = record.clientId;
  qzScene* game = car->GetScene();
  if (local) {
    CreateLocalPlayer(car->GetId(), 0);
  } else {
    auto* player = new qzPlayer;
    game->AddEntity(player);
    player->SetCar(car->GetId());
    auto* driver = new qzDriver;
    game->AddEntity(driver);
    driver->SetPlayer(player);
  }
  return car;
}

// The host's (or a lone machine's) cars: each player takes the next start
// location in turn, or a random one of those not yet taken; once every
// location is taken they are handed out again.
void qzMPCreateCar::OnTriggerMessage(int32_t* activator) {
  if (!enabled) return;
  qzMPTeam* team = TeamOf(*activator);
  const std::vector<qzMPTeamPlayer> players = team ? team->Players() : std::vector<qzMPTeamPlayer>();
  const size_t count = std::min(players.size(), static_cast<size_t>(kMPTeamSlots));
  // A team beyond the cars' bound is made on no machine.
  if (team && hold_.Fits(count, file_)) {
    teamName = team->name;
    qzMPCreateCarData record;
    record.team = team->GetId();
    std::vector<int32_t> pool = locations;
    std::vector<qzCar*> cars(count, nullptr);
    qzScene* scene = GetScene();
    for (size_t i = 0; i < count; ++i) {
      int32_t location = 0;
      if (!pool.empty()) {
        const size_t pick = randomLocations ? static_cast<size_t>(qzRand()) % pool.size() : 0;
        location = pool[pick];
        pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(pick));
        if (pool.empty()) pool = locations;
      }
      record.locations[i] = location;
      cars[i] = NewCar(players[i]);
      // The ID is drawn before the car enters the scene: the clients hear of
      // the cars first, and then the set-up (qzCarInit) each car sends them
      // as it spawns. Sent the other way round, the set-up reached no car.
      record.cars[i] = cars[i] ? scene->NewId() : 0;
    }
    if (qzNetHostNode* host = Host()) {
      const qzMPCreateCarBytes bytes = EncodeMPCreateCar(record);
      host->SendReliable(GetId(), qzMPCreateCarMessageMessage.id, bytes.data(), kMPCreateCarSize, 0);
    }
    for (size_t i = 0; i < count; ++i)
      if (cars[i]) MakePlayer(players[i], record.locations[i], record.cars[i], cars[i]);
  }
  FireTargets(false);
}

// A client makes the host's cars under the host's IDs at the host's
// locations. An ID the client cannot give a car (a listener's, one of its own
// numbering, one already held) skips that player: the scene would lose one of
// two entities under one ID.
void qzMPCreateCar::OnMPCreateCarMessage(const qzMPCreateCarData& record) {
  qzScene* scene = GetScene();
  qzMPTeam* team = AnsweredAs<qzMPTeam>(scene, record.team);
  if (!team) {
    LogWarning(g_logHub, "qzMPCreateCarMessage skipped: no team %d", record.team);
    return;
  }
  teamName = team->name;
  const std::vector<qzMPTeamPlayer> players = team->Players();
  const size_t count = std::min(players.size(), static_cast<size_t>(kMPTeamSlots));
  if (!hold_.Fits(count, file_)) return;
  bool logged = false;
  for (size_t i = 0; i < count; ++i) {
    const int32_t carId = record.cars[i];
    if (!FreshHostId(scene, carId)) {
      if (!logged) LogWarning(g_logHub, "qzMPCreateCarMessage: car ID %d of player %d skipped", carId, int32_t(i));
      logged = true;
      continue;
    }
    MakePlayer(players[i], record.locations[i], carId);
  }
}

void qzMPCreateCar::OnGetTriggerTarget(std::vector<int32_t>* out) { AppendLiving(GetScene(), created, out); }

void qzMPCreateCar::OnMPActionMessage(const qzMPActionData& action) {
  if (action.kind == kMPAddScore) score = SaturatedInt32(int64_t{score} + action.value);
  else if (action.kind == kMPDelScore) score = SaturatedInt32(int64_t{score} - action.value);
}

void qzMPCreateCar::OnUpdate(float*) {
  qzScene* scene = GetScene();
  for (size_t k = 0; k < created.size(); ++k) {
    qzCar* car = AnsweredAs<qzCar>(scene, created[k]);
    if (!car || car->health > 0.0f || !(car->wreckTime > kRespawnDelay)) continue;
    int32_t location = 0;
    if (!locations.empty()) {
      const size_t pick = randomLocations ? static_cast<size_t>(qzRand()) : k;
      location = locations[pick % locations.size()];
    }
    const qzOrientation where = OrientationOf(scene, location);
    car->health = car->maxHealth;
    car->wreckSpare = 0.0f;
    car->SetPlacement(where.position, where.rotation, qzVector3());
  }
}

void qzMPCreateCar::Save(qzSerializeSave* writer) {
  writer->WriteVector(velocity);
  writer->WriteFloat(health);
  writer->WriteFloat(maxHealth);
  writer->WriteByte(horn);
  writer->WriteByte(lights);
  writer->WriteString(driverModel);
  writer->WriteFloat(priority);
  writer->WriteByte(randomLocations);
  writer->WriteObjectRefList(locations);
  qzTrigger::Save(writer);
}

void qzMPCreateCar::Load(qzSerializeLoad* reader) {
  velocity = reader->ReadVector();
  health = reader->ReadFloat();
  maxHealth = reader->ReadFloat();
  horn = reader->ReadByte();
  lights = reader->ReadByte();
  reader->ReadString(driverModel);
  priority = reader->ReadFloat();
  randomLocations = reader->ReadByte();
  reader->ReadObjectRefList(locations);
  file_ = LoadedFile(*reader);
  qzRecordPlacement placement;
  placement.velocity = &velocity;
  CheckRecordPlacement(*reader, kType, placement);
  qzTrigger::Load(reader);
}

// ---------------------------------------------------------------------------
// Action.

qzMPAction::qzMPAction() {
  QZ_REGISTER_HANDLER(s_messages, qzTriggerMessageMessage.id,
                      (qzForwardRecord<qzMPAction, int32_t, &qzMPAction::OnTriggerMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeLoadMessage.id,
                      (qzForwardRecord<qzMPAction, qzSerializeLoad, &qzMPAction::Load>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeSaveMessage.id,
                      (qzForwardRecord<qzMPAction, qzSerializeSave, &qzMPAction::Save>));
}

// A subject that takes actions gets it; one that does not passes it to the
// entities it stands for. On a host every delivery goes to the clients too,
// addressed alike.
void qzMPAction::OnTriggerMessage(int32_t* activator) {
  if (!enabled) return;
  qzScene* scene = GetScene();
  const qzMPActionBytes bytes = EncodeMPAction({kind, value, entitySource ? LastAnswered(scene, entitySource) : 0});
  const int32_t message = qzMPActionMessageMessage.id;
  auto deliver = [scene, &bytes](int32_t to) {
    qzMPActionBytes copy = bytes;
    qzScriptSend(scene, to, qzMPActionMessageMessage.id, copy.data(), kMPActionSize);
  };
  qzNetHostNode* host = Host();
  const std::vector<int32_t> list = subjects.empty() ? std::vector<int32_t>{*activator} : subjects;
  for (int32_t subject : list) {
    qzEntity* entity = scene && subject ? scene->FindEntity(subject) : nullptr;
    if (!entity) continue;
    if (entity->CanHandle(message)) {
      deliver(subject);
      if (host) host->SendReliable(subject, message, bytes.data(), kMPActionSize, 0);
      continue;
    }
    for (int32_t id : AskEntities(scene, subject)) {
      if (host) host->SendReliable(id, message, bytes.data(), kMPActionSize, 0);
      deliver(id);
    }
  }
  FireTargets(false);
}

void qzMPAction::Save(qzSerializeSave* writer) {
  writer->WriteObjectRefList(subjects);
  writer->WriteObjectRef(entitySource);
  writer->WriteInt(kind);
  writer->WriteInt(value);
  qzTrigger::Save(writer);
}

// Before version 19 the node held one subject, kept only when set.
void qzMPAction::Load(qzSerializeLoad* reader) {
  if (reader->ContentVersion() >= 19) {
    reader->ReadObjectRefList(subjects);
  } else {
    int32_t subject = 0;
    reader->ReadObjectRef(subject);
    subjects.clear();
    if (subject != 0) subjects.push_back(subject);
  }
  reader->ReadObjectRef(entitySource);
  kind = reader->ReadInt();
  value = reader->ReadInt();
  qzTrigger::Load(reader);
}

// ---------------------------------------------------------------------------
// Score menu.

qzMPScoreMenu::qzMPScoreMenu() {
  QZ_REGISTER_HANDLER(s_messages, qzMPActionMessageMessage.id,
                      (ForwardAction<qzMPScoreMenu, &qzMPScoreMenu::OnMPActionMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzTriggerMessageMessage.id,
                      (qzForwardRecord<qzMPScoreMenu, int32_t, &qzMPScoreMenu::OnTriggerMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id,
                      (qzForwardRecord<qzMPScoreMenu, float, &qzMPScoreMenu::OnUpdate>));
  QZ_REGISTER_HANDLER(s_messages, qzRenderMessage.id,
                      (qzForwardRecord<qzMPScoreMenu, qzRender, &qzMPScoreMenu::OnRender>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeLoadMessage.id,
                      (qzForwardRecord<qzMPScoreMenu, qzSerializeLoad, &qzMPScoreMenu::Load>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeSaveMessage.id,
                      (qzForwardRecord<qzMPScoreMenu, qzSerializeSave, &qzMPScoreMenu::Save>));
}

// Every action ends the game here: the scores show for ten seconds.
void qzMPScoreMenu::OnMPActionMessage(const qzMPActionData&) {
  showing = 1;
  timer = kEndShowTime;
}

void qzMPScoreMenu::OnTriggerMessage(int32_t*) {}

// The main menu goes up once: pushed on every later update as well, it would
// stack itself over and over.
void qzMPScoreMenu::OnUpdate(float* stepTime) {
  if (!showing) return;
  timer -= *stepTime;
  if (timer >= 0.0f || leftForMenu) return;
  leftForMenu = true;
  if (g_engine && GetMainMenu()) g_engine->PushMLP(GetMainMenu(), true);
}

std::vector<qzMPScoreMenu::Line> qzMPScoreMenu::ScoreLines(bool tabHeld) const {
  std::vector<Line> lines;
  if (!(tabHeld || showing) || teams.size() < 2) return lines;
  qzScene* scene = GetScene();
  for (size_t i = 0; i < teams.size(); ++i) {
    const qzMPCreateCar* team = AnsweredAs<qzMPCreateCar>(scene, teams[i]);
    if (!team) continue;
    const float x = static_cast<float>(i % 2) * 400.0f;
    const float y = static_cast<float>(i / 2) * 300.0f + 100.0f;
    lines.push_back(Line{team->teamName, x + 80.0f, y});
    Line score{qzWideString(), x + 280.0f, y};
    qzFormat(score.text, "%d", team->score);
    lines.push_back(std::move(score));
  }
  return lines;
}

void qzMPScoreMenu::OnRender(qzRender* render) {
  if (render->pass != kHudPass) return;
  qzInput* input = g_engine ? g_engine->Input() : nullptr;
  const std::vector<Line> lines = ScoreLines(input && input->Held(kTabKey));
  qzSpriteBatcher* batcher = g_engine ? g_engine->SpriteBatcher() : nullptr;
  qzFont* font = qzGameFont(kScoreFont);
  if (lines.empty() || !batcher || !font) return;
  const qzColour white{1.0f, 1.0f, 1.0f, 1.0f};
  batcher->SetVirtualResolution(800.0f, 600.0f);
  for (const Line& line : lines)
    batcher->DrawTextAligned(line.text, font, qzVector2{line.x, line.y}, kFromTopLeft, white, batcher->AlphaShader(),
                             true);
  batcher->ResetVirtualResolution();
}

void qzMPScoreMenu::Save(qzSerializeSave* writer) {
  writer->WriteObjectRefList(teams);
  qzTrigger::Save(writer);
}

void qzMPScoreMenu::Load(qzSerializeLoad* reader) {
  reader->ReadObjectRefList(teams);
  qzTrigger::Load(reader);
}
