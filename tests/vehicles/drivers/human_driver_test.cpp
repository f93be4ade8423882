// The local player's driver: the records its keys make for the car, sent
// only when they change (and to the host on a network client), the gears it
// picks, the camera keys, the damage flash, a dead player's view, the
// steering spring and boost effects of the player's joystick, and its
// effect files and water sounds in the game folder.
#include <cmath>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "engine/input/di8_input.h"
#include "framework/core/engine.h"
#include "multiplayer/net/net_client.h"
#include "multiplayer/net/net_client_node.h"
#include "multiplayer/net/net_host_node.h"
#include "sys/event_injection.h"
#include "sys/force_feedback.h"
#include "tests/multiplayer/net/net_fixture.h"
#include "tests/vehicles/drivers/human_driver_fixture.h"
#include "world/session/game.h"

using namespace humantest;

namespace {

float Degrees(float d) { return d * kPi / 180.0f; }

TEST_F(HumanDriverTest, EdgeCases) {
  // Gives the player a character. The loop's reset does not take it away again, so a row placed
  // after one that calls this would still have it.
  auto character = [&] {
    auto* body = new qzCharacter(u"Player\\Nobody");
    flat.scene.AddEntity(body);
    player->SetCharacter(body->GetId());
    return body;
  };
  const struct {
    const char* what;
    std::function<void()> check;
  } rows[] = {
      {"while nothing changes no record is sent: only a changed record reaches the car",
       [&] {
         // Without a world step the car's motion cannot change the gear, so the keys alone decide
         // whether a record differs.
         Tick(false);
         Tick(false);
         EXPECT_TRUE(car->records.empty()) << "nothing held gives the record the driver started with";
         keys.held = {kUp};
         Tick(false);
         Tick(false);
         Tick(false);
         ASSERT_EQ(car->records.size(), 1u);
         EXPECT_EQ(car->records[0].throttle, 1.0f);
         keys.held.clear();
         Tick(false);
         Tick(false);
         ASSERT_EQ(car->records.size(), 2u);
         EXPECT_EQ(car->records[1].throttle, 0.0f);
         EXPECT_EQ(car->records[1].gear, car->records[0].gear) << "letting go keeps the gear";
       }},
      {"manual gears: up in 5th of 5 stays 5th; a car without gears has only -1 and 0",
       [&] {
         // The gear moves by one and is held between -1 and the number of forward gears. In 3 with
         // no gears, up would give 4 and comes back as 0.
         const struct {
           int32_t gears, gear, key, expected;
         } gears[] = {{5, 5, kA, 5}, {5, 4, kA, 5},  {5, 1, kZ, 0},   {5, -1, kZ, -1},
                      {0, 0, kA, 0}, {0, 0, kZ, -1}, {0, -1, kZ, -1}, {0, 3, kA, 0}};
         car->automaticGearbox = 0;
         for (const auto& g : gears) {
           type->forwardGears = g.gears;
           car->gear = g.gear;
           // The press is taken in by the next Update, so each round needs its own. BuildInput is
           // called directly and nothing is sent, which leaves the car in the gear the row gave
           // it.
           keys.Press({g.key});
           keys.Update(kStep);
           EXPECT_EQ(driver->BuildInput(*car).gear, g.expected) << g.gears << " gears, in " << g.gear;
         }
         // The car type is shared with the rows that follow, so their gear count is put back.
         type->forwardGears = 4;
       }},
      {"automatic gears: braking at a standstill reverses on the brake's value, moving forwards it brakes",
       [&] {
         // The brake key changes its meaning between speed 4 and 5. At 4 the record asks for
         // reverse and carries the key's value as throttle, with the brake at 0; at 5 it keeps a
         // forward gear and brakes. With the accelerator held too, the car stays in a forward gear
         // even at rest and both values pass through.
         const struct {
           float speed;
           std::set<int32_t> held;
           bool forwardGear;  // the gear the car would choose, else reverse
           float throttle, brake;
         } rows[] = {{0.0f, {kDown}, false, 1.0f, 0.0f},     {4.0f, {kDown}, false, 1.0f, 0.0f},
                     {5.0f, {kDown}, true, 0.0f, 1.0f},      {30.0f, {kDown}, true, 0.0f, 1.0f},
                     {0.0f, {kUp, kDown}, true, 1.0f, 1.0f}, {0.0f, {kUp}, true, 1.0f, 0.0f}};
         for (const auto& r : rows) {
           Launch(r.speed);
           car->gear = 0;
           keys.held = r.held;
           keys.Update(kStep);
           const qzCarInput record = driver->BuildInput(*car);
           // The expected gear is the car's own choice for the same argument, so the row does not
           // depend on the test car's engine figures. The check for at least 1 keeps a choice of
           // neutral or reverse from passing as a forward gear.
           EXPECT_EQ(record.gear, r.forwardGear ? car->ChooseGear(0.45f) : -1) << r.speed;
           if (r.forwardGear) {
             EXPECT_GE(record.gear, 1) << r.speed;
           }
           EXPECT_EQ(record.throttle, r.throttle) << r.speed;
           EXPECT_EQ(record.brake, r.brake) << r.speed;
         }
         // Rolling backwards in reverse, the accelerator keeps the gear.
         Launch(-6.0f);
         // A forward gear picked here would work against the backward motion; the record keeps
         // reverse and still passes the full throttle.
         car->gear = -1;
         keys.held = {kUp};
         keys.Update(kStep);
         EXPECT_EQ(driver->BuildInput(*car).gear, -1);
         EXPECT_EQ(driver->BuildInput(*car).throttle, 1.0f);
       }},
      {"the camera keys: next mode wraps, F1 to F4 choose, the last held wins",
       [&] {
         // The next key adds one and wraps at four: 3 gives 0, 15 gives 0 and 16 gives 1. The
         // function keys are applied before it, so F1 together with next goes to 0 and then to 1,
         // whatever the mode was.
         const struct {
           int32_t mode;
           std::set<int32_t> held;
           bool next;
           int32_t expected;
         } modes[] = {{3, {}, true, 0},
                      {-1, {}, true, 0},
                      {15, {}, true, 0},
                      {16, {}, true, 1},
                      {1, {}, true, 2},
                      // F2 gives mode 1 and F3 mode 2: the later key in F1 to F4 wins, so
                      // both held give 2 (not 3, which only F4 gives).
                      {0, {kF2, kF3}, false, 2},
                      {0, {kF4}, false, 3},
                      {2, {kF1}, true, 1}};
         for (const auto& m : modes) {
           camera->mode = m.mode;
           keys.held = m.held;
           if (m.next) keys.Press({kC});
           Tick(false);
           EXPECT_EQ(camera->mode, m.expected) << m.mode;
         }
       }},
      {"the damage flash saturates at 1 and fades to 0 in one second",
       [&] {
         // 0.6 + 0.6 would be 1.2 and is held at 1.
         driver->AddDamageFlash(0.6f);
         driver->AddDamageFlash(0.6f);
         EXPECT_EQ(driver->flash, 1.0f);
         const float fades[] = {0.75f, 0.5f, 0.25f, 0.0f, 0.0f};
         // Each update takes a quarter of a second, so four bring the flash from 1 to 0, and the
         // fifth shows that it does not go below.
         for (float expected : fades) {
           qzUpdate update{0.25f};
           driver->HandleMessage(qzUpdateMessage.id, &update, static_cast<int32_t>(sizeof update), 0);
           EXPECT_FLOAT_EQ(driver->flash, expected);
         }
       }},
      {"a dead player's view never grows beyond 40 degrees",
       [&] {
         qzCharacter* body = character();
         // Nonzero inputs, so the zeros checked at the end have to come from the driver.
         body->forwardInput = 1.0f;
         body->yawRate = 0.3f;
         body->pitchRate = -0.2f;
         car->health = 0.0f;
         // The view opens by 4 radians a second up to the limit: 0.02 s adds 0.08, while 0.1 s
         // would add 0.4 and stops at 40 degrees. A wider view is cut to 40 at once, and a frame
         // time that is not a number leaves the view as it was.
         const struct {
           float from;  // radians
           float frameTime;
           float expected;
         } views[] = {{Degrees(60.0f), 0.02f, Degrees(40.0f)},
                      {Degrees(30.0f), 0.02f, Degrees(30.0f) + 0.08f},
                      {Degrees(39.9f), 0.1f, Degrees(40.0f)},
                      {Degrees(40.0f), 1.0f, Degrees(40.0f)},
                      {Degrees(30.0f), std::nanf(""), Degrees(30.0f)}};
         for (const auto& v : views) {
           camera->SetFov(v.from);
           Tick(false, v.frameTime);
           EXPECT_NEAR(camera->Fov(), v.expected, 1e-5f) << v.from;
         }
         EXPECT_EQ(body->yawRate, 0.0f);
         EXPECT_EQ(body->pitchRate, 0.0f);
         EXPECT_EQ(body->forwardInput, 0.0f);
         // Five frames ran with the player dead, and each makes the same stop record, so only the
         // first gets through.
         ASSERT_EQ(car->records.size(), 1u) << "the stop record passes the change test once";
         EXPECT_EQ(car->records[0].brake, 1.0f);
         EXPECT_EQ(car->records[0].throttle, 0.0f);
       }},
  };
  // Each row starts from the same state. A new driver has no flash and no record of earlier keys,
  // and Settle comes last because it also empties the car's record list, which the rows count from
  // 0.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    keys.Clear();
    camera->mode = 0;
    car->health = car->maxHealth;
    car->gear = 0;
    car->automaticGearbox = 1;
    MakeDriver();
    Settle();
    row.check();
  }
}

TEST_F(HumanDriverTest, ADisabledCarGetsTheStopRecordAndItsCharacterStandsStill) {
  auto* body = new qzCharacter(u"Player\\Nobody");
  flat.scene.AddEntity(body);
  player->SetCharacter(body->GetId());
  body->forwardInput = 1.0f;
  body->sideInput = -1.0f;
  body->yawRate = 0.5f;
  // Keys are held throughout, so the car first gets an ordinary record. The stop record must then
  // replace it although the keys have not changed.
  keys.held = {kUp, kLeft};
  Tick(false);
  ASSERT_EQ(car->records.size(), 1u);
  // Two frames pass in this state: the first sends the stop record, and the second makes an equal
  // one that is dropped.
  car->driveable = 0;
  Tick(false);
  Tick(false);
  ASSERT_EQ(car->records.size(), 2u) << "keys held or not, one stop record";
  EXPECT_EQ(car->records[1].brake, 1.0f);
  EXPECT_EQ(car->records[1].steering, 0.0f);
  EXPECT_EQ(car->records[1].throttle, 0.0f);
  EXPECT_EQ(body->forwardInput, 0.0f);
  EXPECT_EQ(body->sideInput, 0.0f);
  EXPECT_EQ(body->yawRate, 0.0f);
  // Driveable again: the keys' record differs from the stop record.
  car->driveable = 1;
  Tick(false);
  ASSERT_EQ(car->records.size(), 3u);
  EXPECT_EQ(car->records[2].throttle, 1.0f);
}

TEST_F(HumanDriverTest, TheButtonsOfTheRecordFollowTheirKeys) {
  // The whole button mask is compared, so a stray bit fails a row as surely as a missing one. A
  // press sets the held bit along with the pressed bit, and opposite steering keys add up to 0.
  const struct {
    const char* what;
    std::set<int32_t> held, pressed;
    bool enabled, direct;
    uint32_t buttons;
    float steering, handbrake;
  } rows[] = {
      {"nothing", {}, {}, true, false, 0u, 0.0f, 0.0f},
      {"horn held", {kH}, {}, true, false, qzCarButtonSpecialHeld, 0.0f, 0.0f},
      {"horn pressed", {}, {kH}, true, false, qzCarButtonSpecialHeld | qzCarButtonSpecialPressed, 0.0f, 0.0f},
      {"boost", {kLeftCtrl}, {}, true, false, qzCarButtonBoost, 0.0f, 0.0f},
      {"boost while input is disabled", {kLeftCtrl}, {}, false, false, 0u, 0.0f, 0.0f},
      {"lights", {}, {kL}, true, false, qzCarButtonLights, 0.0f, 0.0f},
      {"direct steering from the profile", {}, {}, true, true, qzCarButtonDirectSteering, 0.0f, 0.0f},
      {"left and handbrake", {kLeft, kSpace}, {}, true, false, 0u, -1.0f, 1.0f},
      {"both ways cancel", {kLeft, kRight}, {}, true, false, 0u, 0.0f, 0.0f},
      {"the weapon is never triggered", {kB, kC}, {}, true, false, 0u, 0.0f, 0.0f},
  };
  for (const auto& r : rows) {
    // Direct steering comes from the current profile and not from a key, so the profile is written
    // again for each row.
    UseProfile(r.direct, 1.0f, 0);
    driver->inputEnabled = r.enabled ? 1 : 0;
    keys.held = r.held;
    keys.nextPressed = r.pressed;
    keys.Update(kStep);
    const qzCarInput record = driver->BuildInput(*car);
    EXPECT_EQ(record.buttons, r.buttons) << r.what;
    EXPECT_EQ(record.steering, r.steering) << r.what;
    EXPECT_EQ(record.handbrake, r.handbrake) << r.what;
    EXPECT_EQ(record.aim.target, 0) << r.what;
  }
  // Input disabled, an automatic car is left in neutral with the pedals up.
  driver->inputEnabled = 0;
  // Both pedals stay held through the checks below, so the automatic car's zero throttle comes
  // from the disabled input, and the manual car's full throttle from the same keys.
  keys.held = {kUp, kDown};
  keys.Update(kStep);
  EXPECT_EQ(driver->BuildInput(*car).throttle, 0.0f);
  EXPECT_EQ(driver->BuildInput(*car).gear, 0);
  car->automaticGearbox = 0;
  EXPECT_EQ(driver->BuildInput(*car).throttle, 1.0f) << "a manual car's pedals still work";
}

TEST_F(HumanDriverTest, ScriptedKeysAccelerateShiftReverseAndSteerTheCar) {
  // An engine whose torque dies away at high revolutions: a shift up must
  // give 45 % more drive than the gear it leaves.
  type->torqueCurve = {150, 200, 250, 280, 300, 300, 300, 250, 150, 80, 40, 20};
  // Seven seconds on the accelerator.
  keys.held = {kUp};
  int32_t highest = 0;
  // 525 steps make seven seconds, so a step is 1/75 s; the loops of 750, 150 and 225 steps below
  // last ten, two and three seconds.
  for (int i = 0; i < 525; ++i) {
    Tick();
    highest = std::max(highest, car->gear);
  }
  const float fast = ForwardSpeed();
  EXPECT_GT(fast, 100.0f);
  EXPECT_GE(highest, 2) << "the automatic gearbox shifts up";

  // The brake slows it, then drives it backwards.
  keys.held = {kDown};
  bool braked = false;
  // Ends when the gearbox reaches reverse, or gives up after ten seconds; the assertion below
  // tells the two apart.
  for (int i = 0; i < 750 && car->gear != -1; ++i) {
    Tick();
    // Only a forward gear counts: in reverse the same key works as the accelerator.
    if (car->gear > 0 && car->brake == 1.0f) braked = true;
  }
  EXPECT_TRUE(braked) << "moving forwards the brake key brakes";
  ASSERT_EQ(car->gear, -1);
  // The shift to reverse is allowed only below 5, the same edge as in the gear table above.
  EXPECT_LT(ForwardSpeed(), 5.0f);
  for (int i = 0; i < 150; ++i) Tick();
  EXPECT_LT(ForwardSpeed(), -10.0f) << "in reverse";

  // Rolling backwards at 5 or more the accelerator keeps the gear: let the
  // car slow down first. Then forwards, and steering left turns the nose
  // towards +x.
  keys.held.clear();
  for (int i = 0; i < 750 && ForwardSpeed() <= -5.0f; ++i) Tick();
  keys.held = {kUp};
  for (int i = 0; i < 225; ++i) Tick();
  ASSERT_GT(ForwardSpeed(), 30.0f);
  // The nose is the negated third row of the rotation, so -m[2][0] is its x part. That part has to
  // grow by more than 0.1 during the 40 steps of steering.
  const qzMatrix before = car->Body()->GetRotation();
  keys.held = {kUp, kLeft};
  for (int i = 0; i < 40; ++i) Tick();
  EXPECT_EQ(car->steering, -1.0f);
  const qzMatrix after = car->Body()->GetRotation();
  // The axes are left-handed: a car facing -z has +x on its left.
  EXPECT_GT(-after.m[2][0], -before.m[2][0] + 0.1f);

  // The car got a record only when it differed from the one before it.
  size_t repeats = 0;
  // Neighbours are compared in encoded form, the bytes a client would send. Equal records further
  // apart are allowed, since the keys may return to an earlier state.
  for (size_t i = 1; i < car->records.size(); ++i)
    if (EncodeCarInput(car->records[i - 1]) == EncodeCarInput(car->records[i])) ++repeats;
  EXPECT_EQ(repeats, 0u) << "of " << car->records.size() << " records";
}

TEST_F(HumanDriverTest, PlacingThePlayerPutsItBackInTheCar) {
  auto* body = new qzCharacter(u"Player\\Nobody");
  flat.scene.AddEntity(body);
  player->SetCharacter(body->GetId());
  const struct {
    uint8_t inCar;
    bool released;
  } rows[] = {{0, true}, {1, false}};
  // Place seats the player and fills up the character's health in both cases, but it only
  // deactivates a character that was on foot. One already in the car keeps the active flag set
  // here.
  for (const auto& r : rows) {
    player->inCar = r.inCar;
    body->active = 1;
    body->health = 12.0f;
    driver->Place(qzVector3(100.0f, 0.0f, 50.0f), qzQuaternion());
    EXPECT_EQ(player->inCar, 1);
    EXPECT_EQ(body->active == 0, r.released) << int(r.inCar);
    EXPECT_EQ(body->health, body->maxHealth);
    qzVector3 at;
    car->GetPosition(at);
    EXPECT_FLOAT_EQ(at.x, 100.0f);
  }
}

TEST_F(HumanDriverTest, OnFootOnlyScrollLockCountsAndLookBackNeedsTheCar) {
  // Scroll Lock acts on the session's current game, so the test has to provide one.
  auto* game = new qzGame;
  session->Scene()->AddEntity(game);
  session->currentGame = game;
  auto* body = new qzCharacter(u"Player\\Nobody");
  flat.scene.AddEntity(body);
  player->SetCharacter(body->GetId());

  keys.held = {kB};
  Tick(false);
  EXPECT_EQ(camera->lookBack, 1);
  keys.held.clear();
  Tick(false);
  EXPECT_EQ(camera->lookBack, 0);

  player->inCar = 0;
  // The driving frames above may have sent records, so only growth from here on would be wrong.
  const size_t sent = car->records.size();
  // In the car each of these keys would do something: accelerate, look back or choose mode 3. On
  // foot they must change nothing, while Scroll Lock still toggles the display.
  keys.held = {kUp, kB, kF4};
  keys.Press({kScrollLock});
  Tick(false);
  EXPECT_EQ(car->records.size(), sent);
  EXPECT_EQ(camera->lookBack, 0);
  EXPECT_EQ(camera->mode, 0);
  EXPECT_EQ(game->display, 0) << "Scroll Lock hides the display";
  keys.Press({kScrollLock});
  Tick(false);
  EXPECT_EQ(game->display, 1);
  // The session must not keep pointing at this game while the fixture is taken down.
  session->currentGame = nullptr;
}

// The player's joystick gets the six effects; the spring follows the stick,
// the car's knocks and its speed every tenth of a second, and the boost
// effect plays while the boost burns.
TEST_F(HumanDriverTest, TheSpringAndBoostEffectsFollowTheStickTheKnocksAndTheSpeed) {
  GuiInput::Pad pad;
  pad.name = u"wheel";
  // Two pads, so that device number 2, counted from 1, has to turn into index 1 and a wrong offset
  // would show.
  keys.pads = {pad, pad};
  UseProfile(false, 0.5f, 2);
  // The driver made by SetUp had the keyboard profile. The logs are emptied and the driver made
  // again, so they hold just what attaching with a joystick does.
  keys.loads.clear();
  keys.calls.clear();
  MakeDriver();
  ASSERT_EQ(keys.loads.size(), 6u);
  const char* files[] = {"Misc\\SteerSpring.FFE", "Misc\\Boost.FFE",      "Misc\\CollisionL.FFE",
                         "Misc\\CollisionR.FFE",  "Misc\\CollisionF.FFE", "Misc\\CollisionB.FFE"};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(keys.loads[i].index, 1) << "joystick number 2";
    EXPECT_EQ(keys.loads[i].path, files[i]);
  }
  const std::string spring = files[0], boost = files[1];
  // The spring is started on attaching, but at gain 0 it pushes nothing until the first refresh
  // sets a real one.
  EXPECT_EQ(EffectValues(keys.calls, spring, "gain"), std::vector<float>{0.0f});
  EXPECT_EQ(EffectValues(keys.calls, spring, "start").size(), 1u);

  // The offsets fit a dead zone of 0.05 and a slope of 4, capped at 1, then scaled by the
  // strength: -0.175 leaves -0.125, gives -0.5, and at half strength -0.25. A knock is added on
  // top, so 1 - 0.4 = 0.6. In the air the gain is 0.1, or the size of the knock where that is
  // larger.
  const struct {
    const char* what;
    float x, impact, strength;
    bool contact;
    float speed, throttle;
    float offset, gain;
  } rows[] = {
      {"full right, airborne", 0.55f, 0.0f, 1.0f, false, 0.0f, 0.0f, 1.0f, 0.1f},
      {"half left at half strength", -0.175f, 0.0f, 0.5f, false, 0.0f, 0.0f, -0.25f, 0.1f},
      {"inside the dead zone a knock alone", 0.04f, 0.3f, 1.0f, false, 0.0f, 0.0f, 0.3f, 0.3f},
      {"a knock against the stick", 0.55f, -0.4f, 1.0f, false, 0.0f, 0.0f, 0.6f, 0.4f},
      {"on the road at 75 with full throttle", 0.0f, 0.0f, 1.0f, true, 75.0f, 1.0f, 0.0f, 0.55f},
      {"on the road at 300", 0.0f, 0.0f, 1.0f, true, 300.0f, 0.0f, 0.0f, 0.5f},
  };
  for (const auto& r : rows) {
    // The driver is not made again for each row, so the new strength counts only because it is
    // read from the settings while playing.
    UseProfile(false, r.strength, 2);
    keys.pads[1].axes = qzVector3(r.x, 0.0f, 0.0f);
    if (r.contact) {
      // The row before may have left the car high in the air. Launch keeps whatever place the car
      // has on the ground plane, so the wheels must touch the ground first.
      Settle();
      Launch(r.speed);
      car->throttle = r.throttle;
    } else {
      // High in the air for longer than a wheel's contact lasts.
      car->SetPlacement(qzVector3(0.0f, 2000.0f, 0.0f), qzQuaternion(), qzVector3());
      flat.Step(15);
      ASSERT_FALSE(car->HasWheelContact());
    }
    // Set after the world steps, so that none of them can change the knock before the driver reads
    // it.
    car->damageImpact = qzVector3(r.impact, 0.0f, 0.0f);
    keys.calls.clear();
    // 0.15 s takes the driver past its tenth of a second, so the user input message that follows
    // refreshes the spring. Without this update no time would have passed and the spring would
    // stay as it was.
    qzUpdate update{0.15f};
    driver->HandleMessage(qzUpdateMessage.id, &update, static_cast<int32_t>(sizeof update), 0);
    keys.Update(kStep);
    qzUserInput frame{kStep};
    driver->HandleMessage(qzUserInputMessage.id, &frame, static_cast<int32_t>(sizeof frame), 0);
    const std::vector<float> offsets = EffectValues(keys.calls, spring, "magnitude");
    const std::vector<float> gains = EffectValues(keys.calls, spring, "gain");
    ASSERT_EQ(offsets.size(), 1u) << r.what;
    ASSERT_EQ(gains.size(), 1u) << r.what;
    EXPECT_NEAR(offsets[0], r.offset, 1e-5f) << r.what;
    EXPECT_NEAR(gains[0], r.gain, 1e-3f) << r.what;
    // The next frame within the tenth of a second leaves the spring alone.
    driver->HandleMessage(qzUserInputMessage.id, &frame, static_cast<int32_t>(sizeof frame), 0);
    EXPECT_EQ(EffectValues(keys.calls, spring, "magnitude").size(), 1u) << r.what;
  }

  // The boost effect: played at the strength while the boost burns.
  UseProfile(false, 0.7f, 2);
  // The order matters: the round that burns starts the effect, and the next one can only stop what
  // is playing.
  for (bool active : {true, false}) {
    keys.calls.clear();
    car->boost.active = active;
    Tick(false);
    EXPECT_EQ(EffectValues(keys.calls, boost, "gain"), active ? std::vector<float>{0.7f} : std::vector<float>{});
    EXPECT_EQ(EffectValues(keys.calls, boost, "start").size(), active ? 1u : 0u);
    EXPECT_EQ(EffectValues(keys.calls, boost, "stop").size(), active ? 0u : 1u);
  }
}

// On a network client every record the car gets also goes to the host, to
// the car's entity; on the host and in a game of one, none does.
class HumanDriverOnClientTest : public HumanDriverTest {
 protected:
  void SetUp() override {
    // The fake network goes in before the base fixture and the client exist, so no real socket is
    // opened.
    sysSetNet(&fake);
    HumanDriverTest::SetUp();
    client = std::make_unique<qzNetClient>();
    node = std::make_unique<qzNetClientNode>();
    node->SetConnection(client.get());
    ASSERT_TRUE(client->Connect(u"127.0.0.1", 24958));
  }
  void TearDown() override {
    // These pointers may refer to the node below or to a local of the test, and a failed assertion
    // can leave them set. They are cleared before the rest is taken down.
    session->clientScene = nullptr;
    session->hostScene = nullptr;
    HumanDriverTest::TearDown();
    // The node holds a pointer to the client, so it goes first; the fake network is removed once
    // neither can use it.
    node.reset();
    client.reset();
    sysSetNet(nullptr);
  }
  // Splits the whole stream sent since the connection was made. It is not emptied between calls,
  // so the test compares counts.
  std::vector<SentFrame> Sent() { return SplitFrames(fake.Get(client->Socket()).sent); }

  sysFakeSockets fake;
  std::unique_ptr<qzNetClient> client;
  std::unique_ptr<qzNetClientNode> node;
};

TEST_F(HumanDriverOnClientTest, EveryChangedRecordAlsoGoesToTheHost) {
  session->clientScene = node.get();
  // Repeated sets stand for frames in which the keys do not change. The key changes alone give
  // five records, and as the world steps here, gear changes may add more.
  const std::set<int32_t> frames[] = {{}, {kUp}, {kUp}, {kUp, kLeft}, {kUp, kLeft}, {kLeft}, {}, {}, {kDown}};
  for (const auto& held : frames) {
    keys.held = held;
    Tick();
  }
  const std::vector<SentFrame> sent = Sent();
  // Keeps the comparison of the two counts from passing on empty lists.
  ASSERT_GE(car->records.size(), 4u);
  ASSERT_EQ(sent.size(), car->records.size());
  for (size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i].target, car->GetId());
    EXPECT_EQ(sent[i].messageId, qzCarInputMessage.id);
    const qzCarInputBytes bytes = EncodeCarInput(car->records[i]);
    // The car's record was decoded on arrival and is encoded again here, so this also shows that
    // the record survives the round trip unchanged.
    EXPECT_EQ(sent[i].payload, Bytes(bytes.begin(), bytes.end())) << "record " << i;
  }

  // A dead player's stop record stays on this machine; so does everything
  // on a host.
  car->health = 0.0f;
  Tick(false);
  EXPECT_EQ(car->records.back().brake, 1.0f);
  EXPECT_EQ(Sent().size(), sent.size());
  car->health = car->maxHealth;
  qzNetHostNode hostNode;
  // The client scene is still set, so this also shows that being the host takes precedence over
  // it.
  session->hostScene = &hostNode;
  keys.held = {kRight};
  Tick(false);
  EXPECT_EQ(car->records.back().steering, 1.0f);
  EXPECT_EQ(Sent().size(), sent.size());
  // The host node is a local, so the session must let go of it before the test returns.
  session->hostScene = nullptr;
}

// The platform's input over a virtual controller: its buttons and axes
// drive the bound actions, and the spring reads its first axis. Only the
// effects are recorded, the controller having no motors.
class PlatformFeedbackInput : public DI8Input {
 public:
  using DI8Input::DI8Input;
  qzForceEffectSetInterface* LoadForceEffects(int32_t, const qzWideString& path) override {
    return new RecordingEffects(&calls, qzWideToUtf8(path));
  }
  std::vector<EffectCall> calls;
};

class HumanDriverOnPadTest : public HumanDriverTest {
 protected:
  qzInput* MakeInput() override {
    // Attached before Init, so that the platform's input finds the controller when it starts up.
    // The 16 buttons match the loop that sets them in the test.
    pad = sysAttachVirtualJoystick(5, 16);
    platform = std::make_unique<PlatformFeedbackInput>(&EngineLanguageText);
    platform->Init(window, false);
    return platform.get();
  }
  void TearDown() override {
    // The base goes first, because the driver and the engine still use the input that platform
    // owns; the virtual controller is detached after its last user is gone.
    HumanDriverTest::TearDown();
    platform.reset();
    sysDetachVirtualJoysticks();
  }
  int pad = -1;
  std::unique_ptr<PlatformFeedbackInput> platform;
};

TEST_F(HumanDriverOnPadTest, AVirtualPadDrivesTheActionsAndTheSpring) {
  ASSERT_GE(pad, 0);
  // Device number 1 must mean the virtual pad, so a further controller on the machine stops the
  // test here.
  ASSERT_EQ(platform->JoystickCount(), 1);
  // An unknown model's defaults: the X axis steers, the Y axis accelerates
  // and brakes, button 3 is the handbrake.
  UseProfile(false, 1.0f, 1, DefaultJoystickPairs(0x12345678, 0));
  // The effects are loaded when a driver attaches, so the joystick profile has to be in place
  // before this.
  MakeDriver();
  const struct {
    int x, y;  // raw axis values
    int button;
    float steering, throttle, handbrake;
    float offset;  // the spring's, from the X axis
  } rows[] = {
      {-16384, 0, -1, -0.5f, 0.0f, 0.0f, -1.0f},
      {32767, -32767, -1, 1.0f, 1.0f, 0.0f, 1.0f},
      {3277, 0, 3, 0.1f, 0.0f, 1.0f, 0.2f},
  };
  // A raw value is scaled by about 32768, so -16384 steers -0.5 and 3277 about 0.1. Through the
  // spring's dead zone and slope that 0.1 becomes (0.1 - 0.05) * 4 = 0.2, while -0.5 reaches the
  // cap at -1. Pushing the y axis to its negative end gives full throttle.
  for (const auto& r : rows) {
    sysSetVirtualJoystickAxis(pad, 0, r.x);
    sysSetVirtualJoystickAxis(pad, 1, r.y);
    // Sets each button in each row, which releases the one from the row before; -1 matches none.
    for (int b = 0; b < 16; ++b) sysSetVirtualJoystickButton(pad, b, b == r.button);
    platform->calls.clear();
    qzUpdate update{0.15f};
    driver->HandleMessage(qzUpdateMessage.id, &update, static_cast<int32_t>(sizeof update), 0);
    platform->Update(kStep);
    qzUserInput frame{kStep};
    driver->HandleMessage(qzUserInputMessage.id, &frame, static_cast<int32_t>(sizeof frame), 0);
    const qzCarInput record = driver->lastInput;
    EXPECT_NEAR(record.steering, r.steering, 1e-3f) << r.x;
    EXPECT_NEAR(record.throttle, r.throttle, 1e-3f) << r.y;
    EXPECT_EQ(record.handbrake, r.handbrake) << r.button;
    const std::vector<float> offsets = EffectValues(platform->calls, "Misc\\SteerSpring.FFE", "magnitude");
    ASSERT_EQ(offsets.size(), 1u);
    // The slope of 4 magnifies small errors of the axis value, hence a wider tolerance than for
    // the steering.
    EXPECT_NEAR(offsets[0], r.offset, 2e-3f) << r.x;
  }
}

TEST(HumanDriverContent, TheSixEffectFilesReadAndTheWaterSoundsAreThere) {
  // Needs the game folder named in the environment; without it the test fails instead of being
  // skipped.
  const char* game = std::getenv("CORVANTIS_GAME_DIR");
  ASSERT_NE(game, nullptr);
  for (const char* name : {"SteerSpring", "Boost", "CollisionL", "CollisionR", "CollisionF", "CollisionB"}) {
    std::ifstream in(std::string(game) + "/Misc/" + name + ".FFE");
    ASSERT_TRUE(in) << name;
    std::stringstream text;
    text << in.rdbuf();
    std::vector<sysForceEffect> effects;
    std::string error;
    EXPECT_TRUE(sysParseForceEffects(text.str(), effects, error)) << name << ": " << error;
    // A file could parse without error and still hold no effect.
    EXPECT_FALSE(effects.empty()) << name;
  }
  // The sounds are only opened, which shows that they exist; their contents are not read.
  for (const char* name : {"Ride_Water.wav", "Hit_Water.wav"})
    EXPECT_TRUE(std::ifstream(std::string(game) + "/Audio/" + name)) << name;
}

}  // namespace
