// Input-frame scripts on a screen of toolkit widgets (nested panels, buttons,
// a text field, an edit box, both lists): each frame takes the mouse, its
// buttons, a key, a typed character, the wheel and the frame time from the
// bytes. After every frame the carets stay within their texts, the texts
// within their lengths, the scroll offsets within their bounds and the
// selections on a row or -1.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>

#include "frontend/widgets/button.h"
#include "frontend/widgets/list_box.h"
#include "frontend/widgets/panel.h"
#include "frontend/widgets/text_box.h"
#include "fuzz/fuzz_engine.h"
#include "render/video/sprite_batcher.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void CheckScroll(const qzNewScrollArea& area) {
  Check(area.scrollY <= 0.0f);
  Check(area.scrollY >= area.placement.height - area.contentHeight - 0.01f);
}

class Screen : public MLP {
 public:
  Screen() {
    opacity = 1.0f;
    root.SetSize(800, 600);
    stack.Push(&root);
    Place(root, outer, 20, 20, 360, 260);
    outer.SetContentSize(360, 900);
    outer.focusOnClick = 1;
    Place(outer, inner, 10, 10, 150, 100);
    Place(outer, button, 10, 130, 120, 40);
    button.SetCaption(0, u"Go");
    button.AddKeyTrigger(qzTriggerDown, 30, u"Click.WAV");
    Place(inner, field, 10, 10, 130, 24);
    field.maxLength = 12;
    field.filter = 0;
    Place(root, box, 20, 300, 300, 24);
    box.maxLength = 10;
    Place(root, list, 420, 20, 300, 200);
    for (int i = 0; i < 12; ++i) list.InsertItem(qzNewListItem(u"item", nullptr, i % 4 != 1), -1);
    Place(root, table, 420, 300, 300, 200);
    table.GetColumn(0)->sortable = 1;
    for (int i = 0; i < 9; ++i) {
      qzNewColumnRow row(2);
      row.cells[0].text.SetText(i % 2 ? u"7" : u"x");
      row.selectable = i % 3 != 2;
      table.AddRow(row);
    }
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
    batcher->SetVirtualResolution(800, 600);
    qzWidgetContext context{&stack, 0.0f};
    root.Draw(context);
    batcher->ResetVirtualResolution();
  }
  void CheckAll() {
    Check(field.caret >= 0 && static_cast<size_t>(field.caret) <= field.GetText().size());
    Check(field.GetText().size() <= static_cast<size_t>(field.maxLength));
    qzWideString text;
    box.GetText(text);
    Check(text.size() <= static_cast<size_t>(box.maxLength));
    const qzNewScrollArea* areas[] = {&root, &outer, &inner, &list, &table};
    for (const qzNewScrollArea* area : areas) CheckScroll(*area);
    Check(list.selection >= -1 && list.selection < static_cast<int32_t>(list.items.size()));
    Check(table.selection >= -1 && table.selection < static_cast<int32_t>(table.rows.size()));
  }

  qzFocusStack stack;
  qzNewPanel root, outer, inner;
  qzNewButton button;
  qzNewTextField field;
  qzNewEditBox box;
  qzNewListBox list;
  qzNewColumnList table;

 private:
  template <class W>
  void Place(qzNewPanel& parent, W& widget, float x, float y, float w, float h) {
    parent.AddChild(&widget);
    widget.SetOwner(&root);
    widget.SetPosition(x, y);
    widget.SetSize(w, h);
  }
};

// Keys the widgets read: arrows, Home, End, Delete, Backspace, Return,
// keypad Enter, A, and the mouse buttons.
const int32_t kKeys[] = {200, 208, 203, 205, 199, 207, 211, 14, 28, 156, 30, 255, 256};

}  // namespace

namespace {

FuzzEngine* fuzz = nullptr;

}  // namespace

// The engine and its window are made once, before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz = new FuzzEngine("corvantis_toolkit_fuzz", {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  GuiInput& input = fuzz->input;
  input.Clear();
  Screen* screen = new Screen;
  fuzz->engine.SetMLP(screen, false);
  // Eight bytes a frame: x, y (scaled to the screen), buttons held, a key,
  // a typed character, the wheel, the frame time.
  for (size_t at = 0; at + 8 <= size && at < 8 * 200; at += 8) {
    const uint8_t* f = data + at;
    input.mouse = qzIntPoint{(f[0] | (f[1] & 3) << 8) * 800 / 1024, f[2] * 600 / 256};
    input.held.clear();
    if (f[3] & 1) input.held.insert(255);
    if (f[3] & 2) input.held.insert(256);
    if (f[4] < 2 * sizeof kKeys / sizeof kKeys[0]) input.nextPressed.insert(kKeys[f[4] / 2]);
    if (f[5] >= 32) input.OnCharacter(static_cast<char16_t>(f[5] < 128 ? f[5] : f[5] + 0x100));
    if (f[5] == 8) input.OnCharacter(8);
    input.motion = qzVector3(0, 0, static_cast<float>(static_cast<int8_t>(f[6])));
    fuzz->Frame(1000 + f[7] * 2000);
    screen->CheckAll();
  }
  fuzz->engine.SetMLP(&fuzz->idle, false);
  delete screen;
  return 0;
}
