// Nodes that show things on the screen during a mission: qzCreateTextMessage
// shows a language text, qzCutSceneBars draws black cinema bars with the
// current message as subtitle, qzScreenImage fades an image or a colour in
// and out over the screen, and qzHUDLink puts other nodes' texts or the
// minimap icons of entities on the HUD. Each relays its trigger, so every
// machine shows the same.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/wide_string.h"
#include "engine/maths/small_types.h"
#include "script/trigger.h"

class qzFont;
class qzShaderInstance;
class qzTexture;
struct qzRender;

// The pass of the bars and the HUD's texts and icons; screen images draw in
// the one after it, over the bars.
constexpr int32_t kOverlayPass = 30;
constexpr int32_t kScreenImagePass = 31;

class qzCreateTextMessage : public qzTrigger {
  QZ_DECLARE_TYPE(qzCreateTextMessage)
  QZ_DECLARE_DISPATCH(qzCreateTextMessage, qzTrigger)

 public:
  qzCreateTextMessage();
  virtual void OnTriggerMessage(int32_t* activator);
  void Save(qzSerializeSave* writer) override;
  void Load(qzSerializeLoad* reader) override;

  // Kept for the editor; the game shows every message without an icon.
  qzWideString iconName;
  int32_t key = 0;
  uint8_t absolute = 1;
};

class qzCutSceneBars : public qzTrigger {
  QZ_DECLARE_TYPE(qzCutSceneBars)
  QZ_DECLARE_DISPATCH(qzCutSceneBars, qzTrigger)

 public:
  qzCutSceneBars();
  virtual void OnTriggerReset(uint8_t* unused);
  virtual void OnTriggerMessage(int32_t* activator);
  virtual void OnRender(qzRender* render);

  // The text as lines no wider than the width in the font, broken at
  // blanks; a word wider than the width stands alone on its line.
  static std::vector<qzWideString> BreakLines(const qzWideString& text, qzFont& font, float width);

  uint8_t showing = 0;
};

class qzScreenImage : public qzTrigger {
  QZ_DECLARE_TYPE(qzScreenImage)
  QZ_DECLARE_DISPATCH(qzScreenImage, qzTrigger)

 public:
  qzScreenImage();
  ~qzScreenImage() override;
  // The image ends at once and the effects get their volume back.
  void Release(uint8_t* unused) override;
  virtual void OnTriggerReset(uint8_t* unused);
  virtual void OnTriggerMessage(int32_t* activator);
  virtual void OnUpdate(float* stepTime);
  virtual void OnRender(qzRender* render);
  void Save(qzSerializeSave* writer) override;
  void Load(qzSerializeLoad* reader) override;

  // How opaque the image is at the elapsed time; below 0 when it is not
  // drawn at all.
  float Opacity() const;
  float Elapsed() const { return elapsed_; }
  qzTexture* Texture() const { return texture_; }
  qzShaderInstance* Shader() const { return shader_; }

  float fadeIn = 0.5f;
  float wait = 10000.0f;
  float fadeOut = 0.5f;
  qzColour colour{1.0f, 1.0f, 1.0f, 1.0f};
  qzWideString imageName;  // empty: a plain colour over the whole screen
  qzWideString shaderName = u"qzSprite_Alpha.QZS";
  // Kept for the editor; the game reads none of them.
  int32_t unused[2] = {0, 0};
  int32_t unusedSize[2] = {18, 18};
  // The effects fade out while the image covers the screen.
  uint8_t linkEffectsVolume = 1;

 private:
  void ReleaseImage();
  void GiveBackEffects();
  float elapsed_ = 10001.0f;  // already finished
  bool loweredEffects_ = false;
  qzTexture* texture_ = nullptr;
  qzShaderInstance* shader_ = nullptr;
};

class qzHUDLink : public qzTrigger {
  QZ_DECLARE_TYPE(qzHUDLink)
  QZ_DECLARE_DISPATCH(qzHUDLink, qzTrigger)

 public:
  enum Kind : int32_t { kSpace1 = 0, kSpace2 = 1, kMap = 2, kWeapon = 3, kArrow = 4 };

  qzHUDLink();
  ~qzHUDLink() override;
  virtual void OnTriggerReset(uint8_t* unused);
  virtual void OnTriggerMessage(int32_t* activator);
  virtual void OnRender(qzRender* render);
  void Save(qzSerializeSave* writer) override;
  void Load(qzSerializeLoad* reader) override;

  qzTexture* Texture() const { return texture_; }

  qzWideString imageName;  // the minimap icon
  qzColour colour{1.0f, 1.0f, 1.0f, 1.0f};
  int32_t kind = kMap;
  int32_t textMode = 0;  // 0 increment, 1 decrement, 2 increment of the maximum
  std::vector<int32_t> sources;
  // What it shows: the sources, or the activators when it has none.
  std::vector<int32_t> linked;
  uint8_t showing = 0;

 private:
  void DrawTexts();
  void DrawIcons();
  qzTexture* texture_ = nullptr;
};
