/*
 * Edits a model value between 0 and 1 and gives audible feedback. HandleInput turns arrow keys and
 * dragging into SetValue, which stores the value, tunes the preview sound and sets its fade to 1;
 * Update then lets the fade run down and stops the sound. The bar picture, the sound and the fade
 * are shared by all sliders, are created by the first slider that finds the engine ready, and last
 * until ReleaseShared.
 */
#include "framework/gui/slider.h"

#include <algorithm>

#include "engine/input/input.h"
#include "engine/sound/sound_instance.h"
#include "engine/sound/sound_system.h"
#include "framework/core/engine.h"
#include "render/text/font.h"
#include "render/video/sprite_batcher.h"
#include "render/video/texture.h"

namespace {

qzTexture* g_barTexture = nullptr;
qzSoundInstance* g_preview = nullptr;
// The system that created the preview, kept so that the sound is released through that same
// system.
qzSoundSystem* g_previewSystem = nullptr;
// The preview's volume; exactly 0 means it is silent and has to be started again.
float g_previewFade = 0.0f;

}  // namespace

qzTexture* qzSlider::BarTexture() { return g_barTexture; }
qzSoundInstance* qzSlider::PreviewSound() { return g_preview; }
float qzSlider::PreviewFade() { return g_previewFade; }

void qzSlider::ReleaseShared() {
  delete g_barTexture;
  g_barTexture = nullptr;
  if (g_preview && g_previewSystem) g_previewSystem->ReleaseInstance(g_preview);
  g_preview = nullptr;
  g_previewSystem = nullptr;
  g_previewFade = 0.0f;
}

qzSlider::qzSlider(const qzWideString& sliderText, qzWidgetValue<float>* sliderModel)
    : qzTextWidget(sliderText, nullptr), model(sliderModel) {
  // The link is set before Change runs, so the model can already reach this slider from there.
  if (model) {
    model->widget = this;
    model->Change(model->value);
  }
  if (!g_barTexture && g_engine && g_engine->Video()) g_barTexture = g_engine->Video()->LoadTexture(u"Slider.QZT");
  if (!g_preview && g_engine && g_engine->Sound()) {
    g_previewSystem = g_engine->Sound();
    g_preview = g_previewSystem->CreateSound(u"Slider.WAV", false, false, false);
    // As a child of the effects volume the preview follows the effects setting.
    if (g_preview) g_engine->EffectsVolume().AddChild(g_preview);
  }
}

// Without a bar picture the rectangle is empty, and callers must allow for a width of 0.
qzIntRect qzSlider::BarRect() const {
  const int32_t left = rect.left + barOffset.x, top = rect.top + barOffset.y;
  const int32_t width = g_barTexture ? static_cast<int32_t>(g_barTexture->GetImageWidth()) : 0;
  const int32_t height = g_barTexture ? static_cast<int32_t>(g_barTexture->GetImageHeight()) : 0;
  return qzIntRect{left, top, left + width, top + height};
}

bool qzSlider::HitTest(const qzIntPoint& point) {
  // Returning before the base test means that a click on a disabled slider does not play the
  // refusal sound.
  if (!IsEnabled()) return false;
  if (qzWidget::HitTest(point)) return true;
  return BarRect().Contains(point);
}

bool qzSlider::SetFocus(bool focus) {
  if (!IsEnabled()) return false;
  if (!focus && g_preview) g_preview->Stop();
  return qzWidget::SetFocus(focus);
}

// The base handler is not called, so clicks and Enter do not activate a slider. A held arrow key
// moves the value by the frame time and crosses the whole range in a total frame time of 1.
void qzSlider::HandleInput(const qzIntPoint& mouse) {
  qzInput* input = g_engine ? g_engine->Input() : nullptr;
  if (!input) return;
  const float step = g_engine->FrameTime();
  // A tap or click that began and ended between two frames was down for
  // this one: on a slow machine, the only frame that saw it.
  if (input->HeldOrPressed(kKeyLeft)) SetValue(Value() - step);
  if (input->HeldOrPressed(kKeyRight)) SetValue(Value() + step);
  const qzIntRect bar = BarRect();
  // The margin makes both ends easy to reach, as SetValue clamps what lies beyond. With a bar from
  // 400 to 600, the mouse at 450 gives 0.25 and at 395 gives -0.025, stored as 0.
  const qzIntRect reach{bar.left - 10, bar.top - 5, bar.right + 10, bar.bottom + 5};
  if (input->HeldOrPressed(kInputMouseButton0) && reach.Contains(mouse) && bar.right > bar.left)
    SetValue(static_cast<float>(mouse.x - bar.left) / static_cast<float>(bar.right - bar.left));
}

void qzSlider::SetValue(float value) {
  value = std::clamp(value, 0.0f, 1.0f);
  if (model) model->Change(value);
  // Read back because the model may have adjusted the value; the preview has to match what was
  // stored.
  const float stored = Value();
  if (g_preview) {
    // Pitch runs from 1 to 2 and pan from -1 to 1: a value of 0.25 gives pitch 1.25 and pan -0.5.
    g_preview->SetPitch(stored + 1.0f);
    g_preview->SetPan(2.0f * stored - 1.0f);
    // Starts the sound only from silence, so a drag does not restart it every frame. The fade must
    // be set to 1 after this test, or the sound would not start.
    if (g_previewFade == 0.0f) g_preview->Play(true);
  }
  g_previewFade = 1.0f;
}

void qzSlider::Update(float frameTime) {
  qzTextWidget::Update(frameTime);
  if (g_previewFade <= 0.0f) return;
  if (g_preview) g_preview->SetVolume(g_previewFade);
  // From 1 the fade takes a total frame time of 0.1. Clamping makes it land on exactly 0, which
  // the comparisons here and in SetValue rely on.
  g_previewFade = std::max(0.0f, g_previewFade - 10.0f * frameTime);
  if (g_previewFade == 0.0f && g_preview) g_preview->Stop();
}

void qzSlider::Draw() {
  qzTextWidget::Draw();
  qzSpriteBatcher* batcher = g_engine ? g_engine->SpriteBatcher() : nullptr;
  if (!batcher) return;
  const qzIntRect bar = BarRect();
  if (g_barTexture) {
    // Cuts the picture off at the value instead of squeezing it, in whole pixels: a width of 200
    // at 0.333 shows 66.
    const float width = static_cast<float>(static_cast<int32_t>(g_barTexture->GetImageWidth() * Value()));
    const qzRect source{0.0f, 0.0f, width, g_barTexture->GetImageHeight()};
    const qzColour tint{1.0f, 1.0f, 1.0f, IsEnabled() ? 1.0f : 0.5f};
    batcher->DrawSprite(g_barTexture, source, qzVector2{static_cast<float>(bar.left), static_cast<float>(bar.top)},
                        tint, batcher->AlphaShader());
  }
  if (!captionFont) return;
  // The captions sit one and a half line heights above the bar: with the bar at 100 and a height
  // of 20, y is 70.
  const float y = static_cast<float>(bar.top) - 1.5f * captionFont->Height();
  const qzColour white{1.0f, 1.0f, 1.0f, 1.0f};
  batcher->DrawTextAligned(captions[0], captionFont, qzVector2{static_cast<float>(bar.left), y}, 9, white,
                           batcher->AlphaShader(), true);
  // The second caption is measured so that it ends at the bar's right edge.
  const float right = static_cast<float>(bar.right) - captionFont->Measure(captions[1]);
  batcher->DrawTextAligned(captions[1], captionFont, qzVector2{right, y}, 9, white, batcher->AlphaShader(), true);
}
