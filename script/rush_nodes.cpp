/*
 * Turns the player parameters of a mission into cars and drivers, and settles the profile when the
 * mission ends. A rush player pushes its parameters into the create-car nodes, fires them and
 * stamps the parameter's ID on the car that results. A rush start later finds that car through the
 * rush player's trigger-target answer and picks the driver from the stamped parameter, so the
 * player nodes have to fire before the start does. The end node works on g_settings alone and
 * shares nothing with the other two but the scene and the host-to-client relay, in which the
 * activator carries a phase.
 */
#include "script/rush_nodes.h"

#include <algorithm>
#include <utility>

#include "engine/log/log_hub.h"
#include "engine/maths/scalar.h"
#include "framework/core/engine.h"
#include "frontend/career_records.h"
#include "frontend/front_end.h"
#include "frontend/option_values.h"
#include "frontend/select_screen.h"
#include "frontend/settings.h"
#include "multiplayer/browser/mp_screen.h"
#include "multiplayer/lobby/lobby_return.h"
#include "multiplayer/net/net_client_node.h"
#include "multiplayer/net/net_host_node.h"
#include "render/text/font.h"
#include "render/video/sprite_batcher.h"
#include "render/video/texture.h"
#include "render/video/video.h"
#include "script/car_actions.h"
#include "script/node_checks.h"
#include "script/race_nodes.h"
#include "script/script_nesting.h"
#include "script/serialize.h"
#include "vehicles/car/car.h"
#include "vehicles/car/car_catalogue.h"
#include "vehicles/drivers/human_driver.h"
#include "vehicles/drivers/local_player.h"
#include "vehicles/drivers/race_driver.h"
#include "vehicles/drivers/remote_driver.h"
#include "world/city/path_graph.h"
#include "world/session/frame_messages.h"
#include "world/session/game.h"
#include "world/session/game_session.h"
#include "world/session/player_list.h"
#include "world/session/script_game.h"

std::vector<qzRushCreatePlayer*> qzRushCreatePlayerList;
std::vector<qzRushStart*> qzRushStartList;

namespace {

constexpr int32_t kHudFont100 = 10;
constexpr int32_t kCountdownText = 60000;  // + n shows n + 1
constexpr int32_t kStartText = 60003;
constexpr float kCountdownStart = 3.0f;
const char16_t* const kGameOverScript = u"Scripts\\GameOver.qzScript";

// With a session running this is the session's scene, even if the node sits in another one; only
// without a session does the node's own scene serve.
qzScene* GameScene(const qzEntity* node) { return g_gameSession ? g_gameSession->Scene() : node->GetScene(); }
bool NetworkGame() { return g_gameSession && (g_gameSession->clientScene || g_gameSession->hostScene); }

// What a list of nodes answers to qzGetTriggerTarget, every answer in order.
std::vector<int32_t> Answers(qzScene* scene, const std::vector<int32_t>& nodes) {
  // One vector gathers the answers of all the nodes in list order. The order matters, because the
  // rush player takes the last entry as its car.
  std::vector<int32_t> out;
  for (int32_t node : nodes) GetTriggerTargets(scene, node, &out, 0);
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// The player parameter.

void qzRushCreatePlayerParameter::ApplyTo(const std::vector<int32_t>& list, bool carChoice) {
  // The create-car nodes are filled in first and fired afterwards, since firing them is what uses
  // the fields. An ID that is not a create-car node is skipped here but still fired with the rest
  // of the list.
  qzScene* scene = GetScene();
  for (int32_t id : list) {
    auto* node = AnsweredAs<qzCreateCar>(scene, id);
    if (!node) continue;
    node->allowSpot = 1;
    node->lights = 1;
    node->automaticGearbox = optionFlag;
    // A computer player's car is no human racer's.
    node->ram = ai ? 1 : 0;
    // Without the car choice the create-car node keeps the car type and colour it already has; the
    // gearbox, lights and ram settings are written either way.
    if (carChoice) {
      node->typeName = carName;
      node->colour = colour;
    }
  }
  qzTrigger::FireTargetList(scene, GetId(), list, false);
}

// ---------------------------------------------------------------------------
// The rush player.

qzRushCreatePlayer::qzRushCreatePlayer() {
  QZ_REGISTER_HANDLER(s_messages, qzTriggerMessageMessage.id,
                      (qzForwardRecord<qzRushCreatePlayer, int32_t, &qzRushCreatePlayer::OnTriggerMessage>));
  QZ_REGISTER_HANDLER(
      s_messages, qzGetTriggerTargetMessage.id,
      (qzForwardRecord<qzRushCreatePlayer, std::vector<int32_t>, &qzRushCreatePlayer::OnGetTriggerTarget>));
  QZ_REGISTER_HANDLER(s_messages, qzRenderMessage.id,
                      (qzForwardRecord<qzRushCreatePlayer, qzRender, &qzRushCreatePlayer::OnRender>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeLoadMessage.id,
                      (qzForwardRecord<qzRushCreatePlayer, qzSerializeLoad, &qzRushCreatePlayer::Load>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeSaveMessage.id,
                      (qzForwardRecord<qzRushCreatePlayer, qzSerializeSave, &qzRushCreatePlayer::Save>));
  // Without an engine or a video the marker stays null. OnRender then draws nothing, and the
  // delete in the destructor does no harm.
  if (qzVideo* video = g_engine ? g_engine->Video() : nullptr) marker_ = video->LoadTexture(u"Map_Car.QZT");
  qzRushCreatePlayerList.push_back(this);
}

// A node that goes leaves the list, so the test start never fires a deleted one.
qzRushCreatePlayer::~qzRushCreatePlayer() {
  qzRushCreatePlayerList.erase(std::remove(qzRushCreatePlayerList.begin(), qzRushCreatePlayerList.end(), this),
                               qzRushCreatePlayerList.end());
  delete marker_;
}

// The node's own ID stands in as the activator, 4 being its size in bytes. Outside a network
// client the value makes no difference, because both phases run whatever it is.
void qzRushCreatePlayer::TriggerSelf() {
  int32_t activator = GetId();
  HandleMessage(qzTriggerMessageMessage.id, &activator, 4, 0);
}

// The stored ID is looked up again at each call, so a car deleted since gives 0 and not a stale
// number.
int32_t qzRushCreatePlayer::Car() const { return AnsweredAs<qzCar>(GetScene(), car_) ? car_ : 0; }

// A parameter matches when its name equals the node's exactly and, if a computer plays it, allowAI
// is set. Several may match, and the result holds plain pointers, so it is gathered afresh for
// each phase and not kept.
std::vector<qzRushCreatePlayerParameter*> qzRushCreatePlayer::Matching() const {
  std::vector<qzRushCreatePlayerParameter*> out;
  qzScene* scene = GameScene(this);
  for (int32_t id : qzScriptParameterList) {
    auto* parameter = AnsweredAs<qzRushCreatePlayerParameter>(scene, id);
    if (parameter && parameter->name == name && (!parameter->ai || allowAI)) out.push_back(parameter);
  }
  return out;
}

// The activator doubles as a phase code on a client: the host relays 0 (make
// the cars) and then 1 (name them).
void qzRushCreatePlayer::OnTriggerMessage(int32_t* activator) {
  if (!enabled) return;
  // A client runs one phase per message: with 0 it makes the cars and returns below, with 1 it
  // skips the making and only names them, and any other value does neither. A host or offline game
  // runs both phases in a row.
  const bool client = !MayFire(false);
  RelayTriggerToClients(GetId(), 0);
  if (!client || *activator == 0)
    for (qzRushCreatePlayerParameter* parameter : Matching()) parameter->ApplyTo(targets, allowCarSelect != 0);
  // The second relay comes after the host's own cars are made and before they are named, so a
  // client gets the order to name only after the order to make.
  RelayTriggerToClients(GetId(), 1);
  if (client && *activator != 1) return;
  qzScene* scene = GetScene();
  for (qzRushCreatePlayerParameter* parameter : Matching()) {
    // The targets are asked again after the making, as the cars exist only now. The last answer
    // counts: with answers 12 and 15, car 15 is taken. An empty list, or a last answer that is no
    // car, leaves the parameter without one.
    const std::vector<int32_t> answers = Answers(scene, targets);
    qzCar* car = answers.empty() ? nullptr : AnsweredAs<qzCar>(scene, answers.back());
    if (!car) continue;
    // This is the link the rush start follows from a car back to its parameter. A car without it
    // gets no driver there.
    car->ownerParameter = parameter->GetId();
    car->playerName = parameter->ai ? EngineLanguageText(aiNameKey) : parameter->driverName;
    car->controllingClient = parameter->ownerEntity;
    car_ = car->GetId();
    // Computer players stop here, so that only cars with a person behind them are added to the
    // placements.
    if (parameter->ai) continue;
    // The traffic keeps round the people playing.
    if (qzGame* game = CurrentGame()) {
      qzPlacementRecord placement;
      placement.entityId = car_;
      game->placements.push_back(placement);
    }
  }
}

// Its car while it lives: a rush start's players list names these nodes.
void qzRushCreatePlayer::OnGetTriggerTarget(std::vector<int32_t>* out) {
  // Nothing is added once the car is gone, so a rush start sees an empty seat and not a dead ID.
  if (const int32_t car = Car()) out->push_back(car);
}

void qzRushCreatePlayer::OnRender(qzRender* render) {
  if (render->pass != kMinimapPass || !marker_) return;
  qzSpriteBatcher* batcher = g_engine ? g_engine->SpriteBatcher() : nullptr;
  qzCar* car = AnsweredAs<qzCar>(GetScene(), car_);
  // The car of this machine's player gets no marker from this node; the markers are for the
  // others.
  if (!batcher || !car || car->GetId() == LocalCarId()) return;
  static const qzColour kColours[4] = {
      {0.0f, 1.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 0.0f, 1.0f}};
  // The colour follows the node's place in the global list, not its name: the first four nodes get
  // green, red, blue and yellow, and a fifth or later one gets white. Deleting an earlier node
  // moves the later ones up a colour.
  const auto at = std::find(qzRushCreatePlayerList.begin(), qzRushCreatePlayerList.end(), this);
  const auto index = at - qzRushCreatePlayerList.begin();
  const qzColour colour = index < 4 ? kColours[index] : qzColour{1.0f, 1.0f, 1.0f, 1.0f};
  qzVector3 position;
  car->GetPosition(position);
  qzVector2 point;
  MinimapScreenPosition(point, position);
  qzGame* game = CurrentGame();
  qzShaderInstance* shader = game && game->mapShader ? game->mapShader : batcher->AlphaShader();
  // The virtual resolution is state of the shared batcher, so it is reset after the draw;
  // otherwise later sprites would be scaled by it too.
  batcher->SetVirtualResolution(800.0f, 600.0f);
  batcher->DrawSpriteAligned(marker_, marker_->GetFullRect(), kCentred, point, kFromTopLeft, colour, shader);
  batcher->ResetVirtualResolution();
}

// The fields go out in the order Load reads them, with the base class last. Changing the order on
// one side alone would shift every later value in the record.
void qzRushCreatePlayer::Save(qzSerializeSave* writer) {
  writer->WriteString(name);
  writer->WriteByte(allowAI);
  writer->WriteByte(allowCarSelect);
  writer->WriteInt(aiNameKey);
  qzTrigger::Save(writer);
}

void qzRushCreatePlayer::Load(qzSerializeLoad* reader) {
  reader->ReadString(name);
  allowAI = reader->ReadByte();
  // Fields added later are read only from content new enough to hold them. Content version 28, for
  // example, has the car-select byte but no name key, so the key becomes 0; version 20 has
  // neither, and car selection is then on.
  allowCarSelect = reader->ContentVersion() >= 24 ? reader->ReadByte() : 1;
  aiNameKey = reader->ContentVersion() >= 32 ? reader->ReadInt() : 0;
  qzTrigger::Load(reader);
}

// ---------------------------------------------------------------------------
// The rush start.

qzRushStart::qzRushStart() {
  QZ_REGISTER_HANDLER(s_messages, qzTriggerMessageMessage.id,
                      (qzForwardRecord<qzRushStart, int32_t, &qzRushStart::OnTriggerMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id, (qzForwardRecord<qzRushStart, float, &qzRushStart::OnUpdate>));
  QZ_REGISTER_HANDLER(s_messages, qzRenderMessage.id, (qzForwardRecord<qzRushStart, qzRender, &qzRushStart::OnRender>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeLoadMessage.id,
                      (qzForwardRecord<qzRushStart, qzSerializeLoad, &qzRushStart::Load>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeSaveMessage.id,
                      (qzForwardRecord<qzRushStart, qzSerializeSave, &qzRushStart::Save>));
  qzRushStartList.push_back(this);
}

qzRushStart::~qzRushStart() {
  qzRushStartList.erase(std::remove(qzRushStartList.begin(), qzRushStartList.end(), this), qzRushStartList.end());
}

// The trigger makes the drivers with their input off and sets the countdown to 3, so the countdown
// is put to 0 only afterwards. From 0 OnUpdate merely runs down to -1 and does not fire the
// targets a second time; meanwhile OnRender shows the start text.
void qzRushStart::StartNow() {
  int32_t activator = GetId();
  HandleMessage(qzTriggerMessageMessage.id, &activator, 4, 0);
  countdown = 0.0f;
  EnableDrivers();
  FireTargets(false);
}

// Every machine makes its own drivers: the human driver for the player of
// this machine, remote drivers for the other machines' players and race
// drivers for the computer's.
void qzRushStart::OnTriggerMessage(int32_t* activator) {
  if (!enabled) return;
  RelayTriggerToClients(GetId(), *activator);
  // Each accepted firing restarts the countdown from 3, before the seats are known, so it runs
  // even when no driver is made.
  countdown = kCountdownStart;
  qzScene* scene = GameScene(this);
  if (!scene) return;
  // All seats are collected before the first driver is made, because the hold must be asked about
  // the whole number at once. Three cars with two living parameters give two seats, and Fits is
  // asked for 2.
  std::vector<std::pair<qzCar*, const qzRushCreatePlayerParameter*>> seats;
  for (int32_t node : players) {
    std::vector<int32_t> cars;
    GetTriggerTargets(GetScene(), node, &cars, 0);
    for (int32_t id : cars) {
      qzCar* car = AnsweredAs<qzCar>(scene, id);
      auto* parameter = car ? AnsweredAs<qzRushCreatePlayerParameter>(scene, car->ownerParameter) : nullptr;
      // Nobody is left to drive a car whose player has gone.
      if (parameter) seats.emplace_back(car, parameter);
    }
  }
  // A start fired again makes drivers again: all of a firing's or none.
  if (!hold_.Fits(seats.size(), file_)) return;
  for (const auto& [car, parameter] : seats) {
    qzDriver* driver = nullptr;
    // Locality is tested before ai, so a computer player run by another machine gets a remote
    // driver here, and a race driver only on the machine where its parameter is local.
    if (!parameter->local) {
      auto* remote = new qzRemoteDriver;
      remote->SetCar(car);
      remote->AddToScene(0);
      driver = remote;
    } else if (parameter->ai) {
      auto* racer = new qzRaceDriver;
      racer->name = parameter->driverName;
      racer->SetCar(car);
      racer->Start(&g_roadGraph2, &g_roadGraph1, 0);
      driver = racer;
    } else {
      driver = CreateLocalPlayer(car->GetId(), 0);
    }
    if (!driver) continue;
    // The drivers wait with their input off until EnableDrivers runs, at the end of the countdown
    // or from StartNow. They are kept as IDs, since a driver may be deleted before then and a
    // pointer would dangle.
    driver->DisableInput();
    drivers_.push_back(driver->GetId());
  }
}

// A driver may be gone by now: a racer that finished during the countdown
// has lost its driver.
void qzRushStart::EnableDrivers() {
  qzScene* scene = GameScene(this);
  for (int32_t id : drivers_)
    if (auto* driver = AnsweredAs<qzDriver>(scene, id)) driver->EnableInput();
}

// The countdown has three stretches: above 0 it counts and beeps, from 0 to -1 it only keeps the
// start text on screen, and at -1 or below the node is idle.
void qzRushStart::OnUpdate(float* stepTime) {
  const float before = countdown;
  if (before <= -1.0f) return;
  countdown -= *stepTime;
  // Only a step that begins above 0 gets past this point, so the step that reaches 0 enables the
  // drivers and fires the targets exactly once per countdown.
  if (before <= 0.0f) return;
  for (int32_t n = 3; n >= 1; --n) {
    const float mark = static_cast<float>(n);
    // A mark sounds in the step that crosses it. Going from 3.0 to 2.9 plays 3.WAV, and going from
    // 2.9 to 2.8 plays nothing. One long step from 3.0 to 0.5 crosses all three marks and plays
    // all three tones, highest first.
    if (before >= mark && countdown < mark) {
      static const char16_t* const kTones[4] = {u"0.WAV", u"1.WAV", u"2.WAV", u"3.WAV"};
      PlayEffect(kTones[n]);
    }
  }
  if (countdown <= 0.0f) {
    PlayEffect(u"0.WAV");
    EnableDrivers();
    FireTargets(false);
  }
}

void qzRushStart::OnRender(qzRender* render) {
  if (render->pass != kHudPass || countdown <= -1.0f) return;
  qzSpriteBatcher* batcher = g_engine ? g_engine->SpriteBatcher() : nullptr;
  qzFont* font = qzGameFont(kHudFont100);
  if (!batcher || !font) return;
  // The fraction is cut off, so 2.9 gives key 60002, shown as 3, and 0.4 gives 60000, shown as 1.
  // From 0 down to -1 the start text takes over.
  const int32_t key = countdown > 0.0f ? kCountdownText + static_cast<int32_t>(countdown) : kStartText;
  const qzWideString text = EngineLanguageText(key);
  batcher->SetVirtualResolution(800.0f, 600.0f);
  // Half the measured width and height is subtracted so that the middle of the text, not its
  // corner, lies at the chosen point: a text 120 wide starts at -60 from the screen's centre.
  batcher->DrawTextAligned(text, font, qzVector2{-font->Measure(text) * 0.5f, -200.0f - font->Height() * 0.5f},
                           kFromCentre, qzColour{1.0f, 1.0f, 1.0f, 1.0f}, batcher->AlphaShader(), true);
  batcher->ResetVirtualResolution();
}

void qzRushStart::Save(qzSerializeSave* writer) {
  writer->WriteObjectRefList(players);
  qzTrigger::Save(writer);
}

void qzRushStart::Load(qzSerializeLoad* reader) {
  reader->ReadObjectRefList(players);
  // The file name is not part of the record, so Save does not write it; it is kept for the warning
  // Fits gives when there would be too many drivers.
  file_ = LoadedFile(*reader);
  qzTrigger::Load(reader);
}

// ---------------------------------------------------------------------------
// The rush end game.

qzRushEndGame::qzRushEndGame() {
  QZ_REGISTER_HANDLER(s_messages, qzTriggerMessageMessage.id,
                      (qzForwardRecord<qzRushEndGame, int32_t, &qzRushEndGame::OnTriggerMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzDeadSequenceMessage.id,
                      (qzForwardRecord<qzRushEndGame, qzDeadSequence, &qzRushEndGame::OnDeadSequence>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeLoadMessage.id,
                      (qzForwardRecord<qzRushEndGame, qzSerializeLoad, &qzRushEndGame::Load>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeSaveMessage.id,
                      (qzForwardRecord<qzRushEndGame, qzSerializeSave, &qzRushEndGame::Save>));
}

// Only gains count. A node that merely takes money, respect or cars pays nothing by this test, and
// its mission is then recorded as not won.
bool qzRushEndGame::PaysAnything() const { return respect > 0 || money > 0 || contacts > 0 || !earnCars.empty(); }

void qzRushEndGame::PayRewards() {
  qzSettings& profile = g_settings;
  qzGame* game = CurrentGame();
  const qzWideString mission = game ? game->scriptPath : qzWideString();
  const bool playOnce = game && game->startFlag;
  // The sums from before the payment are kept because the unlock search compares them with the new
  // ones.
  const int32_t oldRespect = profile.respect, oldMoney = profile.money, oldWon = profile.progress;
  // Progress rises only for a mission not yet won. This relies on OnTriggerMessage adding the race
  // result after the payment; added earlier, the mission would already count as won.
  if (profile.careerStarted && PaysAnything() && !profile.HasWonRace(mission)) ++profile.progress;
  // In 64 bits, held at the ends: a payment past the limit wrapped to
  // negative money, and the bankruptcy step then wiped the career.
  profile.respect = std::max(0, SaturatedInt32(int64_t{profile.respect} + respect));
  profile.money = SaturatedInt32(int64_t{profile.money} + money);
  profile.homies = SaturatedInt32(int64_t{profile.homies} + contacts);
  profile.Save();
  // A client in a network game is paid and saved like the others, but its place in the career
  // (last contact and last mission) is not moved by the steps below.
  if (NetworkGame() && !Host()) return;
  if (profile.FindNewlyUnlockedMission(oldRespect, oldMoney, oldWon, profile.respect, profile.money, profile.progress))
    return;
  // Exactly one contact moves the career on to the next contact and starts its missions from 0.
  // Otherwise a play-once mission that pays resets the mission number and keeps the contact.
  if (contacts == 1) {
    ++profile.lastContact;
    profile.lastMission = 0;
  } else if (playOnce && PaysAnything()) {
    profile.lastMission = 0;
  }
}

// The lists name car types; a name the catalogue does not know changes nothing.
void qzRushEndGame::ChangeCars() {
  // Losses are taken before gains, so a car named in both lists is owned at the end.
  std::vector<qzWideString>& owned = g_settings.ownedCars;
  for (const qzWideString& lost : loseCars) {
    const int32_t type = FindCarType(lost, false);
    if (type < 0) continue;
    // Cars are compared by catalogue type and not by spelling, and every owned entry of the lost
    // type goes, not just the first.
    owned.erase(std::remove_if(owned.begin(), owned.end(),
                               [type](const qzWideString& car) { return FindCarType(car, false) == type; }),
                owned.end());
  }
  // The catalogue's own name is stored, not the script's spelling of it.
  for (const qzWideString& earned : earnCars)
    if (const qzCarType* type = GetCarType(FindCarType(earned, false))) owned.push_back(type->name);
}

void qzRushEndGame::GameOver() {
  qzScene* scene = GameScene(this);
  if (qzNetHostNode* host = Host()) {
    // The next entity ID has to be read and sent before LoadScript uses up numbers, so that
    // clients can number the game-over script's nodes the same way. The 0 beside it is the
    // activator, which a client reads as the order to end the career.
    qzDeadSequence data{scene ? scene->NextId() : 0, 0};
    host->SendReliable(GetId(), qzDeadSequenceMessage.id, &data, kDeadSequenceSize, 0);
  }
  // The load destroys this node among the mission's; it goes once the
  // messages running now are done.
  if (scene) scene->RaiseBroadcastDepth();
  if (auto* game = dynamic_cast<qzScriptGame*>(CurrentGame())) {
    game->LoadScript(kGameOverScript);
    game->StartMission();
  }
  // Lowering the depth can let the waiting deletions run, this node among them, so nothing after
  // it may touch a member. It uses the local scene pointer for that reason.
  if (scene) scene->LowerBroadcastDepth();
}

void qzRushEndGame::Leave() {
  // The lobby is tried only in a network game. If there is none to return to, the game falls
  // through to the same screens as otherwise: the select screen for single player, else the host
  // browser.
  if (!(NetworkGame() && ReturnToLobby())) {
    if (SinglePlayerChosen) {
      if (g_engine) g_engine->PushMLP(new qzSelectScreen(false), true);
    } else {
      OpenHostBrowser();
    }
  }
  EnableContinueEntry(false);
  FireTargets(false);
}

void qzRushEndGame::OnTriggerMessage(int32_t* activator) {
  if (!enabled) return;
  const int32_t phase = *activator;
  qzSettings& profile = g_settings;
  qzGame* game = CurrentGame();
  const qzWideString mission = game ? game->scriptPath : qzWideString();
  // A play-once mission won before pays nothing again.
  const bool rewarded = !(game && game->startFlag && profile.HasWonRace(mission));
  if (rewarded) PayRewards();

  // The bankruptcy test runs even when nothing was paid. Clearing the race results also makes
  // play-once missions pay again in the new career.
  if (profile.money < 1) {
    profile.money = 0;
    profile.respect = 0;
    profile.progress = 0;
    profile.ownedCars.clear();
    profile.raceResults.clear();
    profile.careerStarted = false;
    profile.Save();
  }

  // The activator is a phase code only on a client, where 0 comes from the
  // host's qzDeadSequence and 1 from its relay. A host or a game without
  // network ends the career on money alone: whatever fired the node (a start
  // trigger passes the roots' 0 on) must not end a healthy career.
  const bool client = !MayFire(false);
  // On a client, phase 0 ends the career whatever the money and phase 1 never does, even at money
  // 0; any other value falls back to the money. The reset above leaves money at 0, so the test
  // still sees the bankruptcy.
  const bool over = client ? phase == 0 || (phase != 1 && profile.money < 1) : profile.money < 1;
  if (over) {
    GameOver();
    return;
  }
  // Clients get this 1 only when the career goes on; in the other case GameOver has sent them its
  // own message instead.
  RelayTriggerToClients(GetId(), 1);

  // The first mission to end only starts the career and leaves no result; from the second on, each
  // ending adds one, won or not.
  if (profile.careerStarted) {
    qzRaceResult& result = PushBackRaceResult(profile.raceResults);
    result.name = mission;
    result.won = PaysAnything() ? 1 : 0;
  } else {
    profile.careerStarted = true;
  }
  if (rewarded) ChangeCars();
  // The result, the career flag and the cars are kept too, not only the sums.
  profile.Save();
  Leave();
}

// The host's career ended: the game-over script's nodes are numbered as the
// host's, then the node runs with the host's activator.
void qzRushEndGame::OnDeadSequence(qzDeadSequence* data) {
  qzNetClientNode* client = g_gameSession ? g_gameSession->clientScene : nullptr;
  // Numbers below 2 name the listeners; negative ones are the client's own.
  if (!client || data->nextId < 2) {
    LogWarning(g_logHub, "qzDeadSequence refused: next entity ID %d %s", data->nextId,
               client ? "is not one a host hands out" : "outside a network client");
    return;
  }
  // The number has to be set before the node runs, since the run loads the game-over script and
  // numbers its nodes from here.
  client->SetNextId(data->nextId);
  int32_t activator = data->activator;
  qzScriptSend(GetScene(), GetId(), qzTriggerMessageMessage.id, &activator, 4);
}

void qzRushEndGame::Save(qzSerializeSave* writer) {
  writer->WriteInt(respect);
  writer->WriteInt(money);
  writer->WriteInt(contacts);
  // Each list is preceded by its length, which Load needs to size the vector before it reads the
  // names.
  writer->WriteInt(static_cast<int32_t>(earnCars.size()));
  for (const qzWideString& car : earnCars) writer->WriteString(car);
  writer->WriteInt(static_cast<int32_t>(loseCars.size()));
  for (const qzWideString& car : loseCars) writer->WriteString(car);
  qzTrigger::Save(writer);
}

void qzRushEndGame::Load(qzSerializeLoad* reader) {
  respect = reader->ReadInt();
  money = reader->ReadInt();
  contacts = reader->ReadInt();
  // A string holds at least its length.
  earnCars.assign(static_cast<size_t>(reader->ReadCount(4)), qzWideString());
  for (qzWideString& car : earnCars) reader->ReadString(car);
  // Assigning drops whatever the list held, so loading into a used node leaves no old names
  // behind.
  loseCars.assign(static_cast<size_t>(reader->ReadCount(4)), qzWideString());
  for (qzWideString& car : loseCars) reader->ReadString(car);
  qzTrigger::Load(reader);
}
