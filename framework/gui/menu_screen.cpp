/*
 * Runs a menu screen as a state of the engine. HandleInput turns mouse, wheel and keys into a
 * selection and passes the frame's input on to the selected widget; Update then advances the
 * widgets and draws the menu into an offscreen target, which Render stretches over the viewport
 * with the cursor on top. Enter takes a target and depth surface from the shared pools and Removed
 * gives them back once the uses are counted down, while Leave only drops the background and the
 * focus. The cursor picture and both pools belong to all screens together and live until
 * ReleaseShared.
 */
#include "framework/gui/menu_screen.h"

#include <algorithm>

#include "engine/input/input.h"
#include "engine/log/log_hub.h"
#include "framework/core/engine.h"
#include "render/video/depth_stencil.h"
#include "render/video/sprite_batcher.h"
#include "render/video/texture.h"

namespace {

// Side of the target texture and of the depth surface. The two pools are filled and emptied
// independently, so any pooled depth surface has to fit any pooled target.
constexpr int32_t kTargetSize = 1024;
constexpr int32_t kDepthFormatD24S8 = 11;

// Loaded by the first screen constructed while there is a video, then shared by the later ones.
qzTexture* g_cursor = nullptr;
std::vector<qzTexture*> g_targetPool;
std::vector<qzDepthStencil*> g_depthPool;

qzRect ViewportRect(qzVideo* video) { return video->Viewport(); }

}  // namespace

qzTexture* qzMenuScreen::CursorTexture() { return g_cursor; }
size_t qzMenuScreen::PooledTargetCount() { return g_targetPool.size(); }

// Frees only what lies in the pools; a target that a screen still holds stays with that screen.
// The cursor comes back when the next screen is constructed.
void qzMenuScreen::ReleaseShared() {
  delete g_cursor;
  g_cursor = nullptr;
  for (qzTexture* target : g_targetPool) delete target;
  for (qzDepthStencil* depth : g_depthPool) delete depth;
  g_targetPool.clear();
  g_depthPool.clear();
}

qzMenuScreen::qzMenuScreen(const qzWideString& name, const qzWideString& background) : backgroundName(background) {
  SetName(name);
  if (!g_cursor && g_engine && g_engine->Video()) g_cursor = g_engine->Video()->LoadTexture(u"Mouse.QZT");
}

qzMenuScreen::~qzMenuScreen() {
  // The screen owns its widgets, so nobody else may delete one that has been added.
  for (qzMenuItem*& widget : widgets) {
    delete widget;
    widget = nullptr;
  }
  delete background_;
  // A target still held goes back to the pool rather than being lost.
  if (renderTarget_) g_targetPool.push_back(renderTarget_);
  if (depthStencil_) g_depthPool.push_back(depthStencil_);
}

void qzMenuScreen::AddWidget(qzMenuItem* widget) { widgets.push_back(widget); }

// The widget must have been added already, as an index outside the list is ignored. The pointer is
// stored rather than the index, so the key stays with its widget if the list is reordered.
void qzMenuScreen::AddHotKey(int32_t code, int32_t widgetIndex) {
  if (widgetIndex < 0 || widgetIndex >= static_cast<int32_t>(widgets.size())) return;
  hotKeys.push_back(HotKey{code, widgets[widgetIndex]});
}

// The new widget must accept the focus before the old one loses it, so a refusal returns false and
// leaves the selection as it was. An empty list sets the selection to -1 and counts as success.
bool qzMenuScreen::Select(int32_t index) {
  const int32_t old = selected;
  const int32_t count = static_cast<int32_t>(widgets.size());
  if (count == 0) {
    selected = -1;
  } else {
    // The remainder keeps the sign of the index, hence the correction below: with 5 widgets, 5
    // becomes 0, and -1 stays -1 and then becomes 4.
    index %= count;
    if (index < 0) index += count;
    if (!widgets[index]->SetFocus(true)) return false;
    // Selecting the current row again is a silent success. It has to return here, because the last
    // step would take the focus away from the row that just received it.
    if (index == old) return true;
    selected = index;
    widgets[index]->SetFocus(true);
    PlayMenuSound(u"MenuMove.WAV");
    // The verbose log follows every move, so a run that drives the menu by
    // keys can see where each key left it.
    LogVerbose(g_logHub, "qzMenuScreen: %s selects row %d", Name(), index);
  }
  if (old >= 0 && old < count) widgets[old]->SetFocus(false);
  return true;
}

// Tries each row once, ending with the current one, until one takes the focus. With row 2 of 4
// selected the order is 3, 0, 1, 2; with nothing selected (-1) it starts at row 0.
void qzMenuScreen::SelectNext() {
  const int32_t count = static_cast<int32_t>(widgets.size());
  for (int32_t i = 0; i < count; ++i)
    if (Select(selected + i + 1)) return;
}

void qzMenuScreen::SelectPrevious() {
  const int32_t count = static_cast<int32_t>(widgets.size());
  // With nothing selected the search starts at the last widget.
  const int32_t from = selected < 0 ? count : selected;
  for (int32_t i = 0; i < count; ++i)
    if (Select(from - i - 1)) return;
}

// The mouse comes first, then the keys, then the selected widget's own input. Since the widget is
// looked up last, a click that selects a row also reaches that row in the same frame.
void qzMenuScreen::HandleInput() {
  qzInput* input = g_engine ? g_engine->Input() : nullptr;
  if (!input) return;
  const qzIntPoint mouse = input->MousePosition();
  if (mouseEnabled) {
    const qzVector3 motion = input->MouseDelta();
    bool clicked = false;
    for (int32_t button = 0; button < 4; ++button) clicked = clicked || input->Pressed(kInputMouseButton0 + button);
    // A pointer at rest selects nothing, so the keys can move the selection away from the row
    // under it. A click counts even without movement.
    if (motion.x != 0.0f || motion.y != 0.0f || clicked) {
      for (size_t i = 0; i < widgets.size(); ++i) {
        if (!widgets[i]->HitTest(mouse)) continue;
        Select(static_cast<int32_t>(i));
        // Only the first widget hit is tried, whether or not it accepts the focus.
        break;
      }
    }
    if (motion.z < 0.0f) SelectPrevious();
    else if (motion.z > 0.0f) SelectNext();
  }
  if (keysEnabled) {
    for (const HotKey& hotKey : hotKeys) {
      if (!input->Pressed(hotKey.code)) continue;
      // The hot key holds a bare pointer, so it is looked up in the current list before use; a
      // widget no longer in the list is passed over without being touched.
      const auto found = std::find(widgets.begin(), widgets.end(), hotKey.widget);
      if (found == widgets.end()) continue;
      qzMenuItem* widget = *found;
      // The forced flag lets an enabled widget that is not focusable take the focus. It is set
      // just for this one call, so ordinary movement still skips the widget.
      widget->itemFlags |= qzItemForced;
      const bool taken = Select(static_cast<int32_t>(found - widgets.begin()));
      widget->itemFlags &= ~qzItemForced;
      if (taken) {
        widget->Activate(qzActivateKey);
        // Returning here keeps the widget from handling the same key press a second time through
        // its own HandleInput.
        return;
      }
    }
    if (!widgets.empty()) {
      if (input->PressedOrRepeat(kKeyUp, kMenuRepeatDelay, kMenuRepeatRate)) SelectPrevious();
      if (input->PressedOrRepeat(kKeyDown, kMenuRepeatDelay, kMenuRepeatRate)) SelectNext();
    }
  }
  if (selected >= 0 && selected < static_cast<int32_t>(widgets.size()) && (widgets[selected]->itemFlags & qzItemInput))
    widgets[selected]->HandleInput(mouse);
}

void qzMenuScreen::Update() {
  const float frameTime = g_engine ? g_engine->FrameTime() : 0.0f;
  // The fade adds up frame times, so going from 0 to full opacity takes a total frame time of 1.
  opacity = std::min(1.0f, opacity + frameTime);
  for (qzMenuItem* widget : widgets) widget->Update(frameTime);
  qzVideo* video = g_engine ? g_engine->Video() : nullptr;
  if (!video || !renderTarget_) return;
  // The widgets have been updated by now, so the picture shows this frame's state. Target and
  // depth surface are unbound afterwards, so later drawing does not land in the menu's picture.
  video->SetRenderTarget(renderTarget_);
  video->SetDepthStencil(depthStencil_);
  video->BeginScene();
  Draw();
  video->EndScene();
  video->SetRenderTarget(nullptr);
  video->SetDepthStencil(nullptr);
}

void qzMenuScreen::Render() {
  qzVideo* video = g_engine ? g_engine->Video() : nullptr;
  qzSpriteBatcher* batcher = g_engine ? g_engine->SpriteBatcher() : nullptr;
  if (!video || !batcher) return;
  if (renderTarget_) {
    // The opacity applies to the finished picture, so background and widgets fade in as one. The
    // cursor is drawn afterwards, straight to the screen at full opacity.
    batcher->DrawSpriteStretched(renderTarget_, renderTarget_->GetFullRect(), ViewportRect(video),
                                 qzColour{1.0f, 1.0f, 1.0f, opacity}, batcher->AlphaShader());
  }
  DrawCursor();
}

void qzMenuScreen::Draw() {
  DrawBackground();
  DrawWidgets();
}

void qzMenuScreen::DrawBackground() {
  qzVideo* video = g_engine ? g_engine->Video() : nullptr;
  qzSpriteBatcher* batcher = g_engine ? g_engine->SpriteBatcher() : nullptr;
  if (!video || !batcher || !background_) return;
  batcher->DrawSpriteStretched(background_, background_->GetFullRect(), ViewportRect(video),
                               qzColour{1.0f, 1.0f, 1.0f, 1.0f}, batcher->AlphaShader());
}

void qzMenuScreen::DrawWidgets() {
  for (qzMenuItem* widget : widgets) widget->Draw();
}

void qzMenuScreen::DrawCursor() {
  qzSpriteBatcher* batcher = g_engine ? g_engine->SpriteBatcher() : nullptr;
  qzInput* input = g_engine ? g_engine->Input() : nullptr;
  if (!cursorEnabled || !batcher || !input || !g_cursor) return;
  const qzIntPoint at = input->MousePosition();
  batcher->DrawSprite(g_cursor, g_cursor->GetFullRect(), qzVector2{static_cast<float>(at.x), static_cast<float>(at.y)},
                      qzColour{1.0f, 1.0f, 1.0f, 1.0f}, batcher->AlphaShader());
}

void qzMenuScreen::Enter() {
  qzVideo* video = g_engine ? g_engine->Video() : nullptr;
  // A screen may be entered again without having been left, so a background still loaded is freed
  // first.
  delete background_;
  background_ = video ? video->LoadTexture(backgroundName) : nullptr;
  if (!widgets.empty()) {
    selected = defaultSelection;
    if (selected >= 0 && selected < static_cast<int32_t>(widgets.size())) widgets[selected]->SetFocus(true);
    LogVerbose(g_logHub, "qzMenuScreen: %s selects row %d", Name(), selected);
  }
  // A screen that holds no target takes one, whatever its count says, so a
  // screen stacked twice or removed unentered never draws without one.
  if (!renderTarget_) TakeSharedTarget(renderTarget_, depthStencil_);
  renderTargetUses_ += 1;
}

void qzMenuScreen::Leave() {
  delete background_;
  background_ = nullptr;
  PlayMenuSound(u"Menu.WAV");
  if (selected >= 0 && selected < static_cast<int32_t>(widgets.size())) widgets[selected]->SetFocus(false);
}

// Counts down the uses made by Enter and gives the target back at zero. After two Enter calls, the
// first Removed leaves 1 and keeps the target, and the second gives it back. Without a counted use
// it does nothing.
void qzMenuScreen::Removed() {
  if (renderTargetUses_ <= 0) return;
  renderTargetUses_ -= 1;
  if (renderTargetUses_ > 0) return;
  GiveBackSharedTarget(renderTarget_, depthStencil_);
}

void qzMenuScreen::TakeSharedTarget(qzTexture*& target, qzDepthStencil*& depth) {
  qzVideo* video = g_engine ? g_engine->Video() : nullptr;
  if (!video) return;
  if (!g_targetPool.empty()) {
    target = g_targetPool.back();
    g_targetPool.pop_back();
  } else {
    qzTextureDesc desc;
    desc.format = qzTextureFormatR8G8B8;
    desc.type = 0;
    // The picture has the back buffer's size, while the texture that holds it has the fixed size.
    desc.width = video->BackBufferWidth();
    desc.height = video->BackBufferHeight();
    desc.textureWidth = desc.textureHeight = kTargetSize;
    desc.levels = 1;
    desc.renderTarget = 1;
    target = video->CreateTexture(&desc);
  }
  if (!g_depthPool.empty()) {
    depth = g_depthPool.back();
    g_depthPool.pop_back();
  } else {
    depth = video->CreateDepthStencil(qzVideoSize{kTargetSize, kTargetSize}, kDepthFormatD24S8, true, target);
  }
}

// Null pointers are not pooled, so whatever is taken from a pool is a real surface. Clearing the
// caller's pointers matters because another screen may take the same surface next.
void qzMenuScreen::GiveBackSharedTarget(qzTexture*& target, qzDepthStencil*& depth) {
  if (target) g_targetPool.push_back(target);
  if (depth) g_depthPool.push_back(depth);
  target = nullptr;
  depth = nullptr;
}
