// qzLoadScreen, the way from a menu into a mission: a loading picture with a
// growing bar while the game session is prepared in steps (resets,
// catalogues, the world stages, decals, the mission script), as many per
// frame as fit the frame's loading time, then the mission's start, the fade
// to black with the intro music, and the game session pushed. It deletes
// itself when the engine removes it.
#pragma once

#include <cstdint>

#include "engine/core/entity.h"
#include "engine/core/type_record.h"
#include "framework/gui/menu_screen.h"

class qzTexture;

class qzLoadScreen : public qzMenuScreen {
 public:
  // What the screen answers as an entity.
  class Receiver : public qzEntity {
   public:
    static constexpr qzTypeRecord kType{u"qzLoadScreen", HashTypeName("qzLoadScreen")};
    void GetTypeName(qzWideString& out) const override { out = kType.name; }
    int32_t GetTypeId() const override { return kType.id; }
  };

  explicit qzLoadScreen(int32_t mode);
  ~qzLoadScreen() override;

  void HandleInput() override {}
  void Update() override;
  void Removed() override;
  void Draw() override;

  // Starts the mission on this machine; once.
  void FinishLoading();

  // "Menu\Loading?.QZT" at random, else "Loading.QZT".
  static qzWideString ChoosePicture();

  qzWideString scriptPath;
  qzWideString worldPath = u"Maps\\World.QZW";
  float progress = 0.0f;
  float blackFade = 0.0f;
  bool loaded = false;
  bool start = false;
  int32_t firstStep = 0;
  int32_t secondStep = 0;
  // Seconds of steps a frame runs before it draws the bar; a frame runs at
  // least one. A step per frame made the load as long as its steps times the
  // frame time, thousands of frames for a large city.
  float stepBudget = 0.025f;
  Receiver receiver;

 private:
  void RunStages();
  void RunStep();
  void FadeOutAndStart(float frameTime);

  qzTexture* bar_ = nullptr;
  bool pushed_ = false;
};
