// A test engine with a controllable clock, a video object that records what
// the frame asks of it and an input object whose pressed codes the test sets.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/input/input.h"
#include "framework/console/gui_console.h"
#include "framework/core/engine.h"
#include "render/video/video.h"
#include "sys/current_directory.h"
#include "sys/window.h"
#include "tests/support/temp_dir.h"

// Time moves only when the test says so; both clocks agree.
class ManualClock : public qzClockSource {
 public:
  // Cut down to whole milliseconds from the same count as Counter; reading it moves nothing. The
  // starting value gives 1000.
  uint32_t Milliseconds() override { return static_cast<uint32_t>(nanoseconds / 1000000); }
  bool HasCounter() override { return true; }
  // Adds before it returns, so two readings in a row differ by exactly nanosecondsPerReading. With
  // the default of 0 time stands still between calls of Advance.
  int64_t Counter() override {
    nanoseconds += nanosecondsPerReading;
    return nanoseconds;
  }
  // A billion counts a second make one count a nanosecond, the unit the clock is kept in.
  double CounterFrequency() override { return 1e9; }
  // The frame's waits are noted, not slept, and take no time.
  void Sleep(float seconds) override { sleeps.push_back(seconds); }
  // The added half rounds to the nearest nanosecond, so a product that lands just below a whole
  // number is not cut down by one: 0.02 s gives 20,000,000. This holds for lengths of zero or
  // more.
  void Advance(double seconds) { nanoseconds += static_cast<int64_t>(seconds * 1e9 + 0.5); }
  int64_t nanoseconds = 1000000000;
  // Time that work between two readings of the counter takes.
  int64_t nanosecondsPerReading = 0;
  std::vector<float> sleeps;
};

// Needs no device: the creating calls return null and most setters do nothing. The calls that
// shape a frame each append a line of text to `calls`, so a test can compare both what was asked
// and in which order.
class RecordingVideo : public qzVideo {
 public:
  // Four by two is eight pixels, the number `pixels` holds; change the two together.
  RecordingVideo() {
    viewportWidth_ = 4;
    viewportHeight_ = 2;
  }
  void CreateOrReset(qzWindow*, const qzVideoSize& size, std::vector<qzTexture*>*) override {
    calls.push_back("CreateOrReset " + std::to_string(size.width) + "x" + std::to_string(size.height));
  }
  void AddDeviceListener(qzDeviceListener*) override {}
  void RemoveDeviceListener(qzDeviceListener*) override {}
  int32_t SetGamma(float, float) override { return 0; }
  qzTexture* CreateTexture(const qzTextureDesc*) override { return nullptr; }
  qzTexture* CreateRenderTargetSurface(const qzTextureDesc*) override { return nullptr; }
  qzShaderInstance* LoadShader(const qzWideString&) override { return nullptr; }
  qzVertexBuffer* CreateVertexBuffer(int32_t, int32_t, bool, bool) override { return nullptr; }
  qzIndexBuffer* CreateIndexBuffer(int32_t, int32_t, bool, bool) override { return nullptr; }
  qzVertexFormat* CreateVertexFormat(const std::vector<qzVertexElement>&) override { return nullptr; }
  qzDepthStencil* CreateDepthStencil(const qzVideoSize&, int32_t, bool, qzTexture*) override { return nullptr; }
  void SetRenderTarget(qzTexture*) override {}
  qzTexture* GetRenderTarget() override { return nullptr; }
  void SetDepthStencil(qzDepthStencil*) override {}
  qzDepthStencil* GetDepthStencil() override { return nullptr; }
  void SetViewport(qzShaderParams*, const qzRect&, float, float) override {}
  void SetVertexBuffer(int32_t, qzVertexBuffer*) override {}
  void SetIndexBuffer(qzIndexBuffer*) override {}
  void SetVertexFormat(qzVertexFormat*) override {}
  void SetShader(qzShaderInstance*, int32_t, int32_t) override {}
  void SetShaderDetail(int32_t) override {}
  void SetMaxMipLevel(int32_t) override {}
  void BeginScene() override { calls.push_back("BeginScene"); }
  // std::to_string writes a float with six decimals, so a depth of 1 is recorded as "1.000000" and
  // an expected line must spell it that way.
  void Clear(uint32_t flags, const qzColour& c, float depth, uint32_t stencil) override {
    calls.push_back("Clear " + std::to_string(flags) + " " + std::to_string(c.r) + "," + std::to_string(c.g) + "," +
                    std::to_string(c.b) + " " + std::to_string(depth) + " " + std::to_string(stencil));
  }
  void EndScene() override { calls.push_back("EndScene"); }
  void Present() override { calls.push_back("Present"); }
  // The attempt is recorded even when it fails, and on failure `out` keeps what it held.
  bool ReadFrontBuffer(std::vector<uint32_t>& out) override {
    calls.push_back("ReadFrontBuffer");
    if (!readable) return false;
    out = pixels;
    return true;
  }
  bool ReadTexture(qzTexture*, std::vector<uint32_t>&) override { return false; }
  void AcquireQuery(qzOcclusionQuery*) override {}
  void ReleaseQuery(qzOcclusionQuery*) override {}
  void BeginQuery(qzOcclusionQuery*) override {}
  void EndQuery(qzOcclusionQuery*) override {}
  void PollQueries(bool) override {}
  void DrawIndexed(const qzRange&, const qzRange&, int32_t) override {}
  void Draw(const qzRange&, int32_t) override {}
  void DrawDebugPoint(const qzVector3&, const qzColour&) override {}
  void DrawDebugLine(const qzVector3&, const qzVector3&, const qzColour&) override {}
  void DrawDebugTriangle(const qzVector3&, const qzVector3&, const qzVector3&, const qzColour&) override {}

  // Nothing here empties the list; a test can hand it to EngineTest::Take to get the entries since
  // the last time.
  std::vector<std::string> calls;
  // Set to false to make ReadFrontBuffer fail.
  bool readable = true;
  // Two rows of four. The low byte counts from 1 to 8 and the top byte differs between the rows,
  // so a swapped pixel or a flipped picture shows up.
  std::vector<uint32_t> pixels = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004,
                                  0x80000005, 0x80000006, 0x80000007, 0x80000008};
};

// A recording video that keeps the debug lines drawn, with their colours.
class LineVideo : public RecordingVideo {
 public:
  // Lines are kept here and not in `calls`, which still receives the frame's other calls from the
  // base class.
  void DrawDebugLine(const qzVector3& a, const qzVector3& b, const qzColour& c) override { lines.push_back({a, b, c}); }
  struct Line {
    qzVector3 a, b;
    qzColour colour;
  };
  std::vector<Line> lines;
};

// Reports as pressed exactly the codes the test put in `pressed` for the
// next update.
class ScriptedInput : public qzInput {
 public:
  void Init(qzWindow*, bool) override {}
  // A code lasts for one update: it moves from `next` to `current`, and the following update drops
  // it unless the test has put it in again. Codes must therefore be set before the frame that
  // should see them.
  void Update(float frameTime) override {
    current = next;
    next.clear();
    updates.push_back(frameTime);
  }
  // Stays false even when a code has just dropped out of `current`.
  bool Released(int32_t) override { return false; }
  bool Held(int32_t code) override { return current.count(code) != 0; }
  // Reads the same set as Held, so a code put in for two updates running counts as newly pressed
  // in both.
  bool Pressed(int32_t code) override { return current.count(code) != 0; }
  bool PressedOrRepeat(int32_t code, float, float) override { return Pressed(code); }
  bool PressedOrHeldFor(int32_t code, float) override { return Pressed(code); }
  // A press at the time of its update, on a clock the updates advance.
  int32_t PressTimes(int32_t code, uint32_t* times, int32_t max) override {
    // At most one time is written, and none when the caller has no room for it.
    if (max <= 0 || !Pressed(code)) return 0;
    // The clock is the sum of the update lengths so far: after two updates of 0.02 s a press is at
    // 40 ms.
    double seconds = 0.0;
    for (float t : updates) seconds += t;
    times[0] = static_cast<uint32_t>(std::llround(seconds * 1000.0));
    return 1;
  }
  qzWideString KeyName(int32_t) override { return qzWideString(); }
  // The newest target goes to the front, so FirstTarget returns the one pushed last.
  void PushTextTarget(qzTextTarget* target) override { textTargets.push_front(target); }
  void RemoveTextTarget(qzTextTarget* target) override { textTargets.remove(target); }
  qzVector3 MouseDelta() override { return qzVector3(); }
  qzIntPoint MousePosition() override { return qzIntPoint(); }
  void SetMousePosition(const qzIntPoint&) override {}
  int32_t JoystickCount() override { return 0; }
  qzForceEffectSetInterface* LoadForceEffects(int32_t, const qzWideString&) override { return nullptr; }
  bool GetJoystickInfo(int32_t, qzWideString&, uint32_t&, uint32_t&) override { return false; }
  qzVector3 JoystickState(int32_t) override { return qzVector3(); }
  float JoystickAxis(int32_t, int32_t) override { return 0.0f; }

  size_t TargetCount() const { return textTargets.size(); }
  qzTextTarget* FirstTarget() const { return textTargets.empty() ? nullptr : textTargets.front(); }

  std::set<int32_t> next;
  std::set<int32_t> current;
  // One entry for each update, in seconds. PressTimes adds these up, so clearing the list sets its
  // clock back to zero.
  std::vector<float> updates;
};

// A state object that writes what happens to it into a shared log.
class LoggingMLP : public MLP {
 public:
  // The log is held by reference and must outlive this object.
  LoggingMLP(const char* name, std::vector<std::string>& log) : log_(log), tag_(name) { SetName(qzWideFromUtf8(name)); }
  void HandleInput() override {
    // Noted before the hook runs, so whatever the hook causes to be logged comes after this entry.
    Note("input");
    // Calling an empty std::function throws, so a test may leave the hooks unset.
    if (onInput) onInput();
  }
  void Update() override {
    Note("update");
    if (onUpdate) onUpdate();
  }
  void Render() override { Note("render"); }
  void Enter() override { Note("enter"); }
  void Leave() override { Note("leave"); }
  void Removed() override { Note("removed"); }

  std::function<void()> onInput;
  std::function<void()> onUpdate;

 private:
  void Note(const char* what) { log_.push_back(tag_ + " " + what); }
  std::vector<std::string>& log_;
  std::string tag_;
};

// Runs in a temporary folder (the engine writes "Console.RTF" and shots
// there) with the test engine as the program's engine.
class EngineTest : public testing::Test {
 protected:
  void SetUp() override {
    previousDirectory_ = sysGetCurrentDirectory();
    ASSERT_TRUE(sysSetCurrentDirectory(folder_.Path()));
    previousEngine_ = g_engine;
    // Set before Setup and Init, so code that reaches the engine through the global during them
    // finds this one.
    g_engine = &engine;
    sysSetForegroundOverride(1);  // no background throttling
    engine.Setup(0);
    // The video passes into the engine's ownership here, while the input stays a member of the
    // fixture.
    engine.Init(video, nullptr, &input, u"English");
    // No StartLoop: the sprite batcher outlives the engine, as in the game.
    engine.ResetFrameTimer();
  }
  void TearDown() override {
    // Runs while g_engine still points at this engine and the temporary folder is still current,
    // so files written on the way out land there.
    engine.Shutdown();
    g_engine = previousEngine_;
    sysSetForegroundOverride(-1);
    // The folder is left before the TempDir member is destroyed; some systems refuse to remove a
    // current directory.
    sysSetCurrentDirectory(previousDirectory_);
  }
  // One frame of the given length.
  void Frame(double seconds = 0.02) {
    // The clock moves first, so the frame that follows measures the given length, 20 ms by
    // default.
    clock.Advance(seconds);
    engine.Frame();
  }
  void Command(const char16_t* line) { engine.Console()->QueueCommand(line); }
  const std::vector<qzWideString>& ConsoleLines() { return engine.Console()->Lines(); }
  // The swap empties the log as it hands the entries over, so each expectation sees just what
  // happened since the last call.
  std::vector<std::string> Take(std::vector<std::string>& log) {
    std::vector<std::string> out;
    out.swap(log);
    return out;
  }

  TempDir folder_;
  ManualClock clock;
  // Members are built in the order declared and destroyed in reverse, so the clock must stay above
  // the engine that is built on it.
  qzEngine engine{clock};
  RecordingVideo* video = new RecordingVideo;  // the engine deletes it
  // Destroyed before the engine, which was given its address; Shutdown in TearDown runs while it
  // still exists.
  ScriptedInput input;
  std::vector<std::string> log;

 private:
  std::string previousDirectory_;
  qzEngine* previousEngine_ = nullptr;
};
