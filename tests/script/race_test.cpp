// The race controller with real cars and gates on the recording device: lap
// times from the clock's lead-in, the records of the track and what each
// announcement hides, the step's ranking, catch-up and time-outs, leaving
// the results through the panel, and the host and its clients.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "frontend/high_score.h"
#include "frontend/settings.h"
#include "script/race_nodes.h"
#include "tests/script/script_fixture.h"
#include "tests/support/step_constants.h"
#include "tests/vehicles/car/test_car.h"
#include "tests/world/session/session_fixture.h"
#include "vehicles/car/car.h"
#include "vehicles/drivers/player.h"
#include "world/session/game.h"

namespace {

constexpr int32_t kReturn = 28;

class Race : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    for (const char* name : {"Checkpoint", "FinalLap", "LapRecord", "TrackRecord"})
      WriteSound(std::string("Audio/") + name + ".WAV");
    game = Add(new qzGame);
    session->currentGame = game;
    game->scriptName = u"Track";
    g_settings.trackRecords.clear();
  }
  void TearDown() override {
    session->hostScene = nullptr;
    session->clientScene = nullptr;
    g_settings.trackRecords.clear();
    SessionTest::TearDown();
  }

  qzCar* Car(const char16_t* name, bool human, float x = 0.0f, float z = 0.0f) {
    qzCar* car = qzCar::Create(carType_.get(), 0);
    EXPECT_NE(car, nullptr);
    Make(car);
    car->SetPlacement(qzVector3(x, 0.0f, z), qzQuaternion(), qzVector3());
    car->ram = human ? 0 : 1;
    car->playerName = name;
    return car;
  }
  // Stands for the entities: a racer source, or what activates a gate.
  Probe* Source(std::vector<int32_t> ids) {
    auto* probe = Make(new Probe(deliveries));
    probe->answers = true;
    probe->stands = std::move(ids);
    return probe;
  }
  qzCheckpoint* Gate(float x, float z) {
    auto* gate = Make(new qzCheckpoint);
    gate->position = qzVector3(x, 0.0f, z);
    return gate;
  }
  // A race of the cars over one gate at (0, -500): the gate reports each lap
  // and the lap targets arm it again.
  qzFinish* Loop(int32_t laps, const std::vector<qzCar*>& cars) {
    std::vector<int32_t> ids;
    for (qzCar* car : cars) ids.push_back(car->GetId());
    finish = Make(new qzFinish);
    finish->lapCount = laps;
    finish->racerSources = {Source(ids)->GetId()};
    gate = Gate(0.0f, -500.0f);
    gate->targets = {finish->GetId()};
    finish->lapTargets = {gate->GetId()};
    Send1(finish, qzTriggerResetMessage);
    Trigger(gate, Source(ids)->GetId());
    return finish;
  }
  // Onto the gate as developer key I puts it, then the gate's step.
  void Pass(qzCar* car, qzCheckpoint* at) {
    car->SetPlacement(at->position, at->rotation, qzVector3());
    Update(at, 0.0f);
  }
  // Adds to the game scene what a row of a table makes, for ClearRace.
  template <class T>
  T* Make(T* entity) {
    Add(entity);
    made_.push_back(entity->GetId());
    return entity;
  }
  void ClearRace() {
    for (int32_t id : made_) session->Scene()->DeleteEntityById(id);
    made_.clear();
  }
  static void Update(qzEntity* node, float dt) { node->HandleMessage(qzUpdateMessage.id, &dt, 4, 0); }
  static void Send1(qzEntity* node, const qzTypeRecord& message) {
    uint8_t unused = 0;
    node->HandleMessage(message.id, &unused, 1, 0);
  }
  static void Trigger(qzEntity* node, int32_t activator) {
    node->HandleMessage(qzTriggerMessageMessage.id, &activator, 4, 0);
  }
  void Input() {
    qzUserInput step;
    finish->HandleMessage(qzUserInputMessage.id, &step, sizeof step, 0);
  }
  const qzCarType* CarType() const { return carType_.get(); }
  void Local(qzCar* car) { game->LocalPlayer()->carId = car->GetId(); }
  qzTrackRecords* Track() {
    for (qzTrackRecords& t : g_settings.trackRecords)
      if (t.track == u"Track") return &t;
    return nullptr;
  }
  static std::vector<float> Times(const std::vector<qzRecordEntry>& list) {
    std::vector<float> times;
    for (const qzRecordEntry& e : list) times.push_back(e.time);
    return times;
  }
  static std::vector<qzRecordEntry> Entries(const std::vector<float>& times) {
    std::vector<qzRecordEntry> list;
    for (float t : times) list.push_back(qzRecordEntry{u"Earlier", u"Car", t});
    return list;
  }

  std::vector<Delivery> deliveries;
  qzGame* game = nullptr;
  qzFinish* finish = nullptr;
  qzCheckpoint* gate = nullptr;

 private:
  std::unique_ptr<qzCarType> carType_ = cartest::MakeTestCarType();
  std::vector<int32_t> made_;
};

// The HUD's clock shows the local car's time left in whole seconds. The
// gates' times add up to any float, and an integer cast of 1e20 or of no
// number is undefined: the clock stops at a day, and shows nothing left for
// a time below 0 or no number. Each row is drawn too.
TEST_F(Race, TheClockShowsTheTimeLeftInWholeSecondsUpToADay) {
  qzCar* me = Car(u"Me", true);
  Local(me);
  Loop(1, {me});
  ASSERT_TRUE(finish->running);
  const struct {
    float left;
    const char16_t* shown;
  } rows[] = {{75.9f, u"1:15"},        {9.5f, u"0:09"},       {0.0f, u"0:00"},
              {-3.0f, u"0:00"},        {kNaN, u"0:00"},       {1e20f, u"1440:00"},
              {kInfinity, u"1440:00"}, {-kInfinity, u"0:00"}, {86399.0f, u"1439:59"}};
  for (const auto& row : rows) {
    EXPECT_EQ(FormatRaceClock(row.left), row.shown) << row.left;
    me->checkpointTimer = row.left;
    qzRender render;
    render.pass = 31;
    render.passBit = 1u << 31;
    finish->HandleMessage(qzRenderMessage.id, &render, sizeof render, 0);
  }
  ClearRace();
}

// Each row drives the local car alone through its laps, each lap taking
// the time given (the first counted from the clock's -3.0 lead-in), and
// reads the track's records and what was announced.
TEST_F(Race, LapsAndRecordsFromTheLeadInAndWhatEachAnnouncementHides) {
  struct Row {
    const char* name;
    int32_t laps;
    std::vector<float> clockSteps;  // the race's step before each lap's pass
    std::vector<float> storedRace, storedLaps;
    std::vector<float> lapTimes, race, lapList;
    std::vector<std::string> played;
    const char16_t* message;
  };
  const Row rows[] = {
      {"one lap: the lap time is the clock at the report",
       1,
       {4.0f},
       {},
       {},
       {1.0f},
       {1.0f},
       {1.0f},
       {"TRACKRECORD.WAV"},
       u""},
      {"the final lap hides the lap record; the track record hides the finishing lap's",
       2,
       {7.0f, 2.0f},
       {},
       {},
       {4.0f, 2.0f},
       {6.0f},
       {2.0f, 4.0f},
       {"FINALLAP.WAV", "TRACKRECORD.WAV"},
       u"Final lap"},
      {"a first lap record is announced",
       3,
       {7.0f, 3.0f, 5.0f},
       {},
       {},
       {4.0f, 3.0f, 5.0f},
       {12.0f},
       {3.0f, 4.0f},
       {"LAPRECORD.WAV", "FINALLAP.WAV", "TRACKRECORD.WAV"},
       u"Final lap"},
      {"slower than every entry: nothing is added to short lists",
       1,
       {12.0f},
       {5.0f, 6.0f},
       {4.0f},
       {9.0f},
       {5.0f, 6.0f},
       {4.0f},
       {},
       u""},
      {"a plain lap: the gate's own sound",
       3,
       {9.0f, 6.0f, 6.0f},
       {1.0f},
       {1.0f},
       {6.0f, 6.0f, 6.0f},
       {1.0f},
       {1.0f},
       {"CHECKPOINT.WAV", "FINALLAP.WAV"},
       u"Final lap"},
      {"behind the first: inserted after equal times, the lists cut to ten and five",
       1,
       {8.0f},
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
       {1, 2, 3, 4, 5},
       {5.0f},
       {1, 2, 3, 4, 5, 5, 6, 7, 8, 9},
       {1, 2, 3, 4, 5},
       {},
       u""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    g_settings.trackRecords.clear();
    if (!row.storedRace.empty() || !row.storedLaps.empty())
      g_settings.trackRecords.push_back(qzTrackRecords{u"Track", Entries(row.storedRace), Entries(row.storedLaps)});
    qzCar* car = Car(u"Me", true);
    Local(car);
    Loop(row.laps, {car});
    audio->played.clear();
    EXPECT_EQ(finish->clock, -3.0f);
    for (float step : row.clockSteps) {
      Update(finish, step);
      Pass(car, gate);
    }
    const qzRacerRecord* record = finish->LocalRecord();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->lapTimes, row.lapTimes);
    EXPECT_TRUE(record->finished);
    EXPECT_EQ(finish->result, 1) << "the human racer finished first";
    EXPECT_TRUE(finish->localRaceOver);
    ASSERT_NE(Track(), nullptr);
    EXPECT_EQ(Times(Track()->raceTimes), row.race);
    EXPECT_EQ(Times(Track()->lapTimes), row.lapList);
    EXPECT_EQ(audio->played, row.played);
    EXPECT_EQ(finish->messageText, row.message);
    const bool gateSounded = std::count(row.played.begin(), row.played.end(), "CHECKPOINT.WAV") != 0;
    EXPECT_EQ(gate->messageTimer > 0.0f, gateSounded) << "a gate shows its message when it plays its sound";
    EXPECT_EQ(car->acceptsControls, 0);
    EXPECT_EQ(car->brake, 1.0f);
    if (row.race != row.storedRace) {
      const auto mine = std::find_if(Track()->raceTimes.begin(), Track()->raceTimes.end(),
                                     [](const qzRecordEntry& e) { return e.player == u"Me"; });
      EXPECT_NE(mine, Track()->raceTimes.end()) << "the entry carries the car's player name";
    }
    ClearRace();
  }
}

// Gates ahead of each car at the distances given, one step: the ranking by
// checkpoints, then distance, then record order; target weights and the
// catch-up charge by place.
TEST_F(Race, TheStepRanksByCheckpointsThenDistanceThenRecordOrderAndChargesThoseBehind) {
  struct Row {
    const char* name;
    std::vector<int32_t> passed;
    std::vector<float> distance;
    std::vector<int32_t> positions;
  };
  const Row rows[] = {
      {"equal: record order", {0, 0, 0}, {100, 100, 100}, {0, 1, 2}},
      {"nearer first", {0, 0, 0}, {300, 100, 200}, {2, 0, 1}},
      {"more checkpoints beat nearness", {1, 2, 1}, {50, 400, 100}, {1, 0, 2}},
      {"a tie behind a leader keeps record order", {3, 1, 1}, {500, 80, 80}, {0, 1, 2}},
  };
  const float dt = 0.5f;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<qzCar*> cars;
    for (size_t i = 0; i < 3; ++i) {
      const float x = 1000.0f * static_cast<float>(i);
      cars.push_back(Car(u"Racer", false, x, 0.0f));
      qzCheckpoint* ahead = Gate(x, -row.distance[i]);
      Trigger(ahead, Source({cars.back()->GetId()})->GetId());
    }
    Loop(1, cars);
    for (size_t i = 0; i < 3; ++i) {
      cars[i]->checkpointsPassed = row.passed[i];
      cars[i]->boost.charge = 0.0f;
    }
    Update(finish, dt);
    for (size_t i = 0; i < 3; ++i) {
      const qzRacerRecord& r = finish->racers[i];
      EXPECT_EQ(r.position, row.positions[i]) << i;
      // The car stands where it was placed, raised by its chassis only.
      EXPECT_NEAR(r.distance, row.distance[i], 1.0f) << i;
      const int32_t p = r.position;
      EXPECT_FLOAT_EQ(cars[i]->targetWeight, 1.0f - static_cast<float>(p) / 3.0f) << i;
      const float charge = p > 0 ? static_cast<float>(1 << (p - 1)) * dt * 0.0010416667f : 0.0f;
      EXPECT_FLOAT_EQ(cars[i]->boost.charge, charge) << i;
    }
    ClearRace();
  }
}

// A computer racer out of time keeps racing until a human racer's time runs
// out; wrecks and cars that are gone leave the race as wrecks.
TEST_F(Race, OutOfTimeWaitsForAHumanAndWrecksLeaveTheRace) {
  qzCar* me = Car(u"Me", true, 0.0f, 0.0f);
  qzCar* ai = Car(u"AI", false, 10.0f, 0.0f);
  qzCar* other = Car(u"Other", false, 20.0f, 0.0f);
  Local(me);
  Loop(1, {me, ai, other});
  me->checkpointTimer = 5.0f;
  ai->checkpointTimer = 0.0f;
  Update(finish, 0.1f);
  EXPECT_FALSE(finish->racers[1].outOfTime) << "no human's time ran out yet";
  EXPECT_GE(finish->racers[1].position, 0);
  EXPECT_EQ(ai->acceptsControls, 1);

  other->health = 0.0f;
  Update(finish, 0.1f);
  EXPECT_TRUE(finish->racers[2].wrecked);
  EXPECT_EQ(other->targetWeight, 0.0f);
  EXPECT_EQ(finish->result, 0) << "the human still races";

  me->checkpointTimer = 0.0f;
  Update(finish, 0.1f);
  EXPECT_TRUE(finish->racers[0].outOfTime);
  EXPECT_TRUE(finish->humanTimedOut);
  EXPECT_TRUE(finish->localRaceOver);
  EXPECT_EQ(finish->result, -1);
  EXPECT_TRUE(finish->racers[1].outOfTime) << "now computer racers run out too";

  // A new race keeps the human's time-out; a car that left counts as wrecked.
  Send1(finish, qzTriggerResetMessage);
  EXPECT_TRUE(finish->humanTimedOut);
  me->checkpointTimer = 5.0f;
  ai->checkpointTimer = 5.0f;
  session->Scene()->DeleteEntityById(ai->GetId());
  Update(finish, 0.1f);
  EXPECT_TRUE(finish->racers[1].wrecked);
  EXPECT_FALSE(finish->localRaceOver);
}

// Return on the results opens the panel while the track has records, the
// next Return (or the panel's button) fires the win targets; a lost race
// fires the lose targets. The panel joins the scene at the start and goes
// with the node.
TEST_F(Race, ReturnShowsThePanelThenFiresTheWinOrLoseTargets) {
  for (const bool win : {true, false}) {
    SCOPED_TRACE(win ? "won" : "lost");
    deliveries.clear();
    qzCar* me = Car(u"Me", true);
    qzCar* ai = Car(u"AI", false);
    Local(me);
    Loop(1, {me, ai});
    Probe* winTargets = Make(new Probe(deliveries));
    Probe* loseTargets = Make(new Probe(deliveries));
    finish->targets = {winTargets->GetId()};
    finish->loseTargets = {loseTargets->GetId()};
    qzNewHighScore* panel = finish->Panel();
    ASSERT_NE(panel, nullptr);
    const int32_t panelId = static_cast<qzEntity*>(panel)->GetId();
    EXPECT_EQ(session->Scene()->FindEntity(panelId), static_cast<qzEntity*>(panel))
        << "in the game scene from the start";

    Update(finish, 5.0f);
    if (!win) Pass(ai, gate);
    Pass(me, gate);
    EXPECT_EQ(finish->result, win ? 1 : -1);
    Input();
    EXPECT_FALSE(panel->shown) << "no key, nothing";
    input.PressNow({kReturn});
    Input();
    EXPECT_TRUE(panel->shown);
    EXPECT_TRUE(deliveries.empty());
    panel->closed = true;
    input.pressed.clear();
    Input();
    const int32_t expected = win ? winTargets->GetId() : loseTargets->GetId();
    EXPECT_EQ(deliveries, (std::vector<Delivery>{{expected, finish->GetId()}}));
    Input();
    EXPECT_EQ(deliveries.size(), 1u) << "the panel's button counts once";

    Send1(finish, qzTriggerDestroyMessage);
    session->Scene()->DeletePending();
    EXPECT_EQ(session->Scene()->FindEntity(panelId), nullptr);
    ClearRace();
    g_settings.trackRecords.clear();
  }
}

// The host reports each lap to its clients before it counts it, and the
// panel's opening; a client counts the host's laps only and opens the panel
// when the host says so.
TEST_F(Race, ClientsCountTheHostsLapsAndOpenThePanelWhenTheHostDoes) {
  RelayingHostScene host;
  session->hostScene = &host;
  session->clientScene = nullptr;
  qzCar* me = Car(u"Me", true);
  Local(me);
  Loop(2, {me});
  Update(finish, 4.0f);
  Pass(me, gate);
  Update(finish, 2.0f);
  Pass(me, gate);
  ASSERT_EQ(finish->result, 1);
  input.PressNow({kReturn});
  Input();
  ASSERT_TRUE(finish->Panel()->shown);
  const std::vector<RelayedFrame> sent = host.Sent();
  std::vector<int32_t> kinds;
  for (const RelayedFrame& frame : sent) kinds.push_back(frame.messageId);
  const int32_t add = qzTriggerAddCheckpointMessage.id, del = qzTriggerDelCheckpointMessage.id,
                lap = qzTriggerFinishMessage.id, open = qzEnterHighScoresMessage.id;
  EXPECT_EQ(kinds, (std::vector<int32_t>{add, lap, add, del, lap, del, open}))
      << "each lap before the gate's pass, re-armed in between";
  session->hostScene = nullptr;

  // A client's copy of the race, under the host's IDs: it counts the laps
  // the host sent, and opens the panel on the host's word only.
  OwningNetScene<qzNetClientNode> client;
  session->clientScene = &client;
  qzCar* mirrorCar = qzCar::Create(CarType(), 0);
  ASSERT_NE(mirrorCar, nullptr);
  client.AddEntityWithId(mirrorCar, me->GetId());
  mirrorCar->checkpointTimer = 100.0f;  // the client has no copy of the gate that gave the time
  mirrorCar->ram = 0;                   // a player's car on every machine
  auto* source = new Probe(deliveries);
  source->answers = true;
  source->stands = {me->GetId()};
  client.AddEntity(source);
  auto* mirror = new qzFinish;
  mirror->lapCount = 2;
  mirror->racerSources = {source->GetId()};
  client.AddEntityWithId(mirror, finish->GetId());
  Send1(mirror, qzTriggerResetMessage);
  const float steps[] = {4.0f, 2.0f};
  int32_t laps = 0;
  for (const RelayedFrame& frame : sent) {
    if (frame.messageId != lap || laps == 2) continue;
    Update(mirror, steps[laps++]);
    ASSERT_TRUE(DeliverAsClient(&client, frame));
  }
  ASSERT_EQ(laps, 2);
  ASSERT_NE(mirror->LocalRecord(), nullptr);
  EXPECT_EQ(mirror->LocalRecord()->lapTimes, (std::vector<float>{1.0f, 2.0f}));
  EXPECT_EQ(mirror->result, 1);
  input.PressNow({kReturn});
  qzUserInput step;
  mirror->HandleMessage(qzUserInputMessage.id, &step, sizeof step, 0);
  ASSERT_NE(mirror->Panel(), nullptr);
  EXPECT_FALSE(mirror->Panel()->shown) << "a client waits for the host";
  ASSERT_TRUE(DeliverAsClient(&client, sent.back()));
  EXPECT_TRUE(mirror->Panel()->shown);
  session->clientScene = nullptr;
}

}  // namespace
