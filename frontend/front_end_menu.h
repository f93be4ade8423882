// The animated text menus of the front end: qzFrontEndMenu slides its
// captions in from the left, grows and lights the selected one, cross-fades
// the selected entry's picture, scrolls a light strip over the background
// and plays the menu sounds; qzMainMenu and qzOptionsMenu add their entries
// and what choosing one does.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/mlp.h"
#include "engine/maths/small_types.h"

class qzDepthStencil;
class qzTextSprite;
class qzTexture;

class qzFrontEndMenu : public MLP {
 public:
  struct Entry {
    std::unique_ptr<qzTextSprite> caption;
    qzTexture* picture = nullptr;
    float scale = 1.0f;
    float glow = 0.0f;
    float slide = 0.0f;
    bool enabled = true;
  };
  struct Shown {
    int32_t entry = 0;
    float opacity = 0.0f;
  };

  qzFrontEndMenu(int32_t menuNumber, int32_t entryCount, float top);
  ~qzFrontEndMenu() override;

  void HandleInput() override;
  void Update() override;
  void Render() override;
  void Enter() override;
  void Leave() override;
  void Removed() override;
  virtual void Draw();
  // The selected entry was chosen.
  virtual void OnSelect() = 0;

  void Select(int32_t index, bool silent);
  // Entry i's box at scale 1 (top-left at 60 + 10 i + slide, top + 45 i).
  qzRect EntryBox(int32_t index) const;
  // The first slide of entry i.
  static float StartSlide(int32_t index);

  int32_t MenuNumber() const { return menuNumber_; }
  int32_t Selected() const { return selected; }
  qzTexture* RenderTarget() const { return renderTarget_; }
  int32_t EnterCount() const { return enterCount_; }

  std::vector<Entry> entries;
  std::vector<Shown> history;  // newest last
  int32_t selected = 0;
  float top;
  qzTexture* background = nullptr;
  qzTexture* strip = nullptr;

  // Shared by every front-end menu.
  static float stripOffset;

 protected:
  // The subclass's background picture.
  void LoadBackground(const char16_t* name);

 private:
  void ReleasePictures();
  void MoveSelection(int32_t step);

  int32_t menuNumber_;
  qzTexture* cursor_ = nullptr;
  qzTexture* renderTarget_ = nullptr;
  qzDepthStencil* depthStencil_ = nullptr;
  int32_t enterCount_ = 0;
};

class qzMainMenu : public qzFrontEndMenu {
 public:
  qzMainMenu();
  void HandleInput() override;
  void Enter() override;
  void OnSelect() override;
};

class qzOptionsMenu : public qzFrontEndMenu {
 public:
  qzOptionsMenu();
  void HandleInput() override;
  void Enter() override;
  void OnSelect() override;
};
