// Menu screens: selection over focusable widgets with its sound, hot keys,
// the mouse and the wheel, the fade, and the pooled offscreen targets.
#include "framework/gui/menu_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "tests/engine/gui/gui_fixture.h"
#include "tests/support/log_capture.h"

namespace {

// A text widget that counts its activations.
class CountingWidget : public qzTextWidget {
 public:
  explicit CountingWidget(const char16_t* text) : qzTextWidget(text, nullptr) {}
  void Activate(int32_t kind) override { activations.push_back(kind); }
  std::vector<int32_t> activations;
};

class MenuTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    menu = new qzMenuScreen(u"test menu", u"Missing.QZT");
  }
  void TearDown() override {
    engine.SetMLP(&idle, false);
    delete menu;
    GuiTest::TearDown();
  }
  // Widgets at rows 30 pixels apart from (100, 100).
  CountingWidget* Add(const char16_t* text) {
    auto* widget = new CountingWidget(text);
    widget->SetPosition(qzIntPoint{100, 100 + 30 * static_cast<int32_t>(menu->widgets.size())}, false);
    menu->AddWidget(widget);
    return widget;
  }
  void Handle(std::initializer_list<int32_t> pressed) {
    input.pressed = pressed;
    menu->HandleInput();
    input.pressed.clear();
    input.motion = qzVector3();
  }

  qzMenuScreen* menu = nullptr;
};

}  // namespace

TEST_F(MenuTest, SelectionWrapsSkipsWidgetsThatRefuseAndSoundsOnChange) {
  Add(u"one");
  menu->AddWidget(new qzLabel(u"label", false, nullptr));
  Add(u"three");
  CountingWidget* off = Add(u"off");
  off->SetEnabled(false);
  LogCapture log;
  EXPECT_TRUE(menu->Select(3 + 4 + 4 + 1 + 2));  // wraps to 2
  EXPECT_EQ(menu->Selected(), 2);
  EXPECT_EQ(audio->Count("MenuMove.WAV"), 1);
  EXPECT_TRUE(menu->Select(2));
  EXPECT_EQ(audio->Count("MenuMove.WAV"), 1);  // no change, no sound

  menu->SelectNext();  // skips the disabled one and wraps to the first
  EXPECT_EQ(menu->Selected(), 0);
  EXPECT_EQ(audio->Count("MenuMove.WAV"), 2);
  EXPECT_TRUE(static_cast<qzWidget*>(menu->widgets[0])->IsFocused());
  EXPECT_FALSE(static_cast<qzWidget*>(menu->widgets[2])->IsFocused());
  menu->SelectNext();  // skips the label
  EXPECT_EQ(menu->Selected(), 2);
  menu->SelectPrevious();
  EXPECT_EQ(menu->Selected(), 0);
  EXPECT_FALSE(menu->Select(1));
  EXPECT_EQ(menu->Selected(), 0);
  // The verbose log names every move, and only moves, with the menu's name:
  // what a run driving the menu by keys reads to see where they left it.
  EXPECT_EQ(log.Count("qzMenuScreen: test menu selects row 2"), 2) << log.All();
  EXPECT_EQ(log.Count("qzMenuScreen: test menu selects row 0"), 2) << log.All();
  EXPECT_EQ(log.Count(" selects row "), 4) << log.All();
}

TEST_F(MenuTest, PreviousWithNothingSelectedStartsAtTheLastWidget) {
  for (const char16_t* text : {u"a", u"b", u"c"}) Add(text);
  ASSERT_EQ(menu->Selected(), -1);
  menu->SelectPrevious();
  EXPECT_EQ(menu->Selected(), 2);
  qzMenuScreen other(u"other", u"");
  other.AddWidget(new CountingWidget(u"only"));
  other.SelectNext();
  EXPECT_EQ(other.Selected(), 0);
}

TEST_F(MenuTest, HotKeysActivateWidgetsThatAreEnabled) {
  CountingWidget* first = Add(u"first");
  CountingWidget* plain = Add(u"not focusable");
  CountingWidget* off = Add(u"disabled");
  plain->widgetFlags &= ~qzWidgetFocusable;
  off->SetEnabled(false);
  menu->AddHotKey(30, 1);
  menu->AddHotKey(31, 2);
  menu->Select(0);

  Handle({31});
  EXPECT_EQ(menu->Selected(), 0);
  EXPECT_TRUE(off->activations.empty());
  Handle({30});
  EXPECT_EQ(menu->Selected(), 1);
  EXPECT_EQ(plain->activations, std::vector<int32_t>{qzActivateKey});
  EXPECT_EQ(plain->itemFlags & qzItemForced, 0u);
  // The selected widget gets the menu's input: Return activates it again.
  Handle({kKeyReturn});
  EXPECT_EQ(plain->activations.size(), 2u);
  EXPECT_TRUE(first->activations.empty());
}

TEST_F(MenuTest, MouseSelectsTheWidgetUnderItAndTheWheelSteps) {
  for (const char16_t* text : {u"alpha", u"beta", u"gamma"}) Add(text);
  menu->Select(0);
  input.mouse = qzIntPoint{105, 135};  // inside "beta"
  Handle({});
  EXPECT_EQ(menu->Selected(), 0);  // the mouse did not move
  input.motion = qzVector3(3.0f, 0.0f, 0.0f);
  Handle({});
  EXPECT_EQ(menu->Selected(), 1);
  input.mouse = qzIntPoint{700, 500};
  input.motion = qzVector3(0.0f, 0.0f, 120.0f);
  Handle({});
  EXPECT_EQ(menu->Selected(), 2);
  input.motion = qzVector3(0.0f, 0.0f, -120.0f);
  Handle({});
  EXPECT_EQ(menu->Selected(), 1);
  // With the mouse switched off neither moves the selection.
  menu->SetMouseEnabled(0);
  input.motion = qzVector3(0.0f, 0.0f, 120.0f);
  Handle({});
  EXPECT_EQ(menu->Selected(), 1);
}

TEST_F(MenuTest, FadesInOverOneSecondAfterBeingPushed) {
  Add(u"item");
  engine.PushMLP(menu, true);
  EXPECT_EQ(menu->opacity, 0.0f);
  EXPECT_EQ(menu->Selected(), 0);
  for (int i = 0; i < 9; ++i) Frame(0.1);
  EXPECT_LT(menu->opacity, 1.0f);
  EXPECT_GT(menu->opacity, 0.85f);
  Frame(0.1);
  Frame(0.1);
  EXPECT_EQ(menu->opacity, 1.0f);
}

TEST_F(MenuTest, OffscreenTargetsComeFromThePoolAndNeverGoMissing) {
  Add(u"item");
  const int created = Count("CreateTexture");
  menu->Removed();  // removed before any Enter: nothing to give back
  EXPECT_EQ(menu->RenderTargetUses(), 0);
  menu->Enter();
  ASSERT_NE(menu->RenderTarget(), nullptr);
  EXPECT_EQ(menu->RenderTargetUses(), 1);
  EXPECT_GT(Count("CreateTexture"), created);
  EXPECT_EQ(Count("CreateDepthStencilSurface"), 1);

  // Stacked twice: two Enters, two removals, one target back in the pool.
  menu->Enter();
  menu->Removed();
  EXPECT_NE(menu->RenderTarget(), nullptr);
  menu->Removed();
  menu->Removed();
  EXPECT_EQ(menu->RenderTarget(), nullptr);
  EXPECT_EQ(menu->RenderTargetUses(), 0);
  EXPECT_EQ(qzMenuScreen::PooledTargetCount(), 1u);

  // The next screen takes the pooled target instead of making one.
  const int before = Count("CreateRenderTarget") + Count("CreateTexture");
  qzMenuScreen second(u"second", u"Missing.QZT");  // the cached checkerboard
  second.Enter();
  EXPECT_NE(second.RenderTarget(), nullptr);
  EXPECT_EQ(qzMenuScreen::PooledTargetCount(), 0u);
  EXPECT_EQ(Count("CreateRenderTarget") + Count("CreateTexture"), before);
  second.Leave();
  second.Removed();
  menu->Leave();
  EXPECT_GE(audio->Count("Menu.WAV"), 2);
}

namespace {

// A menu on a plain dark blue background, drawn on the OpenGL device.
class PlainMenu : public qzMenuScreen {
 public:
  PlainMenu() : qzMenuScreen(u"plain menu", u"") {}
  void DrawBackground() override {
    g_engine->Video()->Clear(qzClearTarget | qzClearDepth | qzClearStencil, qzColour{0.0f, 0.0f, 0.3f, 1.0f}, 1.0f, 0);
  }
};

using GLMenuTest = GLGuiTest;

}  // namespace

// A pushed menu read back after its fade: each widget's text lies in its own
// rectangle on the background, the title label bright, the selected widget
// pulsing, the disabled one dimmed, and the rest of the screen untouched.
TEST_F(GLMenuTest, WidgetsShowTheirTextThroughTheOffscreenTarget) {
  PlainMenu menu;
  menu.SetCursorEnabled(0);
  const std::pair<const char16_t*, int32_t> rows[] = {{u"CORVANTIS", 60}, {u"Start", 160}, {u"Options", 200}};
  menu.AddWidget(new qzLabel(rows[0].first, false, nullptr));
  menu.AddWidget(new CountingWidget(rows[1].first));
  menu.AddWidget(new CountingWidget(rows[2].first));
  for (size_t i = 0; i < 3; ++i) menu.widgets[i]->SetPosition(qzIntPoint{100, rows[i].second}, false);
  static_cast<qzWidget*>(menu.widgets[2])->SetEnabled(false);
  menu.defaultSelection = 1;
  engine.PushMLP(&menu, true);
  for (int i = 0; i < 12; ++i) Frame(0.1);
  std::vector<uint32_t> shot;
  ASSERT_TRUE(video->ReadFrontBuffer(shot));
  ASSERT_EQ(shot.size(), static_cast<size_t>(Width() * Height()));
  SavePicture("menu", shot, Width(), Height());

  // The brightest red and the count of text pixels (bright or dimmed) inside
  // the rectangle; the background has no red at all.
  struct Region {
    uint32_t brightest = 0;
    int text = 0;
  };
  auto scan = [&](int left, int top, int right, int bottom) {
    Region region;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) {
        const uint32_t red = (shot[static_cast<size_t>(y) * Width() + x] >> 16) & 0xFF;
        region.brightest = std::max(region.brightest, red);
        region.text += red > 90;
      }
    return region;
  };
  const int lineHeight = static_cast<int>(font->Height());
  for (size_t i = 0; i < 3; ++i) {
    const int width = static_cast<int>(font->Measure(rows[i].first));
    const Region region = scan(100, rows[i].second, 100 + width + 4, rows[i].second + lineHeight + 4);
    EXPECT_GT(region.text, 15 * static_cast<int>(qzWideString(rows[i].first).size())) << i;
    if (i == 0) {
      EXPECT_GT(region.brightest, 200u);
    } else if (i == 2) {
      EXPECT_LT(region.brightest, 150u);  // dimmed: disabled
    }
  }
  EXPECT_EQ(scan(0, 0, Width(), 50).text, 0);
  EXPECT_EQ(scan(0, 240, Width(), Height()).text, 0);
  EXPECT_EQ(scan(400, 0, Width(), Height()).text, 0);
  const uint32_t background = shot[static_cast<size_t>(500) * Width() + 700];
  EXPECT_EQ((background >> 16) & 0xFF, 0u);
  EXPECT_NEAR(static_cast<int>(background & 0xFF), 77, 2);
  engine.SetMLP(&idle, false);
  menu.Removed();
}

// An option page's rows as the Video page has them: a disabled row on top,
// the selected row under it and an ordinary row below. The selected row
// reads as selected at every moment of its pulse: its text's colour stays
// far from the disabled row's and from the ordinary row's. Pulsing its
// white text's opacity down to a quarter once drew it, at the pulse's low,
// in the very grey of the disabled row.
TEST_F(GLMenuTest, TheSelectedRowStandsApartFromDisabledAndOrdinaryRowsThroughItsPulse) {
  PlainMenu menu;
  menu.SetCursorEnabled(0);
  const std::pair<const char16_t*, int32_t> rows[] = {{u"Adapter", 160}, {u"Display mode", 190}, {u"Texture", 220}};
  for (const auto& row : rows) {
    menu.AddWidget(new CountingWidget(row.first));
    menu.widgets.back()->SetPosition(qzIntPoint{100, row.second}, false);
  }
  static_cast<qzWidget*>(menu.widgets[0])->SetEnabled(false);
  menu.defaultSelection = 1;
  engine.PushMLP(&menu, true);
  for (int i = 0; i < 12; ++i) Frame(0.1);  // faded in
  const int lineHeight = static_cast<int>(font->Height());
  // The mean colour of a row's 30 brightest pixels: its letters' own colour.
  auto rowColour = [&](const std::vector<uint32_t>& shot, int top) {
    std::vector<uint32_t> pixels;
    for (int y = top; y < top + lineHeight + 4; ++y)
      for (int x = 96; x < 300; ++x) pixels.push_back(shot[static_cast<size_t>(y) * Width() + x]);
    auto sum = [](uint32_t p) { return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF); };
    std::partial_sort(pixels.begin(), pixels.begin() + 30, pixels.end(),
                      [&](uint32_t a, uint32_t b) { return sum(a) > sum(b); });
    double rgb[3] = {};
    for (int i = 0; i < 30; ++i)
      for (int c = 0; c < 3; ++c) rgb[c] += ((pixels[static_cast<size_t>(i)] >> (16 - 8 * c)) & 0xFF) / 30.0;
    return std::array<double, 3>{rgb[0], rgb[1], rgb[2]};
  };
  auto distance = [](const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
  };
  // A pulse runs from 1 down to 0.25 and back in 0.75 s.
  double nearest = 1e9;
  for (int i = 0; i < 16; ++i) {
    Frame(0.05);
    std::vector<uint32_t> shot;
    ASSERT_TRUE(video->ReadFrontBuffer(shot));
    const auto disabled = rowColour(shot, rows[0].second);
    const auto selected = rowColour(shot, rows[1].second);
    const auto ordinary = rowColour(shot, rows[2].second);
    const double apart = std::min(distance(selected, disabled), distance(selected, ordinary));
    if (apart < nearest) {
      nearest = apart;
      SavePicture("menu_selected_row", shot, Width(), Height());
    }
    EXPECT_GT(distance(selected, disabled), 80.0)
        << "at " << i * 0.05 << " s: selected " << selected[0] << "," << selected[1] << "," << selected[2]
        << ", disabled " << disabled[0] << "," << disabled[1] << "," << disabled[2];
    EXPECT_GT(distance(selected, ordinary), 80.0) << "at " << i * 0.05 << " s";
  }
  engine.SetMLP(&idle, false);
  menu.Removed();
}
