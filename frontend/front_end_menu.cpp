/*
 * Runs an animated text menu that is drawn in two stages. Enter loads the captions and pictures
 * and takes a render target shared between menus; Update advances the animation and calls Draw to
 * paint the menu into that target; Render puts the target on the screen with the menu's opacity
 * and adds the mouse cursor. HandleInput changes the selection by keys or mouse and calls the
 * subclass's OnSelect when an entry is chosen. Each selection is added to a history, whose
 * pictures Draw lays over one another to make the cross-fade.
 */
#include "frontend/front_end_menu.h"

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/input/input.h"
#include "engine/log/log_hub.h"
#include "engine/maths/random.h"
#include "framework/core/engine.h"
#include "framework/gui/menu_screen.h"
#include "framework/gui/text_sprite.h"
#include "framework/gui/widget.h"
#include "render/video/sprite_batcher.h"
#include "render/video/texture.h"
#include "render/video/video.h"

namespace {

constexpr int32_t kCaptionKeyBase = 700;
constexpr int32_t kCaptionFaceKey = 555662;
constexpr int32_t kCaptionSize = 32;
constexpr float kPictureX = 486.0f;
constexpr float kPictureY = 175.0f;

float FrameTime() { return g_engine ? g_engine->FrameTime() : 0.0f; }

// The random part varies the wait before the strip comes into view: a random value of 2345 leaves
// 345 and gives a start of -1145.
float NewStripStart() { return -800.0f - static_cast<float>(RandomInt() % 1000); }

// The pointer is cleared so that the texture can be released again or reloaded without a double
// delete.
void Release(qzTexture*& texture) {
  delete texture;
  texture = nullptr;
}

}  // namespace

float qzFrontEndMenu::stripOffset = 0.0f;

// The strip offset is static, so constructing a menu restarts the strip for the others too. The
// cursor is loaded here and kept until the destructor, while the other pictures come and go with
// Enter and Leave.
qzFrontEndMenu::qzFrontEndMenu(int32_t menuNumber, int32_t entryCount, float menuTop)
    : entries(static_cast<size_t>(entryCount)), top(menuTop), menuNumber_(menuNumber) {
  if (qzVideo* video = qzEngineVideo()) cursor_ = video->LoadTexture(u"Mouse.QZT");
  stripOffset = NewStripStart();
}

qzFrontEndMenu::~qzFrontEndMenu() {
  ReleasePictures();
  delete cursor_;
  qzMenuScreen::GiveBackSharedTarget(renderTarget_, depthStencil_);
}

// Later entries start further left and so arrive later, with the gaps shrinking slightly: entry 0
// starts at -200, entry 1 at -280 and entry 2 at about -349.
float qzFrontEndMenu::StartSlide(int32_t index) { return -200.0f - 80.0f * std::pow(static_cast<float>(index), 0.9f); }

// The box follows the slide, so the mouse hits a caption where it is at that moment. Without a
// caption the box has no size.
qzRect qzFrontEndMenu::EntryBox(int32_t index) const {
  const Entry& entry = entries[static_cast<size_t>(index)];
  const float x = 60.0f + 10.0f * static_cast<float>(index) + entry.slide;
  const float y = top + 45.0f * static_cast<float>(index);
  const float w = entry.caption ? entry.caption->Width() : 0.0f;
  const float h = entry.caption ? entry.caption->Height() : 0.0f;
  return qzRect{x, y, x + w, y + h};
}

void qzFrontEndMenu::LoadBackground(const char16_t* name) {
  Release(background);
  if (qzVideo* video = qzEngineVideo()) background = video->LoadTexture(name);
}

void qzFrontEndMenu::Enter() {
  qzVideo* video = qzEngineVideo();
  Release(strip);
  if (video) strip = video->LoadTexture(u"MenuEffect.QZT");
  // Only the first Enter takes the shared target. Each Enter raises the count and each Removed
  // lowers it, and the target goes back when the count returns to 0.
  if (enterCount_ == 0 && !renderTarget_) qzMenuScreen::TakeSharedTarget(renderTarget_, depthStencil_);
  enterCount_ += 1;
  const qzWideString face = EngineLanguageText(kCaptionFaceKey);
  for (size_t i = 0; i < entries.size(); ++i) {
    Entry& entry = entries[i];
    const int32_t index = static_cast<int32_t>(i);
    // Each menu has ten text keys: menu 1, entry 2 shows text 712. Picture names count from 1, so
    // the same entry loads "menuimage_2_3.QZT".
    entry.caption.reset(
        new qzTextSprite(EngineLanguageText(kCaptionKeyBase + 10 * menuNumber_ + index), face, kCaptionSize));
    Release(entry.picture);
    qzWideString name;
    qzFormat(name, "menuimage_%d_%d.QZT", menuNumber_ + 1, index + 1);
    if (video) entry.picture = video->LoadTexture(name);
    entry.scale = 1.0f;
    entry.glow = 0.0f;
    entry.slide = StartSlide(index);
  }
  selected = 0;
  LogVerbose(g_logHub, "qzFrontEndMenu: %s selects entry %d", Name(), selected);
  history.push_back(Shown{0, 0.0f});
}

void qzFrontEndMenu::ReleasePictures() {
  Release(background);
  Release(strip);
  for (Entry& entry : entries) {
    entry.caption.reset();
    Release(entry.picture);
  }
}

// Only the pictures go here. The render target stays until Removed or the destructor, so Render
// can still show the last image drawn into it.
void qzFrontEndMenu::Leave() {
  PlayMenuSound(u"Menu.WAV");
  ReleasePictures();
}

void qzFrontEndMenu::Removed() {
  if (enterCount_ <= 0) return;
  enterCount_ -= 1;
  if (enterCount_ == 0) qzMenuScreen::GiveBackSharedTarget(renderTarget_, depthStencil_);
}

// The new history entry starts invisible and Update fades it in. This happens even when the index
// is already selected.
void qzFrontEndMenu::Select(int32_t index, bool silent) {
  if (index != selected) LogVerbose(g_logHub, "qzFrontEndMenu: %s selects entry %d", Name(), index);
  selected = index;
  history.push_back(Shown{index, 0.0f});
  if (!silent) PlayMenuSound(u"MenuOver.WAV");
}

void qzFrontEndMenu::MoveSelection(int32_t step) {
  const int32_t count = static_cast<int32_t>(entries.size());
  int32_t at = selected;
  for (int32_t i = 0; i < count; ++i) {
    // Adding count before the second remainder keeps a step back from going negative: from 0 of 4
    // entries, -1 gives 3. Disabled entries are passed over, and if all are disabled the selection
    // stays.
    at = ((at + step) % count + count) % count;
    if (entries[static_cast<size_t>(at)].enabled) {
      Select(at, false);
      return;
    }
  }
}

void qzFrontEndMenu::HandleInput() {
  qzInput* input = g_engine ? g_engine->Input() : nullptr;
  const int32_t count = static_cast<int32_t>(entries.size());
  if (!input || count == 0) return;
  const int32_t was = selected;
  if (selected < 0 || selected >= count) selected = 0;
  // At most count steps are made, so the loop ends even when every entry is disabled.
  for (int32_t i = 0; i < count && !entries[static_cast<size_t>(selected)].enabled; ++i)
    selected = (selected + 1) % count;
  if (selected != was) LogVerbose(g_logHub, "qzFrontEndMenu: %s selects entry %d", Name(), selected);
  if (input->PressedOrRepeat(kKeyUp, kMenuRepeatDelay, kMenuRepeatRate)) MoveSelection(-1);
  if (input->PressedOrRepeat(kKeyDown, kMenuRepeatDelay, kMenuRepeatRate)) MoveSelection(1);
  if (input->Pressed(kKeyReturn) || input->Pressed(kKeyNumpadEnter)) {
    OnSelect();
    return;
  }
  // A click whose press and release both fell between two frames leaves the
  // button up and the mouse still, yet it was pressed: it counts as the
  // widgets count it.
  const qzVector3 motion = input->MouseDelta();
  const bool clicked = input->Pressed(kInputMouseButton0);
  // With the mouse still and its button up, the pointer is ignored; otherwise one resting on an
  // entry would undo each move made with the keys.
  if (motion.x == 0.0f && motion.y == 0.0f && motion.z == 0.0f && !input->Held(kInputMouseButton0) && !clicked) return;
  const qzIntPoint mouse = input->MousePosition();
  const qzVector2 at{static_cast<float>(mouse.x), static_cast<float>(mouse.y)};
  for (int32_t i = 0; i < count; ++i) {
    if (!entries[static_cast<size_t>(i)].enabled || !entries[static_cast<size_t>(i)].caption) continue;
    if (!EntryBox(i).Contains(at)) continue;
    if (selected != i) Select(i, false);
    if (clicked) OnSelect();
    return;
  }
}

void qzFrontEndMenu::Update() {
  const float t = FrameTime();
  opacity = std::min(1.0f, opacity + t);
  // The strip moves only while this menu is the current one. As the offset is shared, several
  // menus updating at once would otherwise speed it up.
  if (g_engine && g_engine->CurrentMLP() == this) {
    stripOffset += 25.0f * t;
    if (stripOffset > 1000.0f) stripOffset = NewStripStart();
  }
  if (!history.empty()) {
    float& newest = history.back().opacity;
    // Each frame covers a share of the way left: at 0.1 seconds a frame the opacity goes 0, 0.3,
    // 0.51. The cap of 1 stops a long frame from overshooting.
    newest += (1.0f - newest) * std::min(3.0f * t, 1.0f);
    // A nearly opaque newest picture hides the older ones, so they are dropped. Both erasures move
    // the elements, so the reference must not be used after them.
    if (newest > 0.99f) history.erase(history.begin(), history.end() - 1);
    else if (history.size() > 5) history.erase(history.begin());
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    Entry& entry = entries[i];
    // Far out, a caption moves at a steady 400 pixels a second, and the sound plays once, in the
    // frame that reaches -30. From there it eases towards 0. The limit on that step acts only
    // beyond 80 pixels from 0, where a long frame can carry the caption past its place.
    if (entry.slide < -30.0f) {
      entry.slide += 400.0f * t;
      if (entry.slide >= -30.0f) PlayMenuSound(u"MenuBar.WAV");
    } else {
      const float step = -entry.slide * std::min(5.0f * t, 1.0f);
      const float limit = 400.0f * t;
      entry.slide += std::max(-limit, std::min(step, limit));
    }
    // A selected entry's glow runs from 0 towards 2, and Draw shows it as a rise to 1 and a fall
    // back.
    if (static_cast<int32_t>(i) == selected && entry.slide > -30.0f) {
      entry.scale += (1.15f - entry.scale) * std::min(10.0f * t, 1.0f);
      entry.glow += (2.0f - entry.glow) * std::min(5.0f * t, 1.0f);
    } else {
      entry.scale += (1.0f - entry.scale) * std::min(10.0f * t, 1.0f);
      // Folding keeps the brightness unbroken when the selection leaves: 1.6 is drawn as 0.4, so
      // it becomes 0.4 and fades from there.
      if (entry.glow > 1.0f) entry.glow = 2.0f - entry.glow;
      entry.glow -= entry.glow * std::min(5.0f * t, 1.0f);
    }
  }
  qzVideo* video = qzEngineVideo();
  if (!video || !renderTarget_) return;
  video->SetRenderTarget(renderTarget_);
  video->SetDepthStencil(depthStencil_);
  video->BeginScene();
  // Where neither a picture nor the background covers, the target shows black.
  video->Clear(qzClearTarget, qzColour{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
  Draw();
  video->EndScene();
  // The target is unset before Render uses it as a picture.
  video->SetRenderTarget(nullptr);
  video->SetDepthStencil(nullptr);
}

void qzFrontEndMenu::Draw() {
  qzVideo* video = qzEngineVideo();
  qzSpriteBatcher* batcher = qzEngineBatcher();
  if (!video || !batcher) return;
  const qzColour white{1.0f, 1.0f, 1.0f, 1.0f};
  // The history is drawn oldest first, so the newest picture fades in over the others. The
  // background follows with alpha, then the added strip, then the captions on top.
  for (const Shown& shown : history) {
    if (shown.entry < 0 || static_cast<size_t>(shown.entry) >= entries.size()) continue;
    qzTexture* picture = entries[static_cast<size_t>(shown.entry)].picture;
    if (!picture) continue;
    batcher->DrawSprite(picture, picture->GetFullRect(), qzVector2{kPictureX, kPictureY},
                        qzColour{1.0f, 1.0f, 1.0f, shown.opacity}, batcher->AlphaShader());
  }
  if (background)
    batcher->DrawSpriteStretched(background, background->GetFullRect(), video->Viewport(), white,
                                 batcher->AlphaShader());
  // Time counts here, so it stands still when Update returns before drawing.
  if (g_engine && g_engine->CurrentMLP() == this) timeInState += FrameTime();
  if (strip)
    batcher->DrawSprite(strip, strip->GetFullRect(), qzVector2{stripOffset, 0.0f}, white, batcher->AddShader());
  for (size_t i = 0; i < entries.size(); ++i) {
    Entry& entry = entries[i];
    if (!entry.enabled || !entry.caption) continue;
    const qzRect box = EntryBox(static_cast<int32_t>(i));
    const qzVector2 corner{box.left, box.top};
    entry.caption->Draw(corner, entry.scale, white, batcher->AlphaShader());
    // The added light is strongest at glow 1, with alpha 0.5, and gone at 0 and 2.
    const float g = entry.glow <= 1.0f ? entry.glow : 2.0f - entry.glow;
    if (g > 0.0f) entry.caption->Draw(corner, entry.scale, qzColour{1.0f, 1.0f, 1.0f, 0.5f * g}, batcher->AddShader());
  }
}

void qzFrontEndMenu::Render() {
  qzVideo* video = qzEngineVideo();
  qzSpriteBatcher* batcher = qzEngineBatcher();
  if (!video || !batcher) return;
  if (renderTarget_)
    batcher->DrawSpriteStretched(renderTarget_, renderTarget_->GetFullRect(), video->Viewport(),
                                 qzColour{1.0f, 1.0f, 1.0f, opacity}, batcher->AlphaShader());
  qzInput* input = g_engine->Input();
  // The cursor is drawn straight to the screen after the menu image, so it stays on top and
  // doesn't fade with the menu's opacity.
  if (cursor_ && input) {
    const qzIntPoint at = input->MousePosition();
    batcher->DrawSprite(cursor_, cursor_->GetFullRect(), qzVector2{static_cast<float>(at.x), static_cast<float>(at.y)},
                        qzColour{1.0f, 1.0f, 1.0f, 1.0f}, batcher->AlphaShader());
  }
}
