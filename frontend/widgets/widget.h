// qzNewWidget, the base of the front end's widget toolkit, its key triggers
// and the six GUI messages by which widgets report to their owner panel.
// The hub, the high-score panel, the host browsers and the lobby are built
// from these widgets.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/type_record.h"
#include "frontend/widgets/widget_parts.h"

class qzNewPanel;

QZ_MESSAGE(qzItemClicked);
QZ_MESSAGE(qzItemStateChanged);
QZ_MESSAGE(qzItemDoubleClicked);
// These three names end in "Message" themselves.
QZ_MESSAGE(qzKeyUpMessage);
QZ_MESSAGE(qzKeyDownMessage);
QZ_MESSAGE(qzKeyPressedMessage);

struct qzItemClicked {
  int32_t id;
};
struct qzItemStateChanged {
  int32_t id;
  int32_t value;  // the selected row; not set for a text box
  uint8_t flag;   // text boxes: 1 confirmed, 0 the focus left
};
struct qzItemDoubleClicked {
  int32_t id;
};
struct qzKeyUpMessage {
  int32_t id;
  int32_t code;
};
struct qzKeyDownMessage {
  int32_t id;
  int32_t code;
};
struct qzKeyPressedMessage {
  int32_t id;
  int32_t code;
};
static_assert(sizeof(qzItemClicked) == 4 && sizeof(qzItemStateChanged) == 12 && sizeof(qzKeyUpMessage) == 8,
              "GUI message payload sizes");

enum : int32_t {
  qzTriggerUp = 0,    // the input went up this frame
  qzTriggerDown = 1,  // the input went down this frame
  qzTriggerHeld = 2,  // every frame while it is held
};

struct qzWidgetKeyTrigger {
  int32_t mode = qzTriggerDown;
  int32_t code = -1;
  qzWideString sound;  // empty: none
};

class qzNewWidget {
 public:
  // Takes the next number of the program-wide widget counter.
  qzNewWidget();
  // Copies keep the source's widget ID.
  qzNewWidget(const qzNewWidget&) = default;
  qzNewWidget& operator=(const qzNewWidget&) = default;
  virtual ~qzNewWidget() = default;

  // The base runs the key triggers.
  virtual void HandleInput(qzWidgetContext& context);
  virtual void Update(qzWidgetContext& context) { (void)context; }
  virtual void Draw(qzWidgetContext& context) { (void)context; }
  // Scroll areas also recompute their clip rectangle.
  virtual void SetPosition(float x, float y) { placement.SetPosition(x, y); }
  virtual void SetSize(float w, float h) { placement.SetSize(w, h); }

  void SetOwner(qzNewPanel* panel) { owner = panel; }
  qzNewPanel* GetOwner() const { return owner; }
  void SetEnabled(uint8_t on) { enabled = on; }
  bool IsEnabled() const { return enabled != 0; }
  void SetVisible(uint8_t on) { visible = on; }
  bool IsVisible() const { return visible != 0; }
  void Enable(uint8_t on) { SetEnabled(on); }
  void Show(uint8_t on) { SetVisible(on); }
  int32_t GetId() const { return id; }
  void AddKeyTrigger(int32_t mode, int32_t code, const qzWideString& sound = qzWideString());

  // Key triggers fire only with the root panel alone on the focus stack.
  void RunKeyTriggers(qzWidgetContext& context);
  bool IsFocusTop(const qzWidgetContext& context) const { return context.stack && context.stack->Top() == this; }
  // Hands the payload to the owner panel at once; nothing without an owner.
  void SendMessage(const qzTypeRecord& message, void* payload, int32_t size);
  void SendClicked();
  void SendStateChanged(int32_t value, uint8_t flag);

  // The counter's next value, for tests that need to know it.
  static int32_t NextId();

  qzWidgetPlacement placement;
  qzNewImage image;
  uint8_t enabled = 1;
  uint8_t visible = 1;
  qzNewPanel* owner = nullptr;
  uint8_t isContainer = 0;
  int32_t id = 0;
  std::vector<qzWidgetKeyTrigger> keyTriggers;
};

// A toolkit sound at the menu sounds' volume; an empty name plays nothing.
void PlayWidgetSound(const qzWideString& name);
