// A screen hosting a toolkit panel in the GUI test engine: the root panel
// logs every GUI message its widgets send, frames run the panel's input,
// update and drawing, and the test scripts mouse, keys and text per frame.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "frontend/widgets/button.h"
#include "frontend/widgets/list_box.h"
#include "frontend/widgets/panel.h"
#include "frontend/widgets/text_box.h"
#include "render/video/sprite_batcher.h"
#include "tests/engine/gui/gui_fixture.h"

// Logs the GUI messages it receives as "clicked 7", "state 7 2 0",
// "double 7", "down 7 30", "up 7 30", "held 7 30".
class RecordingPanel : public qzNewPanel {
  QZ_DECLARE_DISPATCH(RecordingPanel, qzNewPanel)

 public:
  RecordingPanel() {
    QZ_REGISTER_HANDLER(s_messages, qzItemClickedMessage.id, (Log<qzItemClicked, &Clicked>));
    QZ_REGISTER_HANDLER(s_messages, qzItemStateChangedMessage.id, (Log<qzItemStateChanged, &State>));
    QZ_REGISTER_HANDLER(s_messages, qzItemDoubleClickedMessage.id, (Log<qzItemDoubleClicked, &Double>));
    QZ_REGISTER_HANDLER(s_messages, qzKeyUpMessageMessage.id, (Log<qzKeyUpMessage, &Key<qzKeyUpMessage, 'u'>>));
    QZ_REGISTER_HANDLER(s_messages, qzKeyDownMessageMessage.id, (Log<qzKeyDownMessage, &Key<qzKeyDownMessage, 'd'>>));
    QZ_REGISTER_HANDLER(s_messages, qzKeyPressedMessageMessage.id,
                        (Log<qzKeyPressedMessage, &Key<qzKeyPressedMessage, 'h'>>));
  }

  // The messages of this frame and before, then forgotten.
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(log);
    return out;
  }

  std::vector<std::string> log;

 private:
  template <class P, std::string (*Describe)(const P&)>
  static int32_t Log(RecordingPanel& panel, void* data, int32_t size, int32_t) {
    EXPECT_EQ(size, static_cast<int32_t>(sizeof(P)));
    panel.log.push_back(Describe(*static_cast<const P*>(data)));
    return 1;
  }
  static std::string Clicked(const qzItemClicked& p) { return "clicked " + std::to_string(p.id); }
  static std::string State(const qzItemStateChanged& p) {
    return "state " + std::to_string(p.id) + " " + std::to_string(p.value) + " " + std::to_string(p.flag);
  }
  static std::string Double(const qzItemDoubleClicked& p) { return "double " + std::to_string(p.id); }
  template <class P, char kind>
  static std::string Key(const P& p) {
    const char* names[] = {"up", "down", "held"};
    const char* name = kind == 'u' ? names[0] : kind == 'd' ? names[1] : names[2];
    return std::string(name) + " " + std::to_string(p.id) + " " + std::to_string(p.code);
  }
};

// The state object that runs the root panel.
class ToolkitScreen : public MLP {
 public:
  ToolkitScreen() {
    SetName(u"toolkit");
    opacity = 1.0f;
    root.SetSize(800.0f, 600.0f);
    root.borderShown = 0;
    root.image.SetColour(0.0f, 0.0f, 0.2f, 1.0f);
    stack.Push(&root);
  }
  void HandleInput() override {
    qzWidgetContext context{&stack, 0.0f};
    root.HandleInput(context);
  }
  void Update() override {
    qzWidgetContext context{&stack, g_engine->FrameTime()};
    root.Update(context);
  }
  void Render() override {
    qzSpriteBatcher* batcher = g_engine->SpriteBatcher();
    batcher->SetVirtualResolution(800.0f, 600.0f);
    qzWidgetContext context{&stack, 0.0f};
    root.Draw(context);
    batcher->ResetVirtualResolution();
  }

  qzFocusStack stack;
  RecordingPanel root;
};

class ToolkitTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    WriteSound("Audio/MouseOver.wav");
    screen = std::make_unique<ToolkitScreen>();
    engine.SetMLP(screen.get(), false);
    HoverSoundTimer() = 10.0f;
  }
  void TearDown() override {
    engine.SetMLP(&idle, false);
    screen.reset();
    GuiTest::TearDown();
  }

  // Adds the widget to the root panel, which also hears its messages.
  template <class W>
  W& Add(W& widget, float x, float y, float w, float h) {
    screen->root.AddChild(&widget);
    widget.SetOwner(&screen->root);
    widget.SetPosition(x, y);
    widget.SetSize(w, h);
    return widget;
  }
  void MouseTo(int x, int y) { input.mouse = qzIntPoint{x, y}; }
  // The left button goes down in the next frame and stays held.
  void LeftDown() {
    input.Press({kInputMouseButton0});
    input.held.insert(kInputMouseButton0);
  }
  void LeftUp() { input.held.erase(kInputMouseButton0); }
  std::vector<std::string> Messages() { return screen->root.Take(); }

  // Runs each case on a fresh screen with the mouse released, no keys, and
  // no sounds noted yet.
  struct EdgeCase {
    const char* name;
    std::function<void()> check;
  };
  void RunEdgeCases(const std::vector<EdgeCase>& cases) {
    for (const EdgeCase& c : cases) {
      SCOPED_TRACE(c.name);
      Fresh();
      c.check();
      Fresh();
    }
  }
  void Fresh() {
    engine.SetMLP(&idle, false);
    screen = std::make_unique<ToolkitScreen>();
    engine.SetMLP(screen.get(), false);
    input.held.clear();
    input.nextPressed.clear();
    input.nextReleased.clear();
    input.motion = qzVector3();
    HoverSoundTimer() = 10.0f;
    audio->played.clear();
    Frame();
  }
  qzFocusStack& Stack() { return screen->stack; }

  std::unique_ptr<ToolkitScreen> screen;
};
