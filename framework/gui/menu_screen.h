// qzMenuScreen, the base of every full-screen menu: a state object with a
// vertical list of widgets, one of them selected, moved by the keyboard, the
// wheel and the mouse, hot keys that select and activate a widget, a fade-in,
// and the whole menu drawn each frame into an offscreen 1024 x 1024 target
// that is then drawn over the screen. Targets are shared through pools.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/mlp.h"
#include "framework/gui/widget.h"

class qzDepthStencil;
class qzTexture;

class qzMenuScreen : public MLP {
 public:
  qzMenuScreen(const qzWideString& name, const qzWideString& backgroundName);
  // Deletes every widget.
  ~qzMenuScreen() override;

  void HandleInput() override;
  void Update() override;
  void Render() override;
  void Enter() override;
  void Leave() override;
  void Removed() override;
  virtual void Draw();
  virtual void DrawBackground();
  virtual void DrawWidgets();
  virtual void DrawCursor();

  // The screen owns the widget from now on.
  void AddWidget(qzMenuItem* widget);
  void AddHotKey(int32_t code, int32_t widgetIndex);
  // Selects the widget at the index (wrapping round the list) when it takes
  // the focus; "MenuMove.WAV" plays when the selection changes.
  bool Select(int32_t index);
  void SelectNext();
  void SelectPrevious();

  void SetCursorEnabled(uint8_t on) { cursorEnabled = on; }
  void SetKeysEnabled(uint8_t on) { keysEnabled = on; }
  void SetMouseEnabled(uint8_t on) { mouseEnabled = on; }

  int32_t Selected() const { return selected; }
  const std::vector<qzMenuItem*>& Widgets() const { return widgets; }
  qzTexture* RenderTarget() const { return renderTarget_; }
  int32_t RenderTargetUses() const { return renderTargetUses_; }

  // The shared cursor picture and the pools, for whoever replaces the video.
  static qzTexture* CursorTexture();
  static size_t PooledTargetCount();
  static void ReleaseShared();
  // A 1024 x 1024 target and depth surface from the pools, made when a pool
  // is empty (nothing without a video); and their way back.
  static void TakeSharedTarget(qzTexture*& target, qzDepthStencil*& depth);
  static void GiveBackSharedTarget(qzTexture*& target, qzDepthStencil*& depth);

  int32_t selected = -1;
  struct HotKey {
    int32_t code;
    qzMenuItem* widget;
  };
  std::vector<HotKey> hotKeys;
  uint8_t cursorEnabled = 1;
  uint8_t keysEnabled = 1;
  uint8_t mouseEnabled = 1;
  std::vector<qzMenuItem*> widgets;
  int32_t defaultSelection = 0;
  qzWideString backgroundName;

 private:
  int32_t renderTargetUses_ = 0;
  qzTexture* renderTarget_ = nullptr;
  qzDepthStencil* depthStencil_ = nullptr;
  qzTexture* background_ = nullptr;
};
