// The race controller's rules: race start, laps and records, the step's
// ranking, and leaving the results. Its drawing is in finish_render.cpp.
#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/input/input.h"
#include "framework/core/engine.h"
#include "frontend/high_score.h"
#include "frontend/option_values.h"
#include "frontend/settings.h"
#include "multiplayer/net/net_host_node.h"
#include "render/models/mesh.h"
#include "render/video/texture.h"
#include "render/video/video.h"
#include "script/messages/orientation_message.h"
#include "script/node_checks.h"
#include "script/race_nodes.h"
#include "script/serialize.h"
#include "vehicles/camera/entity_camera.h"
#include "vehicles/car/car.h"
#include "vehicles/car/car_type.h"
#include "vehicles/drivers/race_driver.h"
#include "world/session/frame_messages.h"
#include "world/session/game.h"
#include "world/session/game_session.h"

// Holds plain pointers it does not own: the constructor adds the controller and the destructor
// removes it.
std::vector<qzFinish*> qzFinishList;

namespace {

constexpr int32_t kFinalLapText = 60051;
constexpr int32_t kLapRecordText = 60052;
constexpr size_t kRaceEntries = 10;
constexpr size_t kLapEntries = 5;
constexpr int32_t kConfirmKeys[] = {156, 28, 57};  // Numpad Enter, Return, Space
// Starting value for the nearest-gate search, on squared distances in StepRacer and on plain ones
// in Rank. A racer without a reachable gate ends with its square root, about 316228, which is
// still below this value, so Rank can place it.
constexpr float kNoGate = 1e11f;

bool ClientGame() { return g_gameSession && g_gameSession->clientScene; }

bool ConfirmPressed() {
  qzInput* input = g_engine ? g_engine->Input() : nullptr;
  if (!input) return false;
  for (int32_t key : kConfirmKeys)
    if (input->Pressed(key)) return true;
  return false;
}

// Points the game camera at the car; a free camera keeps its mode.
void FollowCar(int32_t car, int32_t mode) {
  qzEntityCamera* camera = g_gameSession ? g_gameSession->camera : nullptr;
  if (!camera) return;
  // The target changes in free mode too; only the mode is spared.
  camera->targetId = car;
  if (camera->mode != qzEntityCamera::kFreeMode) camera->mode = mode;
}

// Off the road for good: no driver, no controls, brakes on, no longer a target.
void TakeOffRoad(qzCar& car) {
  if (qzDriver* driver = car.GetDriver()) driver->Destroy();
  car.ClearControls();
  // Set after ClearControls, so the clearing cannot undo it.
  car.brake = 1.0f;
  car.targetWeight = 0.0f;
  car.acceptsControls = 0;
}

// Puts the entry into the fastest-first list when it beats an entry there,
// or into an empty list; the index it went to, or -1.
int32_t InsertRecord(std::vector<qzRecordEntry>& list, const qzRecordEntry& entry, size_t limit) {
  if (list.empty()) {
    list.push_back(entry);
    return 0;
  }
  // The comparison is strict, so an equal time goes behind the one already there: 62 put into {60,
  // 62, 65} lands at index 2.
  const auto slower =
      std::find_if(list.begin(), list.end(), [&](const qzRecordEntry& e) { return e.time > entry.time; });
  if (slower == list.end()) return -1;
  const auto at = list.insert(slower, entry);
  const int32_t index = static_cast<int32_t>(at - list.begin());
  // Drops the slowest entry. The new one stands in front of at least one older entry, so it is not
  // the one cut off and its index stays valid.
  if (list.size() > limit) list.resize(limit);
  return index;
}

}  // namespace

float qzRacerRecord::Total() const {
  float total = 0.0f;
  for (float lap : lapTimes) total += lap;
  return total;
}

float qzRacerRecord::BestLap() const {
  // The empty case is needed because min_element would return end(), which must not be
  // dereferenced.
  return lapTimes.empty() ? 0.0f : *std::min_element(lapTimes.begin(), lapTimes.end());
}

qzWideString FormatRaceTime(float seconds) {
  // Written as a negation so that NaN becomes 0 as well as negative times. 65.25 gives 1 minute
  // and 5.25 seconds, and the format with the extra 0 makes it "1:05.25".
  if (!(seconds > 0.0f)) seconds = 0.0f;
  const int32_t minutes = static_cast<int32_t>(seconds / 60.0f);
  const float rest = seconds - static_cast<float>(minutes) * 60.0f;
  qzWideString out;
  qzFormat(out, rest < 10.0f ? "%d:0%.2f" : "%d:%.2f", minutes, static_cast<double>(rest));
  return out;
}

qzWideString FormatRaceClock(float seconds) {
  constexpr float kMostSeconds = 86400.0f;
  // The cap keeps the conversion to int in range, and NaN falls to 0. Fractions are cut off: 125.9
  // becomes 125 and shows as "2:05".
  const int32_t whole = static_cast<int32_t>(seconds > 0.0f ? std::min(seconds, kMostSeconds) : 0.0f);
  qzWideString out;
  qzFormat(out, whole % 60 < 10 ? "%d:0%d" : "%d:%d", whole / 60, whole % 60);
  return out;
}

qzFinish::qzFinish() {
  QZ_REGISTER_HANDLER(s_messages, qzGetTriggerTargetMessage.id,
                      (qzForwardRecord<qzFinish, std::vector<int32_t>, &qzFinish::OnGetTriggerTarget>));
  QZ_REGISTER_HANDLER(s_messages, qzTriggerResetMessage.id,
                      (qzForwardRecord<qzFinish, uint8_t, &qzFinish::OnTriggerReset>));
  QZ_REGISTER_HANDLER(s_messages, qzTriggerFinishMessage.id,
                      (qzForwardRecord<qzFinish, qzTriggerFinish, &qzFinish::OnTriggerFinish>));
  QZ_REGISTER_HANDLER(s_messages, qzTriggerMessageMessage.id,
                      (qzForwardRecord<qzFinish, int32_t, &qzFinish::OnTriggerMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzUserInputMessage.id,
                      (qzForwardRecord<qzFinish, qzUserInput, &qzFinish::OnUserInput>));
  QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id, (qzForwardRecord<qzFinish, float, &qzFinish::OnUpdate>));
  QZ_REGISTER_HANDLER(s_messages, qzRenderMessage.id, (qzForwardRecord<qzFinish, qzRender, &qzFinish::OnRender>));
  QZ_REGISTER_HANDLER(s_messages, qzEnterHighScoresMessage.id,
                      (qzForwardRecord<qzFinish, uint8_t, &qzFinish::OnEnterHighScores>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeLoadMessage.id,
                      (qzForwardRecord<qzFinish, qzSerializeLoad, &qzFinish::Load>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeSaveMessage.id,
                      (qzForwardRecord<qzFinish, qzSerializeSave, &qzFinish::Save>));
  // Without video there are no textures and no panel, so callers have to cope with Panel()
  // returning null.
  if (qzVideo* video = qzEngineVideo()) {
    hudRace_ = video->LoadTexture(u"HUD_Race.QZT");
    finishTop_ = video->LoadTexture(u"FinishTop.QZT");
    finishBottom_ = video->LoadTexture(u"FinishBottom.QZT");
    ownedPanel_ = std::make_unique<qzNewHighScore>();
  }
  bonusCamera_.SetFov(0.34906587f);
  bonusCamera_.SetAspect(1.3333334f);
  qzFinishList.push_back(this);
}

// A controller that goes leaves the list, so the test start never resets a
// deleted one.
qzFinish::~qzFinish() {
  qzFinishList.erase(std::remove(qzFinishList.begin(), qzFinishList.end(), this), qzFinishList.end());
  delete hudRace_;
  delete finishTop_;
  delete finishBottom_;
}

// The panel has two homes: ownedPanel_ until the first reset, then the scene, where it is looked
// up by ID on each call. The result may be null and should not be kept.
qzNewHighScore* qzFinish::Panel() const {
  if (ownedPanel_) return ownedPanel_.get();
  return panelId_ && GetScene() ? dynamic_cast<qzNewHighScore*>(GetScene()->FindEntity(panelId_)) : nullptr;
}

void qzFinish::Release(uint8_t* unused) {
  // Once the scene holds the panel it has to be destroyed through its entity side; while
  // ownedPanel_ still holds it, the smart pointer frees it.
  if (!ownedPanel_) {
    if (qzNewHighScore* panel = Panel()) static_cast<qzEntity*>(panel)->Destroy();
  }
  panelId_ = 0;
  qzTrigger::Release(unused);
}

// A local car ID of 0 means there is none and matches no record, not even one whose car is 0.
const qzRacerRecord* qzFinish::LocalRecord() const {
  const int32_t local = LocalCarId();
  for (const qzRacerRecord& record : racers)
    if (local != 0 && record.car == local) return &record;
  return nullptr;
}

// The pointer leads into racers and is good only until that list changes; a reset empties it.
qzRacerRecord* qzFinish::Find(int32_t car) {
  for (qzRacerRecord& record : racers)
    if (record.car == car) return &record;
  return nullptr;
}

// Finds the current track's records by script name, which is empty when no game is running. With
// append a missing track is added, so -1 comes back only without it. An index is returned because
// adding a track may move the others in memory.
int32_t qzFinish::TrackIndex(bool append) {
  qzGame* game = g_gameSession ? g_gameSession->currentGame : nullptr;
  const qzWideString track = game ? game->scriptName : qzWideString();
  std::vector<qzTrackRecords>& records = g_settings.trackRecords;
  for (size_t i = 0; i < records.size(); ++i)
    if (records[i].track == track) return static_cast<int32_t>(i);
  if (!append) return -1;
  records.emplace_back();
  records.back().track = track;
  return static_cast<int32_t>(records.size() - 1);
}

void qzFinish::OnGetTriggerTarget(std::vector<int32_t>* out) {
  // lapCar is set only while LapCompleted fires the lap targets; at other times the answer is
  // empty.
  if (lapCar != 0) out->push_back(lapCar);
}

void qzFinish::OnTriggerReset(uint8_t*) {
  // Three seconds of updates bring the clock to 0.
  clock = -3.0f;
  finishedCount = 0;
  racers.clear();
  qzScene* scene = GetScene();
  for (int32_t source : std::vector<int32_t>(racerSources)) {
    std::vector<int32_t> cars;
    GetTriggerTargets(scene, source, &cars, 0);
    for (int32_t car : cars) {
      qzRacerRecord record;
      record.car = car;
      const qzCar* answered = AnsweredAs<qzCar>(scene, car);
      // A racer counts as human when its car is found and has ram 0; an ID that is not a car is
      // entered as not human.
      record.human = answered && answered->ram == 0 ? 1 : 0;
      racers.push_back(std::move(record));
    }
  }
  running = 1;
  localRaceOver = 0;
  result = 0;
  // Only the first reset hands the panel to the scene, which owns it from then on; later resets
  // find it through panelId_.
  if (ownedPanel_ && scene) {
    qzNewHighScore* panel = ownedPanel_.release();
    scene->AddEntity(panel);
    panelId_ = static_cast<qzEntity*>(panel)->GetId();  // the panel's own GetId is its widget's
  }
  // Adds the track if it is new, so that RaceRecord, which only searches, finds an entry at the
  // end of the race.
  const int32_t track = TrackIndex(true);
  if (qzNewHighScore* panel = Panel()) panel->trackRecord = track;
}

void qzFinish::ResetRace() {
  uint8_t unused = 0;
  OnTriggerReset(&unused);
  // Has to follow the reset, which sets the clock to -3; a race started this way has no lead-in.
  clock = 0.0f;
}

void qzFinish::OnTriggerMessage(int32_t* activator) {
  if (!enabled) return;
  // Copied, because the targets fired below could change what the pointer leads to.
  const int32_t from = *activator;
  std::vector<int32_t> cars;
  GetTriggerTargets(GetScene(), from, &cars, 0);
  for (int32_t car : cars) {
    qzTriggerFinish lap{car, from};
    // The host sends the lap to the clients before handling it here, so they hear of it ahead of
    // anything the lap sets off. Both sides then run the same OnTriggerFinish.
    if (qzNetHostNode* host = Host())
      host->SendReliable(GetId(), qzTriggerFinishMessage.id, &lap, kTriggerFinishSize, 0);
    OnTriggerFinish(&lap);
  }
}

void qzFinish::OnTriggerFinish(qzTriggerFinish* lap) { LapCompleted(lap->car, lap->activator); }

// The gate that reported the lap keeps quiet when the race announces the
// lap itself.
static void Silence(qzScene* scene, int32_t activator) {
  if (auto* gate = AnsweredAs<qzCheckpoint>(scene, activator)) gate->passFeedback = 0;
}

// Books one lap for a car: a last lap ends its race, any other fires the lap targets. The local
// car's announcements and records follow. Cars that are not in the race are ignored.
void qzFinish::LapCompleted(int32_t car, int32_t activator) {
  qzRacerRecord* record = Find(car);
  if (!record) return;
  qzScene* scene = GetScene();
  // With lapStart 40 and the clock at 72.5 the lap took 32.5, and the next one starts at 72.5, so
  // no time is lost between laps.
  record->lapTimes.push_back(clock - record->lapStart);
  record->lapStart = clock;
  ++record->laps;
  bool sound = true;
  const bool local = car != 0 && car == LocalCarId();
  if (record->laps == Laps()) {
    Silence(scene, activator);
    record->finished = 1;
    // The first to finish gets 0. The place is then fixed, because finished racers are not stepped
    // and Rank hands out places from finishedCount on.
    record->position = finishedCount++;
    if (qzCar* racer = AnsweredAs<qzCar>(scene, car)) {
      racer->checkpoints.clear();
      racer->ClearControls();
      racer->brake = 1.0f;
      racer->acceptsControls = 0;
      if (qzDriver* driver = racer->GetDriver()) {
        if (!local) driver->SetCar(nullptr);
        driver->Destroy();
        racer->targetWeight = 0.0f;
      }
    }
    if (local) {
      // Clears sound when a track record is announced, so that LapRecord below stays silent.
      RaceRecord(*record, activator, sound);
      localRaceOver = 1;
      FollowCar(car, qzEntityCamera::kTargetPositionMode);
    }
    // Comes after record->finished and the position are set, since the decision reads both.
    Decide();
  } else {
    // Set only around the firing, so lap targets that ask this controller for its entity get the
    // car that completed the lap.
    lapCar = car;
    FireList(lapTargets, false);
    lapCar = 0;
    // A lap target may have started the race over.
    record = Find(car);
    // A restart empties racers and leaves the old pointer dangling, hence the new search; if the
    // car is not in the new race, the lap ends here.
    if (!record) return;
  }
  if (!local) return;
  // True when one lap is left: with 3 laps, after the second.
  if (Laps() == record->laps + 1) {
    messageText = EngineLanguageText(kFinalLapText);
    messageTimer = 1.0f;
    PlayEffect(u"FinalLap.WAV");
    Silence(scene, activator);
    sound = false;
  }
  LapRecord(*record, activator, sound);
}

// Enters the local car's total time into the track's race list. A time that makes the list at all
// is saved, but only a new best plays the sound, quiets the gate and clears sound for the caller.
void qzFinish::RaceRecord(const qzRacerRecord& record, int32_t activator, bool& sound) {
  const int32_t track = TrackIndex(false);
  const qzCar* car = AnsweredAs<qzCar>(GetScene(), record.car);
  if (track < 0 || !car) return;
  const qzRecordEntry entry{car->playerName, car->Type() ? EngineLanguageText(car->Type()->nameKey) : qzWideString(),
                            record.Total()};
  const int32_t at = InsertRecord(g_settings.trackRecords[static_cast<size_t>(track)].raceTimes, entry, kRaceEntries);
  if (at < 0) return;
  g_settings.Save();
  if (at != 0) return;
  PlayEffect(u"TrackRecord.WAV");
  Silence(GetScene(), activator);
  sound = false;
}

void qzFinish::LapRecord(const qzRacerRecord& record, int32_t activator, bool sound) {
  const int32_t track = TrackIndex(true);
  const qzCar* car = AnsweredAs<qzCar>(GetScene(), record.car);
  if (!car || record.lapTimes.empty()) return;
  // Taken after TrackIndex, which may add a track and move the vector's elements; nothing below
  // adds another.
  std::vector<qzRecordEntry>& laps = g_settings.trackRecords[static_cast<size_t>(track)].lapTimes;
  // Has to be read before InsertRecord, which fills an empty list.
  const bool first = laps.empty();
  const qzRecordEntry entry{car->playerName, car->Type() ? EngineLanguageText(car->Type()->nameKey) : qzWideString(),
                            record.lapTimes.back()};
  const int32_t at = InsertRecord(laps, entry, kLapEntries);
  if (at < 0) return;
  // The settings are saved even when sound is false; only the announcement is dropped.
  g_settings.Save();
  if (at != 0 || !sound) return;
  // Once the race is decided, the text appears only for the track's first lap record; the sound
  // below plays either way.
  if (first || result == 0) {
    messageText = EngineLanguageText(kLapRecordText);
    messageTimer = 1.0f;
  }
  PlayEffect(u"LapRecord.WAV");
  Silence(GetScene(), activator);
}

// Leaves the result alone while a human is still racing. After that it is -1, unless a human
// finished in position 0, which makes it 1. If a computer driver finished first and the humans
// came later, it is -1.
void qzFinish::Decide() {
  for (const qzRacerRecord& record : racers)
    if (record.human && record.StillRacing()) return;
  result = -1;
  for (const qzRacerRecord& record : racers)
    if (record.human && record.finished && record.position == 0) result = 1;
}

void qzFinish::Spectate(float dt, bool network) {
  // Besides limiting this to a network race that is over for the local player but still undecided,
  // the test keeps racers.size() from being 0 in the modulo below.
  if (!network || !localRaceOver || result != 0 || racers.empty()) return;
  // Goes round the list once from the given index, wrapping at the end, and returns the first
  // human still racing, or -1.
  const auto racingFrom = [this](size_t from) {
    for (size_t i = 0; i < racers.size(); ++i) {
      const size_t at = (from + i) % racers.size();
      if (racers[at].human && racers[at].StillRacing()) return static_cast<int32_t>(at);
    }
    return -1;
  };
  // -2 means that no change was asked for, as opposed to -1, where nobody is left to follow.
  int32_t next = -2;
  if (spectateDelay > 0.0f) {
    spectateDelay -= dt;
    if (spectateDelay < 0.0f) next = racingFrom(0);
  } else if (spectated >= 0 && ConfirmPressed()) {
    next = racingFrom(static_cast<size_t>(spectated) % racers.size());
  }
  if (next == -2) return;
  spectated = next;
  if (next >= 0) FollowCar(racers[static_cast<size_t>(next)].car, 0);
}

void qzFinish::StepRacer(qzRacerRecord& record, qzCar* car, bool network, int32_t local) {
  qzScene* scene = GetScene();
  const bool isLocal = record.car != 0 && record.car == local;
  // The racer is out: a wreck ends the local race, and in a single-player
  // game loses it, deciding nothing else; running out of time in a network
  // game decides the result as any other racer's end does.
  const auto out = [&](bool wreck) {
    if (isLocal) {
      localRaceOver = 1;
      if (!network) result = -1;
      else if (!wreck) Decide();
    } else {
      Decide();
    }
  };
  // Marks the racer as not yet placed; Rank only considers records with -1.
  record.position = -1;
  if (!car) {
    // A racer whose car has gone is out, as a wreck.
    record.wrecked = 1;
    out(true);
    return;
  }
  qzOrientation where;
  car->HandleMessage(qzOrientationMessage.id, &where, static_cast<int32_t>(sizeof where), 0);
  float nearest = kNoGate;
  // Finds the nearest of the gates on the car's list, skipping those that give no position.
  // Squared distances are compared and the root is taken once at the end: an offset of (3, 0, 4)
  // counts as 25 and is stored as 5.
  for (int32_t gate : car->checkpoints) {
    qzOrientation at;
    if (!SendOrientation(scene, gate, &at, 0)) continue;
    const qzVector3 d = at.position - where.position;
    nearest = std::min(nearest, d.x * d.x + d.y * d.y + d.z * d.z);
  }
  if (car->health == 0.0f) {
    TakeOffRoad(*car);
    record.wrecked = 1;
    out(true);
  }
  // Computer drivers are held to the timer only once a human has run out of time. The flag is set
  // within the loop, so racers stepped later in the same update are already affected.
  if (car->checkpointTimer <= 0.0f && (humanTimedOut || record.human)) {
    if (record.human) humanTimedOut = 1;
    TakeOffRoad(*car);
    record.outOfTime = 1;
    out(false);
  }
  record.checkpoints = car->checkpointsPassed;
  record.distance = std::sqrt(nearest);
  // Cleared here and given anew by Rank for the racers it places.
  car->targetWeight = 0.0f;
}

void qzFinish::Rank(float dt) {
  const int32_t count = static_cast<int32_t>(racers.size());
  // Places below finishedCount belong to racers that are done. Each pass gives the next place to
  // the unplaced racer with the most checkpoints, and among equals to the one nearest its gate; on
  // a full tie the earlier in the list wins.
  for (int32_t p = finishedCount; p < count; ++p) {
    int32_t best = -1;
    int32_t bestCheckpoints = 0;
    float bestDistance = kNoGate;
    for (int32_t i = 0; i < count; ++i) {
      const qzRacerRecord& r = racers[static_cast<size_t>(i)];
      if (r.finished || r.position != -1) continue;
      if (r.checkpoints > bestCheckpoints || (r.checkpoints == bestCheckpoints && r.distance < bestDistance)) {
        best = i;
        bestCheckpoints = r.checkpoints;
        bestDistance = r.distance;
      }
    }
    if (best < 0) break;
    racers[static_cast<size_t>(best)].position = p;
    // The weight falls with the place: among 4 racers place 0 gets 1.0, place 1 gets 0.75 and
    // place 3 gets 0.25. A car with no health gets 0.
    if (qzCar* car = cars_[static_cast<size_t>(best)])
      car->targetWeight = car->health == 0.0f ? 0.0f : 1.0f - static_cast<float>(p) / static_cast<float>(count);
  }
  for (size_t i = 0; i < racers.size(); ++i) {
    const qzRacerRecord& record = racers[i];
    qzCar* car = cars_[i];
    if (!car) continue;
    // The further back, the faster boost refills, doubling with each place: place 1 counts once,
    // place 3 four times, and the leader gets nothing. The cap of 31 keeps the shift within 32
    // bits.
    if (record.position > 0)
      car->GetBoost()->AddCharge(static_cast<float>(1u << std::min(record.position - 1, 31)) * dt * 0.0010416667f);
    if (record.human) continue;
    auto* driver = dynamic_cast<qzRaceDriver*>(car->GetDriver());
    if (!driver) continue;
    // The old place must be read before it is overwritten. A driver that drops from 2 to 3 while a
    // human now holds 2 has been overtaken by that human, which starts the timer.
    const int32_t before = driver->racePosition;
    driver->racePosition = record.position;
    if (record.position == 0 || record.position <= before) continue;
    for (const qzRacerRecord& other : racers)
      if (other.position == before && other.human) driver->overtakenTimer = 1.0f;
  }
  for (qzRacerRecord& record : racers) {
    std::vector<qzRaceSample>& history = record.history;
    // Drops samples that lie ahead of the racer's present progress, so the history always runs
    // forward. A car that backs up from 40 to 55 from its gate loses the samples at 50 and 40 but
    // keeps the one at 60.
    while (!history.empty() &&
           (history.back().checkpoints > record.checkpoints ||
            (history.back().checkpoints == record.checkpoints && history.back().distance < record.distance)))
      history.pop_back();
    // Within one checkpoint count a new sample needs at least 10 units of change; in the case
    // above 55 is too close to 60 and is not stored. A new checkpoint count is stored at once.
    if (!history.empty() && history.back().checkpoints == record.checkpoints &&
        std::fabs(history.back().distance - record.distance) < 10.0f)
      continue;
    history.push_back(qzRaceSample{clock, record.checkpoints, record.distance});
  }
}

void qzFinish::OnUpdate(float* stepTime) {
  const float dt = *stepTime;
  // A message set to 1.0 runs out in about 3 seconds. This and Spectate go on even when no race is
  // running.
  if (messageTimer > 0.0f) messageTimer -= dt * 0.33333334f;
  const bool network = ClientGame();
  Spectate(dt, network);
  if (!running) return;
  clock += dt;
  // Each racer's car, looked up once a step; only drivers go during it.
  qzScene* scene = GetScene();
  // cars_ runs parallel to racers, with null where the car is gone; Rank uses the same indices.
  cars_.resize(racers.size());
  for (size_t i = 0; i < racers.size(); ++i) cars_[i] = AnsweredAs<qzCar>(scene, racers[i].car);
  // As soon as one human's car is in a gear other than 0, the computer drivers stop waiting at the
  // start. One such car is enough, hence the break.
  for (size_t h = 0; h < racers.size(); ++h) {
    if (!racers[h].human || !cars_[h] || cars_[h]->gear == 0) continue;
    for (size_t i = 0; i < racers.size(); ++i) {
      if (racers[i].human || !cars_[i]) continue;
      if (auto* driver = dynamic_cast<qzRaceDriver*>(cars_[i]->GetDriver())) driver->startPause = 0.0f;
    }
    break;
  }
  const int32_t local = LocalCarId();
  for (size_t i = 0; i < racers.size(); ++i)
    if (!racers[i].finished) StepRacer(racers[i], cars_[i], network, local);
  // Needs every racer stepped first, since it compares this step's checkpoints and distances.
  Rank(dt);
}

void qzFinish::OnUserInput(qzUserInput*) {
  // Input counts only once the local race is over and the result is known.
  if (!running || !localRaceOver || result == 0) return;
  qzNewHighScore* panel = Panel();
  const bool closed = panel && panel->closed;
  if (!closed && !ConfirmPressed()) return;
  // The panel's button counts once.
  if (panel) panel->closed = false;
  // The first confirmation opens the records panel if the track has records; a later one, with the
  // panel already shown, goes on to fire the outcome.
  if (panel && !panel->shown) {
    const int32_t track = TrackIndex(false);
    const bool records = track >= 0 && (!g_settings.trackRecords[static_cast<size_t>(track)].raceTimes.empty() ||
                                        !g_settings.trackRecords[static_cast<size_t>(track)].lapTimes.empty());
    if (records) {
      // The host opens the panel on the clients as well as here. A client opens nothing itself and
      // waits for that message, but still returns without firing.
      if (qzNetHostNode* host = Host()) {
        uint8_t unused = 0;
        host->SendReliable(GetId(), qzEnterHighScoresMessage.id, &unused, 1, 0);
        panel->Open();
      } else if (!ClientGame()) {
        panel->Open();
      }
      return;
    }
  }
  if (result == 1) FireTargets(false);
  else FireList(loseTargets, false);
}

void qzFinish::OnEnterHighScores(uint8_t*) {
  // Arrives from the host; without video there is no panel to open.
  if (qzNewHighScore* panel = Panel()) panel->Open();
}

// LoadFields reads in this same order, with the base class last.
void qzFinish::Save(qzSerializeSave* writer) {
  writer->WriteInt(lapCount);
  writer->WriteObjectRefList(loseTargets);
  writer->WriteObjectRefList(lapTargets);
  writer->WriteObjectRefList(racerSources);
  writer->WriteString(bonusModelName);
  writer->WriteInt(bonusTextKey);
  qzTrigger::Save(writer);
}

void qzFinish::LoadFields(qzSerializeLoad* reader) {
  lapCount = reader->ReadInt();
  reader->ReadObjectRefList(loseTargets);
  reader->ReadObjectRefList(lapTargets);
  reader->ReadObjectRefList(racerSources);
  if (reader->ContentVersion() >= 34) {
    reader->ReadString(bonusModelName);
    bonusTextKey = reader->ReadInt();
  } else {
    // Content before version 34 stores neither field, so both are given fixed values and nothing
    // is read.
    bonusModelName = u"Models\\Bonus.QZM";
    bonusTextKey = 0;
  }
  qzTrigger::Load(reader);
}

void qzFinish::Load(qzSerializeLoad* reader) {
  LoadFields(reader);
  // The mesh needs the model name, so the fields are loaded first. Without video none is built and
  // bonus_ is left as it was.
  if (qzEngineVideo()) {
    bonus_ = std::make_unique<qzMesh>(bonusModelName, u"");
    if (g_gameSession) bonus_->SetParent(&g_gameSession->ObjectParams());
  }
}
