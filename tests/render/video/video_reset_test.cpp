// The reset path: listener order around the device reset, resize, device
// loss and recovery through Present, and a failing reset.
#include <gtest/gtest.h>

#include "tests/render/video/video_fixture.h"
#include "tests/support/log_capture.h"

namespace {

// The device's calls and the listeners' notifications, in the order they happened.
struct Timeline {
  // Starting at the present call count leaves out everything recorded before the timeline was
  // made, such as device creation.
  explicit Timeline(const sysRecordingAdapter* adapter) : adapter(adapter), copied(adapter->Calls().size()) {}
  void Sync() {
    // Only calls not yet copied are appended. The index counts into the adapter's list, so after
    // that list is cleared it must be set back to 0, or new calls are skipped.
    for (; copied < adapter->Calls().size(); ++copied) lines.push_back(adapter->Calls()[copied]);
  }
  void Note(const std::string& line) {
    // Copying first puts the device calls made before a notification ahead of it. Calls after the
    // last notification need a separate Sync.
    Sync();
    lines.push_back(line);
  }
  std::vector<std::string> Notes() const {
    std::vector<std::string> notes;
    for (const std::string& line : lines) {
      // Notifications are told from device calls by a space in second place: "A lost" passes,
      // "Reset size=..." does not. Listener names must therefore be a single character.
      if (line.size() > 2 && line[1] == ' ') notes.push_back(line);
    }
    return notes;
  }

  const sysRecordingAdapter* adapter;
  size_t copied;
  std::vector<std::string> lines;
};

class TimelineListener : public qzDeviceListener {
 public:
  TimelineListener(const char* name, Timeline* timeline) : name_(name), timeline_(timeline) {}
  void OnDeviceLost(qzVideo*) override { timeline_->Note(name_ + " lost"); }
  void OnDeviceReset(qzVideo* video) override {
    timeline_->Note(name_ + " reset");
    // Reading the width inside the callback shows whether the new size is already in place when
    // listeners are told.
    seenWidth = video->BackBufferWidth();
  }
  int32_t seenWidth = 0;

 private:
  std::string name_;
  Timeline* timeline_;
};

TEST_F(RecordingVideoTest, ResizeResetsBetweenListenersInOrder) {
  Create(64, 48);
  // This scene sends the render states once beforehand, so their return in the timeline can only
  // come from the reset dropping the cache.
  video_->BeginScene();
  video_->EndScene();
  Timeline timeline(adapter_);
  TimelineListener a("A", &timeline), b("B", &timeline);
  video_->AddDeviceListener(&a);
  video_->AddDeviceListener(&b);

  video_->CreateOrReset(nullptr, qzVideoSize{100, 80}, nullptr);
  video_->BeginScene();
  // Collects the viewport, state and scene calls that came after the last listener was notified.
  timeline.Sync();

  const std::vector<std::string> expected = {
      "A lost",
      "B lost",
      "Reset size=100x80 format=21 count=1 swap=1 windowed=1 depth=1/75 flags=0x2 "
      "interval=0x80000000",
      // Gamma twice: first with a changed first red entry, then as stored
      // (still the identity ramp).
      "SetGammaRamp red0=255 red255=65535",
      "SetGammaRamp red0=0 red255=65535",
      "A reset",
      "B reset",
      "SetViewport 0 0 100 80 0 1",
      // The reset forgot every cached state, so both reach the device again.
      "SetRenderState 22 1",
      "BeginScene",
      "SetRenderState 8 3",
  };
  EXPECT_EQ(timeline.lines, expected);
  EXPECT_EQ(a.seenWidth, 100);
  EXPECT_EQ(video_->BackBufferWidth(), 100);
  EXPECT_EQ(video_->BackBufferHeight(), 80);
  EXPECT_EQ(video_->ViewportHeight(), 80);
  EXPECT_EQ(Device()->Parameters().backBufferWidth, 100u);
}

TEST_F(RecordingVideoTest, ZeroSizeLeavesTheDeviceAlone) {
  Create(64, 48);
  adapter_->ClearCalls();
  // One zero dimension is enough for the request to be dropped, whichever it is.
  for (qzVideoSize size : {qzVideoSize{0, 48}, qzVideoSize{64, 0}}) {
    video_->CreateOrReset(nullptr, size, nullptr);
  }
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(video_->BackBufferWidth(), 64);
}

TEST_F(RecordingVideoTest, LostDevicePresentsNothingUntilItCanBeReset) {
  Create(64, 48);
  Timeline timeline(adapter_);
  TimelineListener a("A", &timeline);
  video_->AddDeviceListener(&a);
  LogCapture log;
  adapter_->ClearCalls();
  // The list was just cleared, so the timeline has to start again from its beginning.
  timeline.copied = 0;

  Device()->SimulateLoss();
  video_->Present();
  video_->Present();
  video_->CreateOrReset(nullptr, qzVideoSize{80, 60}, nullptr);  // a resize while lost waits
  // The two presents each log the loss; the resize attempt adds no line.
  EXPECT_EQ(log.Count("D3D9Video: Device is lost"), 2);
  EXPECT_FALSE(Called("Present"));
  EXPECT_FALSE(Called("Reset"));
  EXPECT_TRUE(timeline.Notes().empty());

  Device()->SimulateRestore();
  video_->Present();  // resets, at the size it had
  EXPECT_TRUE(Called("Reset size=64x48"));
  // The present that recovers the device shows no frame itself; the next one does. The 80x60 asked
  // for during the loss is not used by this reset either.
  EXPECT_FALSE(Called("Present"));
  EXPECT_EQ(timeline.Notes(), (std::vector<std::string>{"A lost", "A reset"}));

  video_->Present();
  EXPECT_TRUE(Called("Present"));
  EXPECT_EQ(log.Count("D3D9Video: Device is lost"), 2);
}

TEST_F(RecordingVideoTest, FailedResetIsLoggedAndListenersStillHear) {
  Create(64, 48);
  Timeline timeline(adapter_);
  TimelineListener a("A", &timeline);
  video_->AddDeviceListener(&a);
  // The script is changed on the live adapter after Create, so creation succeeds and only the
  // later reset fails.
  adapter_->Script().failReset = true;
  LogCapture log;
  video_->CreateOrReset(nullptr, qzVideoSize{100, 80}, nullptr);
  EXPECT_EQ(log.Count("D3D9Video: Reset failed!"), 1);
  EXPECT_EQ(timeline.Notes(), (std::vector<std::string>{"A lost", "A reset"}));
}

TEST_F(RecordingVideoTest, ListenersAreCalledPerEntryAndRemovedOnce) {
  Create(64, 48);
  Timeline timeline(adapter_);
  TimelineListener a("A", &timeline), b("B", &timeline);
  video_->AddDeviceListener(&a);
  video_->AddDeviceListener(&b);
  video_->AddDeviceListener(&a);
  // The list goes from A, B, A to B, A. Removing the last entry instead would leave A, B, which
  // the expected order rules out.
  video_->RemoveDeviceListener(&a);  // the first entry only
  // The size is the one the device already has, and the request still performs a full reset with
  // notifications.
  video_->CreateOrReset(nullptr, qzVideoSize{64, 48}, nullptr);
  EXPECT_EQ(timeline.Notes(), (std::vector<std::string>{"B lost", "A lost", "B reset", "A reset"}));
}

}  // namespace
