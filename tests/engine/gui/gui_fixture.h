// An engine for the text, console and menu tests: a game folder with the
// sample shaders and short sounds, a D3D9Video on the recording device, the
// default font (DejaVu Sans, as at start-up), input the test scripts and a
// sound system that notes every sound it is asked to play.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/files/folder_source.h"
#include "engine/input/di8_input.h"
#include "engine/input/input.h"
#include "engine/platform/window.h"
#include "engine/sound/ds8_audio.h"
#include "framework/console/gui_console.h"
#include "framework/core/engine.h"
#include "framework/gui/menu_screen.h"
#include "framework/gui/slider.h"
#include "render/text/font.h"
#include "render/video/d3d9_video.h"
#include "render/video/sprite_batcher.h"
#include "sys/stepped_audio.h"
#include "sys/video/gl_device.h"
#include "sys/video/recording_device.h"
#include "sys/window.h"
#include "tests/engine/core/engine_fixture.h"
#include "tests/engine/files/files_fixture.h"
#include "tests/support/gui_input.h"
#include "tests/support/png_file.h"
#include "tests/support/step_constants.h"

// Notes the file name of every fire-and-forget sound and the volume asked.
class NotingAudio : public DS8Audio {
 public:
  // The name after the last folder separator of a game path, upper-cased
  // as the factories hand names back.
  static std::string FileName(const qzWideString& path) {
    std::string text = qzWideToUtf8(path);
    const size_t slash = text.find_last_of("\\/");
    if (slash != std::string::npos) text = text.substr(slash + 1);
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
  }
  void PlayAsync(qzSoundRequest& request, float volume, qzSoundHandle* handle) override {
    played.push_back(FileName(request.name));
    volumes.push_back(volume);
    DS8Audio::PlayAsync(request, volume, handle);
  }
  // Positional plays are noted the same way, with where they were heard.
  void PlayAsyncAt(qzSoundRequest& request, const qzVector3& position, float minDistance, float maxDistance,
                   float volume, qzSoundHandle* handle) override {
    played.push_back(FileName(request.name));
    volumes.push_back(volume);
    positions.push_back(position);
    DS8Audio::PlayAsyncAt(request, position, minDistance, maxDistance, volume, handle);
  }
  qzSoundInstance* CreateInstance(qzSoundRequest& request) override {
    created.push_back(FileName(request.name));
    qzSoundInstance* instance = DS8Audio::CreateInstance(request);
    instances.push_back(instance);
    return instance;
  }
  void ReleaseInstance(qzSoundInstance* instance) override {
    instances.erase(std::remove(instances.begin(), instances.end(), instance), instances.end());
    DS8Audio::ReleaseInstance(instance);
  }
  int Count(const std::string& name) const {
    const std::string wanted = FileName(qzWideFromUtf8(name));
    int n = 0;
    for (const std::string& p : played) n += p == wanted;
    return n;
  }
  std::vector<std::string> played;
  std::vector<std::string> created;
  std::vector<qzSoundInstance*> instances;  // created and not yet released
  std::vector<float> volumes;
  std::vector<qzVector3> positions;  // of the positional plays
};

class GuiTest : public GameFolderTest {
 protected:
  void SetUp() override {
    pictures_ = TestPictureFolder();  // below the folder the tests started in
    GameFolderTest::SetUp();
    qzFileSystem::AddSource(new qzFolderSource);
    const std::filesystem::path source =
        std::getenv("CORVANTIS_SOURCE_DIR") ? std::getenv("CORVANTIS_SOURCE_DIR") : ".";
    std::filesystem::create_directories("Shaders");
    for (const auto& entry : std::filesystem::directory_iterator(source / "content/shaders")) {
      if (entry.path().extension() != ".txt")
        std::filesystem::copy_file(entry.path(), "Shaders" / entry.path().filename());
    }
    std::filesystem::create_directories("Audio");
    for (const char* name : {"Console", "Menu", "MenuMove", "Click", "Back", "False", "Slider"})
      WriteSound(std::string("Audio/") + name + ".WAV");
    previousEngine_ = g_engine;
    g_engine = &engine;
    engine.Setup(0);
    window = qzWindow::Create(u"gui test", qzIntRect{0, 0, Width(), Height()}, false);
    engine.SetWindow(window);
    video = MakeVideo();
    video->CreateOrReset(window, qzVideoSize{Width(), Height()}, nullptr);
    audio = new NotingAudio;
    const std::string recording = SoundRecording();
    if (!recording.empty()) {
      auto output = std::make_unique<sysSteppedAudio>(recording);
      heard_ = output.get();
      audio->UseSteppedOutput(std::move(output));
    }
    if (SoundOutput()) audio->Init(window);
    engine.Init(video, audio, MakeInput(), u"English");
    font =
        qzFont::CreateWithSets(31, u"DejaVu Sans", 12, true, 0.25f, 2.0f, qzColour{1, 1, 1, 1}, qzColour{0, 0, 0, 1});
    engine.SetDefaultFont(font);
    engine.StartLoop();
    // A state to run, so frames do not report a missing one on the console.
    idle.SetName(u"idle");
    engine.SetMLP(&idle, false);
  }
  void TearDown() override {
    qzMenuScreen::ReleaseShared();
    qzSlider::ReleaseShared();
    engine.Shutdown();
    heard_ = nullptr;  // the sound system's, gone with it
    g_engine = previousEngine_;
    GameFolderTest::TearDown();
  }

  // The engine's input: the scripted one, unless a test reads the platform's.
  virtual qzInput* MakeInput() { return &input; }
  // Without an output, nothing mixes unless the test runs the mixer itself.
  virtual bool SoundOutput() const { return true; }
  // A file to record what is heard into: the sound system then plays into a
  // stepped output, which every Frame advances by the frame's length, in
  // place of SDL's (the dummy driver in tests), which runs on its own clock.
  virtual std::string SoundRecording() { return ""; }
  virtual int32_t Width() const { return 800; }
  virtual int32_t Height() const { return 600; }
  virtual qzVideo* MakeVideo() {
    auto adapter = std::make_unique<sysRecordingAdapter>(script_);
    adapter_ = adapter.get();
    return new D3D9Video(std::move(adapter));
  }

  // A tenth of a second of 8-bit mono silence.
  static void WriteSound(const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    const uint32_t samples = 2205;
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out << "RIFF";
    u32(36 + samples);
    out << "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(22050);
    u32(22050);
    u16(1);
    u16(8);
    out << "data";
    u32(samples);
    out << std::string(samples, '\x80');
  }

  // One engine frame of the given length, and as long of the stepped
  // output, if there is one: what the frame played is heard from the first
  // sample of that stretch on.
  void Frame(double seconds = 0.02) {
    clock.Advance(seconds);
    engine.Frame();
    if (heard_) Hear(seconds);
  }
  // Plays seconds more of the stepped output, in whole frames that never
  // drift from the seconds asked for in all.
  void Hear(double seconds) {
    heardSeconds_ += seconds;
    heard_->Advance(std::llround(heardSeconds_ * heard_->Rate()) - heard_->Frames());
  }
  qzGUIConsole& Console() { return *engine.Console(); }
  qzSpriteBatcher& Batcher() { return *engine.SpriteBatcher(); }
  const std::vector<std::string>& Calls() const { return adapter_->Calls(); }
  // Keeps a picture for a person to look at: test-pictures/<name>.png.
  void SavePicture(const std::string& name, const std::vector<uint32_t>& pixels, int width, int height) {
    WritePngFile(pictures_ + "/" + name + ".png", pixels, width, height);
  }
  int Count(const std::string& prefix) const {
    int n = 0;
    for (const std::string& call : Calls()) n += call.compare(0, prefix.size(), prefix) == 0;
    return n;
  }

  sysRecordingScript script_;
  sysRecordingAdapter* adapter_ = nullptr;
  ManualClock clock;
  MLP idle;  // outlives the engine
  qzEngine engine{clock};
  GuiInput input;
  qzWindow* window = nullptr;
  qzVideo* video = nullptr;
  NotingAudio* audio = nullptr;
  sysSteppedAudio* heard_ = nullptr;  // the sound system's, when SoundRecording names a file
  qzFont* font = nullptr;

 private:
  qzEngine* previousEngine_ = nullptr;
  std::string pictures_;
  double heardSeconds_ = 0.0;
};

// The same on the OpenGL device, for tests that read back what was drawn.
class GLGuiTest : public GuiTest {
 protected:
  qzVideo* MakeVideo() override {
    sysKeepGLDriverLoaded();
    // What the window's move handler keeps: the client area's desktop origin.
    int left = 0, top = 0;
    sysGetClientOrigin(window->NativeHandle(), left, top);
    window->clientRect = qzIntRect{left, top, left + Width(), top + Height()};
    return CreateVideo();
  }
};

// A GUI fixture on the platform's own input, its events timed by when they
// happened, instead of the scripted one: for the clicks and taps that one
// slow frame reads together.
template <class Base>
class OnPlatformInput : public Base {
 protected:
  qzInput* MakeInput() override {
    platformInput = std::make_unique<DI8Input>(&EngineLanguageText);
    platformInput->Init(this->window, false);
    return platformInput.get();
  }
  void TearDown() override {
    Base::TearDown();
    platformInput.reset();
  }
  std::unique_ptr<DI8Input> platformInput;
};
