/*
 * Tests a native window by injecting system events and recording the messages its handlers
 * receive. A test installs recorders, injects keys, text or a quit request, then pumps the window
 * so that matching messages land in one log shared by all recorders. One test skips the pump and
 * calls the window procedure directly, between Acquire and Release, to check which handler
 * answers.
 */
#include "engine/platform/window.h"

#include <gtest/gtest.h>

#include <vector>

#include "sys/event_injection.h"

namespace {

struct Received {
  uint32_t message;
  uint64_t wParam;
  int64_t lParam;
  // Kept only to compare identity, so a test can tell which recorder took the message.
  const void* handler;
};

class Recorder : public qzWindowMessageHandler {
 public:
  Recorder(std::vector<uint32_t> messages, std::vector<Received>& log, int64_t result)
      : qzWindowMessageHandler(std::move(messages)), log_(log), result_(result) {}
  int64_t Handle(qzWindow* window, uint32_t message, uint64_t wParam, int64_t lParam) override {
    // Current() is null outside Acquire and Release, so this also checks that dispatch happens
    // while the window is held.
    EXPECT_EQ(window, qzWindow::Current());
    log_.push_back(Received{message, wParam, lParam, this});
    return result_;
  }

 private:
  std::vector<Received>& log_;
  int64_t result_;
};

class WindowTest : public testing::Test {
 protected:
  void SetUp() override {
    window_ = qzWindow::Create(u"Corvantis", qzIntRect{100, 50, 900, 650}, false);
    ASSERT_NE(window_->NativeHandle(), nullptr);
    // Drained before any recorder is installed, so the log starts empty and tests can check exact
    // counts.
    window_->PumpMessages();  // creation's own messages
  }
  void TearDown() override {
    for (auto* handler : handlers_) RemoveWindowHandler(handler);
    delete window_;
  }
  Recorder* Install(std::vector<uint32_t> messages, int64_t result = 0) {
    handlers_.push_back(new Recorder(std::move(messages), log_, result));
    AddWindowHandler(handlers_.back());
    return static_cast<Recorder*>(handlers_.back());
  }
  std::vector<Received> Messages(uint32_t which) const {
    std::vector<Received> out;
    for (const Received& r : log_)
      if (r.message == which) out.push_back(r);
    return out;
  }

  qzWindow* window_ = nullptr;
  std::vector<Received> log_;
  std::vector<qzWindowMessageHandler*> handlers_;

 public:
  // Runs after TearDown has unregistered the handlers and deleted the window, so neither can reach
  // a freed recorder.
  ~WindowTest() override {
    for (auto* handler : handlers_) delete handler;
  }
};

TEST_F(WindowTest, ClientAreaIsTheRequestedSize) {
  // The rectangle holds edges, not a size: 900 - 100 = 800 wide and 650 - 50 = 600 high.
  EXPECT_EQ(window_->width, 800);
  EXPECT_EQ(window_->height, 600);
  EXPECT_FALSE(window_->fullScreen);
}

TEST_F(WindowTest, KeyDownCarriesTheVirtualKey) {
  Install({WM_KEYDOWN});
  sysInjectKey(28, true);   // Return
  sysInjectKey(1, true);    // Escape
  sysInjectKey(156, true);  // keypad Enter
  sysInjectKey(30, true);   // A
  window_->PumpMessages();
  const auto keys = Messages(WM_KEYDOWN);
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys[0].wParam, 13u);
  EXPECT_EQ(keys[1].wParam, 27u);
  EXPECT_EQ(keys[2].wParam, 13u);
  // Both Enter keys give 13; bit 24 of lParam tells them apart.
  EXPECT_EQ(keys[2].lParam >> 24 & 1, 1) << "keypad Enter is an extended key";
  EXPECT_EQ(keys[3].wParam, static_cast<uint64_t>('A'));
}

TEST_F(WindowTest, TypedTextBecomesUtf16CharactersAndBackspaceIsMadeFromTheKey) {
  Install({WM_CHAR});
  sysInjectText("a\xC3\xA9\xF0\x9F\x98\x80");  // a, e-acute, an emoji outside the 16-bit range
  sysInjectKey(14, true);                      // Backspace
  window_->PumpMessages();
  std::vector<uint64_t> units;
  for (const Received& r : Messages(WM_CHAR)) units.push_back(r.wParam);
  // The emoji is U+1F600. Less 0x10000 that leaves 0xF600, whose top ten bits (0x3D) give 0xD83D
  // and low ten (0x200) give 0xDE00.
  EXPECT_EQ(units, (std::vector<uint64_t>{'a', 0xE9, 0xD83D, 0xDE00, 8}));
}

TEST_F(WindowTest, FirstHandlerListingTheMessageWinsAndItsResultIsReturned) {
  Recorder* first = Install({WM_CHAR, WM_CLOSE}, 7);
  Install({WM_CLOSE}, 9);
  EXPECT_EQ(qzWindow::WindowProc(nullptr, WM_CLOSE, 0, 0), 0) << "no current window outside the lock";
  window_->Acquire();
  EXPECT_EQ(qzWindow::Current(), window_);
  EXPECT_EQ(qzWindow::WindowProc(window_->NativeHandle(), WM_CLOSE, 0, 0), 7);
  // Neither recorder lists this message, so the 0 is not a recorder's result and the log stays at
  // one entry.
  EXPECT_EQ(qzWindow::WindowProc(window_->NativeHandle(), WM_SYSCOMMAND, SC_KEYMENU, 0), 0);
  window_->Release();
  EXPECT_EQ(qzWindow::Current(), nullptr);
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_EQ(log_[0].handler, first);
}

TEST_F(WindowTest, QuitRequestArrivesAsCloseAndTheWindowStays) {
  Install({WM_CLOSE});
  sysInjectQuit();
  window_->PumpMessages();
  EXPECT_EQ(Messages(WM_CLOSE).size(), 1u);
  EXPECT_NE(window_->NativeHandle(), nullptr);
}

TEST_F(WindowTest, RemovedHandlerHearsNothing) {
  Recorder* recorder = Install({WM_KEYDOWN});
  // The pointer stays in handlers_, so TearDown removes it a second time and the destructor still
  // frees it.
  RemoveWindowHandler(recorder);
  sysInjectKey(1, true);
  window_->PumpMessages();
  EXPECT_TRUE(log_.empty());
}

}  // namespace
