// A car's sounds as the update drives them: the engine loops blended by
// engine speed, the skid loop, the gear change, the crash of the impact's
// class, the horn and the siren, all in the in-game sound group. The mixer
// does not run, so a started sound stays started.
#include <cmath>
#include <filesystem>

#include "engine/maths/random.h"
#include "engine/sound/sound_instance.h"
#include "frontend/game_sound_group.h"
#include "tests/engine/gui/gui_fixture.h"
#include "tests/vehicles/car/test_car.h"

using namespace cartest;

namespace {

// The cars here find the sound files that SetUp writes. Input hands a car its controls as an
// encoded message, and a step of the flat world runs the update that drives the sounds; the tests
// then read volume, pitch and place off the sound instances.
class CarSoundTest : public GuiTest {
 protected:
  bool SoundOutput() const override { return false; }
  void SetUp() override {
    GuiTest::SetUp();
    std::filesystem::create_directories("Vehicles/TestCar");
    for (const char* name : {"Engine_1.WAV", "Engine_2.WAV", "Skid.WAV", "Gear.WAV", "Horn.wav"})
      WriteSound(std::string("Vehicles/TestCar/") + name);
    // Two crashes of class 0, one of 1, 2, 4 and 5, none of class 3.
    for (const char* name : {"Crash0_a", "Crash0_b", "Crash1_a", "Crash2_a", "Crash4_a", "Crash5_a"})
      WriteSound(std::string("Audio/") + name + ".WAV");
    GameSoundGroup.SetVolume(1.0f);  // the front end mutes it outside a game
    // A crash is drawn at random from its class; the fixed seed makes the draws repeat from run to
    // run.
    qzSrand(1);
  }
  void TearDown() override {
    // The IDs are copied first because deleting an entity changes the container being walked. The
    // cars go before the base fixture is taken down, as they hold sound instances.
    std::vector<int32_t> ids;
    for (const auto& entry : flat.scene.Entities()) ids.push_back(entry.first);
    for (int32_t id : ids) flat.scene.DeleteEntityById(id);
    GuiTest::TearDown();
  }
  NotingCar* NewCar(bool soundsOff = false) {
    auto* car = new NotingCar(type.get(), 0, &flat.Physics());
    // Set before the car enters the scene, because entering is what starts the loops.
    car->soundsOff = soundsOff ? 1 : 0;
    flat.scene.AddEntity(car);
    car->SetPlacement(qzVector3(100.0f, 0.0f, 50.0f), qzQuaternion(), qzVector3());
    return car;
  }
  void Input(qzCar& car, float throttle, float handbrake, int32_t gear, uint32_t buttons = 0) {
    qzCarInput input;
    input.throttle = throttle;
    input.handbrake = handbrake;
    input.gear = gear;
    input.buttons = buttons;
    const qzCarInputBytes bytes = EncodeCarInput(input);
    car.HandleMessage(qzCarInputMessage.id, const_cast<uint8_t*>(bytes.data()), kCarInputSize, 0);
  }
  static qzVector3 Where(const qzSoundInstance* sound) { return sound->Positional()->position; }

  std::unique_ptr<qzCarType> type = MakeTestCarType();
  FlatWorld flat;
};

TEST_F(CarSoundTest, TheEngineLoopsBlendByEngineSpeedAndFollowTheCar) {
  NotingCar* car = NewCar();
  qzSoundInstance* low = car->EngineSound(1);
  qzSoundInstance* high = car->EngineSound(2);
  ASSERT_NE(low, nullptr);
  ASSERT_NE(high, nullptr);
  for (qzSoundInstance* sound : {low, high, car->SkidSound(), car->GearSound()}) {
    EXPECT_EQ(sound->Parent(), &GameSoundGroup);
    ASSERT_NE(sound->Positional(), nullptr);
  }
  for (qzSoundInstance* loop : {low, high, car->SkidSound()}) {
    EXPECT_TRUE(loop->IsPlaying()) << "looped from the car's entry";
    EXPECT_EQ(loop->GetVolume(), 0.0f);
  }
  float near = 0.0f, far = 0.0f;
  car->GearSound()->Get3DRange(near, far);
  EXPECT_EQ(far, 250.0f);

  // Revving in neutral: 6000 rpm a second.
  float lastHigh = -1.0f;
  // At 75 steps a second, 19 steps are about a quarter of a second, so the engine gains some 1500
  // rpm a pass. The two volumes keep adding up to 1 while the balance moves to the upper loop. At
  // 3000 rpm the pitch would be 3000 / 6000 + 1 = 1.5.
  for (int quarter = 0; quarter < 3; ++quarter) {
    for (int i = 0; i < 19; ++i) {
      Input(*car, 1.0f, 0.0f, 0);
      flat.Step();
    }
    SCOPED_TRACE(quarter);
    EXPECT_NEAR(low->GetVolume() + high->GetVolume(), 1.0f, 1e-5f);
    EXPECT_GT(high->GetVolume(), lastHigh) << "the upper loop grows with the revs";
    lastHigh = high->GetVolume();
    EXPECT_NEAR(low->Pitch(), car->displayRpm / 6000.0f + 1.0f, 1e-4f);
    qzVector3 at;
    car->GetPosition(at);
    EXPECT_EQ(Where(low), at);
    EXPECT_EQ(Where(high), at);
  }
  low->Get3DRange(near, far);
  EXPECT_NEAR(near, 100.0f, 5.0f) << "a full pedal is heard from further";
  EXPECT_NEAR(far, 500.0f, 20.0f);

  car->health = 0.0f;
  flat.Step();
  EXPECT_EQ(low->GetVolume(), 0.0f) << "a wreck is silent";
  EXPECT_EQ(high->GetVolume(), 0.0f);
  // RemoveEntity takes the car out without deleting it, so the loops can still be read. The car
  // then belongs to the test, which deletes it, as TearDown no longer finds it in the scene.
  flat.scene.RemoveEntity(car);
  EXPECT_FALSE(low->IsPlaying()) << "leaving the scene stops the loops";
  EXPECT_FALSE(high->IsPlaying());
  delete car;
}

TEST_F(CarSoundTest, TheSkidLoopRisesWhileTheCarSlidesAndGearChangesClick) {
  NotingCar* car = NewCar();
  car->SetPlacement(qzVector3(100.0f, 0.0f, 50.0f), qzQuaternion(), qzVector3(0.0f, 0.0f, -200.0f));
  car->GetVelocity(car->previousVelocity);  // no jolt for the impact test
  // Thirty steps are 0.4 s at 75 a second. At 5 a second that is twice what the volume needs to
  // rise from 0 to 1.
  for (int i = 0; i < 30; ++i) {
    Input(*car, 0.0f, 1.0f, 1);
    flat.Step();
  }
  EXPECT_GT(car->SkidSound()->GetVolume(), 0.9f) << "towards 1 at 5 a second";
  car->SetPlacement(qzVector3(100.0f, 0.0f, 50.0f), qzQuaternion(), qzVector3());
  // Stopping the car by hand is a jump of 200 in velocity; clearing the remembered velocity keeps
  // it from counting as an impact.
  car->previousVelocity = qzVector3();
  // Once the shown engine speed has caught up, the loop fades at 5 a second.
  for (int i = 0; i < 90; ++i) {
    Input(*car, 0.0f, 0.0f, 1);
    flat.Step();
  }
  EXPECT_LT(car->SkidSound()->GetVolume(), 0.1f);

  qzSoundInstance* gear = car->GearSound();
  // With no mixer to end it, a click from an earlier gear change would still count as playing and
  // fail the next check.
  gear->StopAndRewind();
  Input(*car, 0.0f, 0.0f, 1);
  EXPECT_FALSE(gear->IsPlaying()) << "the same gear again is no change";
  Input(*car, 0.0f, 0.0f, 2);
  EXPECT_TRUE(gear->IsPlaying());
  qzVector3 at;
  car->GetPosition(at);
  EXPECT_EQ(Where(gear), at);
}

TEST_F(CarSoundTest, AnImpactPlaysARandomCrashOfItsClass) {
  NotingCar* car = NewCar();
  ASSERT_EQ(car->CrashSounds(0).size(), 2u);
  EXPECT_TRUE(car->CrashSounds(3).empty());
  // A class starts just above its lower bound: 10 plays nothing but 10.5 plays class 1, and 250 is
  // still class 4 while 251 is class 5. A strength of 61 lies between classes 2 and 4 and plays
  // nothing, as class 3 has no sounds.
  const struct {
    float strength;
    int crashClass;  // -1: none
  } rows[] = {{5.0f, -1},  {10.0f, -1}, {10.5f, 1},  {25.0f, 1}, {26.0f, 2},
              {61.0f, -1}, {101.0f, 4}, {250.0f, 4}, {251.0f, 5}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.strength);
    for (int c = 0; c < 6; ++c)
      for (qzSoundInstance* crash : car->CrashSounds(c)) crash->StopAndRewind();
    car->impactStrength = row.strength;
    car->crashTimer = 0.0f;
    flat.Step();
    EXPECT_EQ(car->impactStrength, 0.0f) << "used up either way";
    for (int c = 0; c < 6; ++c)
      for (qzSoundInstance* crash : car->CrashSounds(c))
        EXPECT_EQ(crash->IsPlaying(), c == row.crashClass) << "class " << c;
  }
  // A strength still gathering (the crash timer runs) waits.
  car->impactStrength = 300.0f;
  car->crashTimer = 0.05f;
  // One step is shorter than the 0.05 s left on the timer, so the strength must still be there
  // afterwards.
  flat.Step();
  EXPECT_EQ(car->impactStrength, 300.0f);
}

TEST_F(CarSoundTest, TheHornSoundsWhileHeldAndTheSirenTogglesAndFollowsTheCar) {
  NotingCar* car = NewCar();
  auto* horn = dynamic_cast<qzCarHorn*>(car->Special());
  ASSERT_NE(horn, nullptr);
  ASSERT_NE(horn->horn, nullptr);
  EXPECT_EQ(horn->horn->Parent(), &GameSoundGroup);
  Input(*car, 0.0f, 0.0f, 1, qzCarButtonSpecialHeld);
  EXPECT_TRUE(horn->horn->IsPlaying());
  Input(*car, 0.0f, 0.0f, 1);
  EXPECT_FALSE(horn->horn->IsPlaying());

  // The mounts are set before the second car is made: without one a car gets a horn, with one a
  // siren.
  type->sirens = {{qzVector3(0.0f, 12.0f, 0.0f), 4.0f, 0}};
  NotingCar* cop = NewCar();
  auto* siren = dynamic_cast<qzCarCop*>(cop->Special());
  ASSERT_NE(siren, nullptr);
  ASSERT_NE(siren->siren, nullptr);
  float near = 0.0f, far = 0.0f;
  siren->siren->Get3DRange(near, far);
  EXPECT_EQ(far, 2500.0f);
  Input(*cop, 0.0f, 0.0f, 1, qzCarButtonSpecialPressed);
  EXPECT_TRUE(siren->siren->IsPlaying());
  flat.Step();
  qzVector3 at;
  cop->GetPosition(at);
  EXPECT_EQ(Where(siren->siren), at);
  Input(*cop, 0.0f, 0.0f, 1, qzCarButtonSpecialPressed);
  EXPECT_FALSE(siren->siren->IsPlaying());
}

TEST_F(CarSoundTest, ACarWithItsSoundsOffNeitherStartsNorDrivesThem) {
  NotingCar* car = NewCar(true);
  // A car with its sounds off may have no sound instance at all, which is as good as one that does
  // not play.
  for (qzSoundInstance* loop : {car->EngineSound(1), car->EngineSound(2), car->SkidSound()})
    if (loop) EXPECT_FALSE(loop->IsPlaying());
  for (int i = 0; i < 20; ++i) {
    // Full throttle, and a change from gear 1 to 2 halfway: in a car with sounds these raise the
    // loops and click.
    Input(*car, 1.0f, 0.0f, i < 10 ? 1 : 2);
    flat.Step();
  }
  if (car->GearSound()) EXPECT_FALSE(car->GearSound()->IsPlaying());
}

}  // namespace
