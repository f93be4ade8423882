// A car heard through the stepped output and measured with sox: the engine's
// first loop sounds at its tone's pitch times (shown engine speed / the
// type's first pitch speed + 1), and a horn to the listener's right is
// louder in the right channel. Tones are made with sox for the test car.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/sound/sound_instance.h"
#include "engine/sound/sound_system.h"
#include "frontend/game_sound_group.h"
#include "tests/engine/gui/gui_fixture.h"
#include "tests/engine/sound/sound_test_util.h"
#include "tests/vehicles/car/test_car.h"

using namespace cartest;

namespace {

constexpr double kEngineTone = 200.0, kUpperTone = 2000.0, kHornTone = 800.0;

class CarHeardTest : public soundtest::SteppedRecording<GuiTest> {
 protected:
  void SetUp() override {
    SteppedRecording::SetUp();
    std::filesystem::create_directories("Vehicles/TestCar");
    const auto tone = [](const char* name, double hertz) {
      ASSERT_TRUE(soundtest::Shell("sox -n -r 22050 -c 1 -b 16 Vehicles/TestCar/" + std::string(name) +
                                   " synth 1 sine " + std::to_string(hertz) + " vol 0.5"));
    };
    tone("Engine_1.WAV", kEngineTone);
    tone("Engine_2.WAV", kUpperTone);
    tone("Horn.wav", kHornTone);
    for (const char* name : {"Skid.WAV", "Gear.WAV"}) WriteSound(std::string("Vehicles/TestCar/") + name);
    // The upper loop stays silent at every engine speed: only the first is heard.
    type->accel2MinVolume = 0.0f;
    type->accel2MaxVolume = 0.0f;
    GameSoundGroup.SetVolume(1.0f);  // the front end mutes it outside a game
  }
  void TearDown() override {
    std::vector<int32_t> ids;
    for (const auto& entry : flat.scene.Entities()) ids.push_back(entry.first);
    for (int32_t id : ids) flat.scene.DeleteEntityById(id);
    SteppedRecording::TearDown();
  }
  void Input(qzCar& car, float throttle, int32_t gear, uint32_t buttons = 0) {
    qzCarInput input;
    input.throttle = throttle;
    input.gear = gear;
    input.buttons = buttons;
    const qzCarInputBytes bytes = EncodeCarInput(input);
    car.HandleMessage(qzCarInputMessage.id, const_cast<uint8_t*>(bytes.data()), kCarInputSize, 0);
  }
  // What sox says of one channel of the recording from mark on, after the effects.
  std::string Measure(double mark, double seconds, int channel, const std::string& effects) {
    if (Recorded() < mark + seconds) Hear(mark + seconds - Recorded());
    return soundtest::Output("sox -t raw -r 44100 -e signed -b 16 -c 2 " + recording_ + " -n remix " +
                             std::to_string(channel) + " trim " + std::to_string(mark) + " =" +
                             std::to_string(mark + seconds) + " " + effects + " stat");
  }

  std::unique_ptr<qzCarType> type = MakeTestCarType();
  FlatWorld flat;
};

TEST_F(CarHeardTest, TheEnginePitchFollowsTheShownEngineSpeedAndTheHornPansToItsSide) {
  auto* car = new NotingCar(type.get(), 0, &flat.Physics());
  flat.scene.AddEntity(car);
  const qzVector3 listener(0.0f, 0.0f, 0.0f);
  engine.Sound()->Listener().SetPosition(listener);
  engine.Sound()->Listener().SetOrientation(qzQuaternion());
  car->SetPlacement(listener, qzQuaternion(), qzVector3());

  // Revving in neutral, then left as it stands: the loop keeps the pitch
  // the last update gave it.
  for (int i = 0; i < 40; ++i) {
    Input(*car, 1.0f, 0);
    flat.Step();
  }
  Frame();  // the sound system takes the voices' new settings
  const double shown = car->displayRpm;
  ASSERT_GT(shown, 1000.0) << "the engine revved";
  const double expected = kEngineTone * (shown / type->accel1PitchRpm + 1.0);
  double mark = Recorded();  // the frame gave the loop its last pitch
  Hear(0.5);
  EXPECT_NEAR(soundtest::RecordedFrequency(recording_, mark, 0.5), expected, expected * 0.02);

  // The horn held 30 units to the right: louder on the right.
  car->SetPlacement(qzVector3(30.0f, 0.0f, 0.0f), qzQuaternion(), qzVector3());
  Input(*car, 0.0f, 0, qzCarButtonSpecialHeld);
  flat.Step();
  Frame();
  mark = Recorded();
  const std::string left = Measure(mark, 0.4, 1, "sinc 700-900");
  const std::string right = Measure(mark, 0.4, 2, "sinc 700-900");
  const double leftRms = soundtest::Stat(left, "RMS     amplitude:"),
               rightRms = soundtest::Stat(right, "RMS     amplitude:");
  EXPECT_GT(rightRms, 0.02) << right;
  EXPECT_GT(rightRms, 3.0 * leftRms) << left << right;
}

}  // namespace
