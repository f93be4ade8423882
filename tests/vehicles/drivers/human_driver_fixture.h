// The local player's driver on the test car in a flat world, over the GUI
// test engine with scripted keys and joysticks whose force-feedback effects
// note every call, the keyboard profile's default bindings and a camera.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "characters/character.h"
#include "frontend/input_bindings.h"
#include "frontend/settings.h"
#include "tests/effects/effects_fixture.h"
#include "tests/vehicles/car/test_car.h"
#include "vehicles/camera/entity_camera.h"
#include "vehicles/drivers/human_driver.h"
#include "vehicles/drivers/player.h"

namespace humantest {

// The codes of the default keyboard bindings the tests press.
constexpr int32_t kUp = 200, kDown = 208, kLeft = 203, kRight = 205, kSpace = 57, kLeftCtrl = 29;
constexpr int32_t kA = 30, kZ = 44, kH = 35, kL = 38, kC = 46, kB = 48;
constexpr int32_t kF1 = 59, kF2 = 60, kF3 = 61, kF4 = 62, kScrollLock = 70;
constexpr size_t kActions = static_cast<size_t>(kBindableActions);

// A car that keeps every control record it is sent, decoded.
class InputCar : public cartest::NotingCar {
 public:
  using NotingCar::NotingCar;
  int32_t HandleMessage(int32_t id, void* data, int32_t size, int32_t extra) override {
    if (id == qzCarInputMessage.id) {
      qzCarInput record;
      EXPECT_TRUE(DecodeCarInput(data, size, record)) << "a record of " << size << " bytes";
      records.push_back(record);
    }
    return NotingCar::HandleMessage(id, data, size, extra);
  }
  std::vector<qzCarInput> records;
};

// One call an effect set was given.
struct EffectCall {
  std::string file;  // the set's file
  std::string op;    // "start", "stop", "magnitude", "gain"
  float value = 0.0f;
};

class RecordingEffects : public qzForceEffectSetInterface {
 public:
  RecordingEffects(std::vector<EffectCall>* log, std::string file) : log_(log), file_(std::move(file)) {}
  void Start() override { log_->push_back({file_, "start", 0.0f}); }
  void Stop() override { log_->push_back({file_, "stop", 0.0f}); }
  void SetMagnitude(float value, bool) override { log_->push_back({file_, "magnitude", value}); }
  void SetGain(float value, bool) override { log_->push_back({file_, "gain", value}); }

 private:
  std::vector<EffectCall>* log_;
  std::string file_;
};

// Scripted keys and pads; each effect file loaded gives a recording set.
class FeedbackInput : public GuiInput {
 public:
  qzForceEffectSetInterface* LoadForceEffects(int32_t index, const qzWideString& path) override {
    loads.push_back({index, qzWideToUtf8(path)});
    return new RecordingEffects(&calls, qzWideToUtf8(path));
  }
  struct Load {
    int32_t index;
    std::string path;
  };
  std::vector<Load> loads;
  std::vector<EffectCall> calls;
};

// The values the calls of one operation on one file gave, in order.
inline std::vector<float> EffectValues(const std::vector<EffectCall>& log, const std::string& file,
                                       const std::string& op) {
  std::vector<float> out;
  for (const EffectCall& call : log)
    if (call.file == file && call.op == op) out.push_back(call.value);
  return out;
}

// The keyboard's profile with its default bindings, as the Controls page
// leaves the bindings when it is chosen.
inline void UseProfile(bool directSteering, float strength, int32_t deviceNumber,
                       const std::array<qzBindingPair, kBindableActions>& pairs = DefaultKeyboardPairs()) {
  qzControllerProfile profile;
  profile.pairs = pairs;
  profile.optionFlag = directSteering;
  profile.optionValue = strength;
  profile.isJoystick = deviceNumber != 0;
  profile.deviceNumber = deviceNumber;
  g_settings.profiles = {profile};
  g_settings.currentProfile = 0;
  for (size_t k = 0; k < kActions; ++k) {
    g_keyBindings[k].value.firstCode = pairs[k].first;
    g_keyBindings[k].value.secondCode = pairs[k].second;
  }
}

template <class Base>
class HumanDriverTestOn : public Base {
 protected:
  qzInput* MakeInput() override { return &keys; }
  void SetUp() override {
    Base::SetUp();
    for (size_t k = 0; k < kActions; ++k) savedBindings_[k] = g_keyBindings[k].value;
    UseProfile(false, 1.0f, 0);
    car = new InputCar(type.get(), 0, &flat.Physics());
    flat.scene.AddEntity(car);
    camera = new qzEntityCamera;
    flat.scene.AddEntity(camera);
    player = new qzPlayer;
    flat.scene.AddEntity(player);
    player->SetCar(car->GetId());
    MakeDriver();
    Settle();
  }
  void TearDown() override {
    // The driver's pictures and sounds belong to the engine: they go first.
    std::vector<int32_t> ids;
    for (const auto& entry : flat.scene.Entities()) ids.push_back(entry.first);
    for (int32_t id : ids) flat.scene.DeleteEntityById(id);
    for (size_t k = 0; k < kActions; ++k) g_keyBindings[k].value = savedBindings_[k];
    g_settings = qzSettings();
    Base::TearDown();
  }
  void MakeDriver() {
    if (driver) flat.scene.DeleteEntity(driver);
    driver = new qzHumanDriver;
    flat.scene.AddEntity(driver);
    driver->Attach(player, camera);
  }
  // The car standing on the ground, its wheels touching.
  void Settle() {
    car->SetPlacement(qzVector3(), qzQuaternion(), qzVector3());
    flat.Step(20);
    car->records.clear();
  }
  // Moving along its nose at the speed (backwards when negative).
  void Launch(float speed) {
    qzVector3 at;
    car->GetPosition(at);
    car->SetPlacement(qzVector3(at.x, 0.0f, at.z), qzQuaternion(), qzVector3(0.0f, 0.0f, -speed));
    car->GetVelocity(car->previousVelocity);
  }
  // One frame: the scripted input's update, the driver's controls, then
  // one fixed step of the world when asked.
  void Tick(bool step = true, float frameTime = kStep) {
    keys.Update(frameTime);
    qzUserInput message{frameTime};
    driver->HandleMessage(qzUserInputMessage.id, &message, static_cast<int32_t>(sizeof message), 0);
    if (step) flat.Step();
  }
  // The car's speed along its nose.
  float ForwardSpeed() const {
    qzVector3 v;
    car->GetVelocity(v);
    const qzMatrix rotation = car->Body()->GetRotation();
    return -(v.x * rotation.m[2][0] + v.y * rotation.m[2][1] + v.z * rotation.m[2][2]);
  }

  FeedbackInput keys;
  std::unique_ptr<qzCarType> type = cartest::MakeTestCarType();
  cartest::FlatWorld flat;
  InputCar* car = nullptr;
  qzEntityCamera* camera = nullptr;
  qzPlayer* player = nullptr;
  qzHumanDriver* driver = nullptr;

 private:
  std::array<qzKeyBinding, kBindableActions> savedBindings_;
};

using HumanDriverTest = HumanDriverTestOn<EffectsTest>;

}  // namespace humantest
