// qzNewPanel: children, focus by click and the panel's frame.
#include "frontend/widgets/panel.h"

#include "engine/input/input.h"
#include "framework/core/engine.h"

// Passes input, updates and drawing on to child widgets, and decides which panel holds the focus
// after a click. HandleInput treats the panel's own scrolling and focus first and then calls the
// children, so a child that takes the same click can push itself on top of the panel chosen here.
// Draw sets the clip, draws the background and scroll bar, and then the children over them.
qzNewPanel::qzNewPanel() {
  isContainer = 1;
  border.SetColour(1.0f, 1.0f, 0.0f, 1.0f);
}

// The panel keeps only the pointer, so the widget must outlive its place in children. Add it once;
// the list is not checked for duplicates.
void qzNewPanel::AddChild(qzNewWidget* widget) {
  if (!widget) return;
  children.push_back(widget);
  widget->placement.SetParent(this);
}

// Overwrites each direct child's own flag: a child hidden by itself shows again after switching
// off and on.
void qzNewPanel::SetVisibleAll(uint8_t on) {
  SetVisible(on);
  for (qzNewWidget* child : children) child->SetVisible(on);
}

void qzNewPanel::SetEnabledAll(uint8_t on) {
  SetEnabled(on);
  for (qzNewWidget* child : children) child->SetEnabled(on);
}

void qzNewPanel::HandleInput(qzWidgetContext& context) {
  if (!enabled || !context.stack || context.stack->Empty() || placement.IsParentDragging()) return;
  ScrollInput(context);
  // The size test keeps the last panel on the stack, as all handling here stops once the stack is
  // empty.
  if (viewRegion.pressedOutside && IsFocusTop(context) && context.stack->Size() > 1) {
    context.stack->Pop();
    viewRegion.pressedOutside = 0;
  }
  if (viewRegion.clicked && focusOnClick) {
    viewRegion.clicked = 0;
    const qzIntPoint mouse = g_engine->Input()->MousePosition();
    FocusByClick(context, qzVector2{static_cast<float>(mouse.x), static_cast<float>(mouse.y)});
  }
  // Every child, enabled or not: each checks its own flags. Indexed, as a
  // handler may add children.
  for (size_t i = 0; i < children.size(); ++i) children[i]->HandleInput(context);
}

void qzNewPanel::FocusByClick(qzWidgetContext& context, const qzVector2& point) {
  qzNewPanel* found = this;
  for (bool descended = true; descended;) {
    descended = false;
    // The first match in the order of adding wins where panels overlap.
    for (qzNewWidget* child : found->children) {
      auto* panel = child->isContainer ? dynamic_cast<qzNewPanel*>(child) : nullptr;
      if (panel && panel->ClipRect().Contains(point)) {
        found = panel;
        descended = true;
        break;
      }
    }
  }
  qzFocusStack& stack = *context.stack;
  if (stack.Top() == found) return;
  // A focused text box or list sits above its panel, so both must go. With panel A and its box on
  // the stack, a click in panel B leaves just B in their place.
  if (stack.Top() && !stack.Top()->isContainer) stack.Pop();
  stack.Pop();
  stack.Push(found);
}

void qzNewPanel::Update(qzWidgetContext& context) {
  if (!enabled || !context.stack || context.stack->Empty()) return;
  // Unlike input, updates are withheld from disabled children.
  for (size_t i = 0; i < children.size(); ++i)
    if (children[i]->IsEnabled()) children[i]->Update(context);
}

void qzNewPanel::Draw(qzWidgetContext& context) {
  if (!visible || !context.stack || context.stack->Empty()) return;
  if (borderShown) {
    // A frame of four strips around the view: a filled rectangle would show
    // through a see-through background image.
    const qzVector2 at = placement.GetDrawPosition();
    const float w = placement.width, h = placement.height, b = borderWidth;
    border.Draw({at.x - b, at.y - b}, {w + 2.0f * b, b});
    border.Draw({at.x - b, at.y + h}, {w + 2.0f * b, b});
    border.Draw({at.x - b, at.y}, {b, h});
    border.Draw({at.x + w, at.y}, {b, h});
  }
  // On false no viewport was set, so leaving without EndClip is right.
  if (!BeginClip()) return;
  qzNewScrollArea::Draw(context);
  for (size_t i = 0; i < children.size(); ++i)
    if (children[i]->IsVisible()) children[i]->Draw(context);
  EndClip();
}
