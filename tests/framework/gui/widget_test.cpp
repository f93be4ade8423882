// Engine widgets: hit tests with the disabled click sound, the highlight
// pulse, the back button, the slider and its preview sound, option lists and
// key-binding capture.
#include "framework/gui/widget.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/input/di8_input.h"
#include "engine/sound/sound_instance.h"
#include "framework/gui/key_bind_widget.h"
#include "framework/gui/option_list.h"
#include "framework/gui/slider.h"
#include "sys/event_injection.h"
#include "tests/engine/gui/gui_fixture.h"

namespace {

class CountingButton : public qzTextWidget {
 public:
  CountingButton() : qzTextWidget(u"Button", nullptr) {}
  void Activate(int32_t kind) override { activations.push_back(kind); }
  std::vector<int32_t> activations;
};

// Records every change it is offered.
template <class T>
class NotingValue : public qzWidgetValue<T> {
 public:
  using qzWidgetValue<T>::qzWidgetValue;
  void OnChange(T& value) override { offered.push_back(value); }
  std::vector<T> offered;
};

class WidgetTest : public GuiTest {
 protected:
  void Step(qzMenuItem& widget, std::initializer_list<int32_t> pressed, float seconds = 0.02f) {
    input.pressed = pressed;
    widget.HandleInput(input.mouse);
    widget.Update(seconds);
    input.pressed.clear();
    input.motion = qzVector3();
  }
};

}  // namespace

TEST_F(WidgetTest, ClickingADisabledWidgetSoundsFalseAndDoesNothing) {
  CountingButton button;
  button.SetPosition(qzIntPoint{50, 40}, false);
  input.mouse = qzIntPoint{52, 45};
  Step(button, {kInputMouseButton0});
  EXPECT_EQ(button.activations, std::vector<int32_t>{qzActivateLeftClick});
  button.SetEnabled(false);
  Step(button, {kInputMouseButton0});
  EXPECT_EQ(button.activations.size(), 1u);
  EXPECT_EQ(audio->Count("False.WAV"), 1);
  // Outside the widget no sound; other buttons and Enter activate without a hit test.
  button.SetEnabled(true);
  input.mouse = qzIntPoint{0, 0};
  Step(button, {kInputMouseButton0, kInputMouseButton0 + 2});
  Step(button, {kKeyNumpadEnter});
  EXPECT_EQ(button.activations, (std::vector<int32_t>{qzActivateLeftClick, qzActivateOtherButton, qzActivateKey}));
  EXPECT_EQ(audio->Count("False.WAV"), 1);
}

TEST_F(WidgetTest, FocusMovesTheHitAreaAndPulsesTheHighlight) {
  CountingButton button;
  button.SetPosition(qzIntPoint{300, 200}, true);  // centred on x 300
  const int32_t width = static_cast<int32_t>(font->Measure(u"Button"));
  EXPECT_EQ(button.hitRect.left, 300 - width / 2);
  EXPECT_EQ(button.rect.bottom - button.rect.top, 24);
  EXPECT_TRUE(button.HitTest(qzIntPoint{button.hitRect.left, button.hitRect.top}));
  ASSERT_TRUE(button.SetFocus(true));
  // Focused: drawn and hit two pixels left and down.
  EXPECT_FALSE(button.HitTest(qzIntPoint{button.hitRect.right - 1, button.hitRect.top}));
  EXPECT_TRUE(button.HitTest(qzIntPoint{button.hitRect.left - 2, button.hitRect.top + 2}));

  for (int i = 0; i < 3; ++i) button.Update(0.1f);
  EXPECT_NEAR(button.pulse, 0.4f, 1e-4);
  button.Update(0.1f);  // bottoms out at 0.25 and rises again in the same step
  EXPECT_NEAR(button.pulse, 0.45f, 1e-4);
  EXPECT_TRUE(button.pulseRising);
  button.SetFocus(false);
  button.Update(0.05f);  // unfocused it returns at 4 per second
  EXPECT_NEAR(button.pulse, 0.65f, 1e-4);
  button.Update(0.1f);
  EXPECT_EQ(button.pulse, 1.0f);
  EXPECT_FALSE(button.pulseRising);

  // A label refuses the focus; a disabled widget refuses it even when forced.
  qzLabel label(u"Label", true, nullptr);
  EXPECT_FALSE(label.SetFocus(true));
  button.widgetFlags &= ~qzWidgetFocusable;
  EXPECT_FALSE(button.SetFocus(true));
  button.itemFlags |= qzItemForced;
  EXPECT_TRUE(button.SetFocus(true));
  button.SetEnabled(false);
  EXPECT_FALSE(button.IsFocused());
  EXPECT_FALSE(button.SetFocus(true));
}

TEST_F(WidgetTest, BackButtonReturnsToThePreviousScreen) {
  MLP previous;
  engine.SetMLP(&previous, false);
  engine.SetMLP(&idle, false);
  NotingValue<bool> pressed;
  qzBackButton back(u"Back", &pressed);
  EXPECT_EQ(pressed.widget, &back);
  back.Activate(qzActivateKey);
  EXPECT_EQ(engine.CurrentMLP(), &previous);
  EXPECT_EQ(pressed.offered, (std::vector<bool>{false, true}));
  EXPECT_TRUE(pressed.value);
  EXPECT_EQ(audio->Count("Back.WAV"), 1);
  engine.SetMLP(&idle, false);
}

TEST_F(WidgetTest, SliderFollowsTheArrowsAndItsPreviewDiesAway) {
  NotingValue<float> volume(0.2f);
  qzSlider slider(u"Volume", &volume);
  EXPECT_EQ(volume.offered, std::vector<float>{0.2f});
  qzSoundInstance* preview = qzSlider::PreviewSound();
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->Parent(), &engine.EffectsVolume());

  input.held = {205};
  for (int i = 0; i < 25; ++i) {
    Frame(0.02);  // the smoothed frame time the slider steps by
    slider.HandleInput(input.mouse);
    slider.Update(0.02f);
  }
  EXPECT_NEAR(slider.Value(), 0.7f, 0.01f);
  EXPECT_TRUE(preview->IsPlaying());
  EXPECT_NEAR(preview->Pitch(), 1.7f, 0.01f);
  input.held.clear();
  // The fade falls by 10 per second from the last change: silent within 0.1 s.
  for (int i = 0; i < 3; ++i) slider.Update(0.02f);
  EXPECT_TRUE(preview->IsPlaying());
  for (int i = 0; i < 2; ++i) slider.Update(0.02f);
  EXPECT_FALSE(preview->IsPlaying());
  EXPECT_EQ(qzSlider::PreviewFade(), 0.0f);

  // Values stay within 0 and 1; a click on the bar sets the value there.
  slider.SetValue(3.0f);
  EXPECT_EQ(slider.Value(), 1.0f);
  const qzIntRect bar = slider.BarRect();
  ASSERT_GT(bar.right, bar.left);
  input.mouse = qzIntPoint{bar.left + (bar.right - bar.left) / 4, bar.top};
  input.held = {kInputMouseButton0};
  slider.HandleInput(input.mouse);
  EXPECT_NEAR(slider.Value(), 0.25f, 0.01f);
  input.held.clear();
  slider.SetFocus(false);
  EXPECT_FALSE(preview->IsPlaying());
}

TEST_F(WidgetTest, OptionListsSkipDisabledOptionsAndWrap) {
  NotingValue<int32_t> choice(0);
  qzOptionList list(u"Detail", {u"Low", u"Medium", u"High"}, &choice, nullptr);
  list.SetOptionEnabled(1, false);
  list.Next();
  EXPECT_EQ(choice.value, 2);
  list.Next();
  EXPECT_EQ(choice.value, 0);
  list.Previous();
  EXPECT_EQ(choice.value, 2);
  list.wrap = false;
  list.Next();
  EXPECT_EQ(choice.value, 2);
  EXPECT_EQ(audio->Count("Click.WAV"), 3);
  list.Activate(qzActivateRightClick);
  EXPECT_EQ(choice.value, 0);
  list.Activate(qzActivateOtherButton);
  EXPECT_EQ(choice.value, 0);
  EXPECT_TRUE(list.changed);
  // The option text answers the mouse like the label.
  list.SetPosition(qzIntPoint{10, 10}, false);
  EXPECT_TRUE(list.HitTest(qzIntPoint{10 + 250 + 1, 12}));
  EXPECT_FALSE(list.HitTest(qzIntPoint{10 + 250 + 200, 12}));
}

TEST_F(WidgetTest, KeyBindingCapturesIntoTheEditedColumn) {
  NotingValue<qzKeyBinding> binding;
  qzKeyBindWidget widget(u"Accelerate", &binding);
  qzMenuScreen menu(u"keys", u"");
  engine.SetMLP(&menu, false);
  qzKeyBindWidget::SetEditedColumn(0);

  widget.Activate(qzActivateKey);
  EXPECT_TRUE(widget.Capturing());
  EXPECT_EQ(menu.keysEnabled, 0);
  EXPECT_EQ(menu.cursorEnabled, 0);
  input.pressed = {30};
  widget.HandleInput(input.mouse);
  EXPECT_FALSE(widget.Capturing());
  EXPECT_EQ(menu.keysEnabled, 1);
  EXPECT_EQ(binding.value.firstCode, 30);
  EXPECT_EQ(binding.value.firstName, u"Key 30");

  // The same key in the second column leaves it unbound.
  qzKeyBindWidget::SetEditedColumn(1);
  widget.Activate(qzActivateKey);
  widget.HandleInput(input.mouse);
  EXPECT_EQ(binding.value.secondCode, -1);
  EXPECT_EQ(binding.value.secondName, u"None");
  EXPECT_EQ(binding.value.firstCode, 30);

  // Mouse movement to the right binds 264; nothing at all keeps capturing.
  input.pressed.clear();
  widget.Activate(qzActivateKey);
  widget.HandleInput(input.mouse);
  EXPECT_TRUE(widget.Capturing());
  input.motion = qzVector3(10.0f, 0.0f, 0.0f);
  widget.HandleInput(input.mouse);
  EXPECT_EQ(binding.value.secondCode, 264);
  input.motion = qzVector3();

  // Delete unbinds the edited column; the model hears every commit.
  const size_t commits = binding.offered.size();
  input.pressed = {211};
  widget.HandleInput(input.mouse);
  EXPECT_EQ(binding.value.secondCode, -1);
  EXPECT_EQ(binding.offered.size(), commits + 1);
  input.pressed.clear();
  engine.SetMLP(&idle, false);
}

// Enter starts a capture; a key pressed right after it that a slow frame
// reads together with the Enter is captured in that frame, since the next
// frame never sees it. A key pressed before the Enter is no answer to it.
TEST_F(WidgetTest, AKeyPressedAfterTheEnterInOneFrameIsCaptured) {
  const struct {
    const char* what;
    uint32_t enterAt, keyAt;
    int32_t bound;  // -1: still capturing
  } cases[] = {
      {"Q 50 ms after Enter", 1000, 1050, 16},
      {"Q 50 ms before Enter", 1000, 950, -1},
      {"Q at the same moment: no telling which came first", 1000, 1000, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NotingValue<qzKeyBinding> binding;
    qzKeyBindWidget widget(u"Accelerate", &binding);
    qzMenuScreen menu(u"keys", u"");
    engine.SetMLP(&menu, false);
    qzKeyBindWidget::SetEditedColumn(0);
    input.pressed = {kKeyReturn, 16};
    input.pressTimes = {{kKeyReturn, {c.enterAt}}, {16, {c.keyAt}}};
    widget.HandleInput(input.mouse);
    EXPECT_EQ(widget.Capturing(), c.bound < 0);
    EXPECT_EQ(binding.value.firstCode, c.bound);
    EXPECT_EQ(menu.keysEnabled, c.bound < 0 ? 0 : 1);
    input.pressed.clear();
    input.pressTimes.clear();
    engine.SetMLP(&idle, false);
  }
}

TEST_F(WidgetTest, LongBindingNamesAreCutToTheColumn) {
  qzKeyBindWidget widget(u"Fire", nullptr);
  const qzWideString name(60, u'M');
  ASSERT_GT(font->Measure(name), 300.0f);
  const qzWideString shown = widget.ShownName(name);
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(shown.substr(shown.size() - 3), u"...");
  EXPECT_LE(font->Measure(shown), 150.0f + font->Measure(u"..."));
  EXPECT_GT(font->Measure(shown.substr(0, shown.size() - 3) + u"M"), 150.0f);
  EXPECT_EQ(widget.ShownName(u"Space"), u"Space");
}

// On the platform's input a press and its release that fall between two
// frames leave the button up for the frame that reads them: the slider still
// takes the click on its bar, and the arrow tapped, as down for that frame.
class SliderOnPlatformInput : public OnPlatformInput<GuiTest> {};

TEST_F(SliderOnPlatformInput, AClickOrATapBetweenTwoFramesMovesIt) {
  window->clientRect = qzIntRect{0, 0, window->width, window->height};
  NotingValue<float> volume(0.5f);
  qzSlider slider(u"Volume", &volume);
  const qzIntRect bar = slider.BarRect();
  ASSERT_GT(bar.right, bar.left);
  const qzIntPoint quarter{bar.left + (bar.right - bar.left) / 4, bar.top + 1};
  sysInjectMouseMotion(quarter.x, quarter.y, 1, 1);
  sysInjectMouseButton(0, true);
  sysInjectMouseButton(0, false);
  Frame(0.1);
  ASSERT_FALSE(engine.Input()->Held(kInputMouseButton0));
  slider.HandleInput(engine.Input()->MousePosition());
  EXPECT_NEAR(slider.Value(), 0.25f, 0.01f) << "the click on the bar";

  sysInjectKey(kKeyRight, true);
  sysInjectKey(kKeyRight, false);
  Frame(0.1);
  slider.HandleInput(engine.Input()->MousePosition());
  EXPECT_GT(slider.Value(), 0.26f) << "the tap of Right";
  slider.SetFocus(false);
}
