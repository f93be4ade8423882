// The widget base: IDs, key triggers and sending GUI messages.
#include "frontend/widgets/widget.h"

#include "engine/input/input.h"
#include "framework/core/engine.h"
#include "framework/gui/widget.h"
#include "frontend/widgets/panel.h"

namespace {

// Only ever counts up, so an ID is not handed out again when its widget is destroyed; two widgets
// share one only through copying.
int32_t g_nextWidgetId = 0;

}  // namespace

qzNewWidget::qzNewWidget() : id(g_nextWidgetId++) {}

int32_t qzNewWidget::NextId() { return g_nextWidgetId; }

void qzNewWidget::HandleInput(qzWidgetContext& context) { RunKeyTriggers(context); }

void qzNewWidget::AddKeyTrigger(int32_t mode, int32_t code, const qzWideString& sound) {
  keyTriggers.push_back(qzWidgetKeyTrigger{mode, code, sound});
}

// The stack size check silences shortcuts while a text field or another widget has been pushed
// above the root panel, so typing a letter does not also fire a trigger.
void qzNewWidget::RunKeyTriggers(qzWidgetContext& context) {
  if (!owner || !context.stack || context.stack->Size() != 1) return;
  qzInput* input = g_engine ? g_engine->Input() : nullptr;
  if (!input) return;
  // Goes by index and reads the size anew each time, because a handler may add or remove triggers
  // during the loop and would invalidate iterators.
  for (size_t i = 0; i < keyTriggers.size(); ++i) {
    // Copied: a handler may change the widget's triggers.
    const qzWidgetKeyTrigger trigger = keyTriggers[i];
    // One payload serves all three modes, since the three key messages have the same two members
    // in the same order.
    qzKeyUpMessage payload{id, trigger.code};
    switch (trigger.mode) {
      case qzTriggerUp:
        if (!input->Released(trigger.code)) break;
        PlayWidgetSound(trigger.sound);
        SendMessage(qzKeyUpMessageMessage, &payload, sizeof payload);
        break;
      case qzTriggerDown:
        if (!input->Pressed(trigger.code)) break;
        PlayWidgetSound(trigger.sound);
        SendMessage(qzKeyDownMessageMessage, &payload, sizeof payload);
        break;
      case qzTriggerHeld:
        if (!input->Held(trigger.code)) break;
        SendMessage(qzKeyPressedMessageMessage, &payload, sizeof payload);
        PlayWidgetSound(trigger.sound);
        break;
      default: break;
    }
    if (keyTriggers.size() <= i) break;
  }
}

// The owner's handler runs inside this call. The senders here pass a payload from their own stack
// frame, so a handler must copy whatever it wants to keep.
void qzNewWidget::SendMessage(const qzTypeRecord& message, void* payload, int32_t size) {
  if (!owner) return;
  // Named once, so the console's message dumps can print it.
  if (!qzMessageNames().Find(message.id)) qzMessageNames().Add(message.id, message.name);
  owner->HandleMessage(message.id, payload, size, 0);
}

void qzNewWidget::SendClicked() {
  qzItemClicked payload{id};
  SendMessage(qzItemClickedMessage, &payload, sizeof payload);
}

void qzNewWidget::SendStateChanged(int32_t value, uint8_t flag) {
  // Value-initialised, so every member has a defined value before the handler reads it.
  qzItemStateChanged payload{};
  payload.id = id;
  payload.value = value;
  payload.flag = flag;
  SendMessage(qzItemStateChangedMessage, &payload, sizeof payload);
}

void PlayWidgetSound(const qzWideString& name) {
  if (!name.empty()) PlayMenuSound(name.c_str());
}
