// qzNewHighScore, the results panel over the running game at the end of a
// race: the profile's race and lap records of one track in two tables and a
// button to go on. It lives in the game scene and draws in render pass 31.
#pragma once

#include <cstdint>

#include "frontend/widgets/button.h"
#include "frontend/widgets/list_box.h"
#include "frontend/widgets/panel.h"

class qzTexture;

class qzNewHighScore : public qzNewPanel {
  QZ_DECLARE_TYPE(qzNewHighScore)
  QZ_DECLARE_DISPATCH(qzNewHighScore, qzNewPanel)

 public:
  qzNewHighScore();
  ~qzNewHighScore() override;

  void Extra() override { Open(); }
  // Builds and fills the tables from the track record the owner chose.
  virtual void Open();
  virtual void OnItemClicked(void* payload);
  virtual void OnUserInput(void* payload);
  virtual void OnUpdate(void* payload);
  virtual void OnRender(void* payload);

  qzTexture* background = nullptr;
  qzTexture* cursor = nullptr;
  qzNewButton continueButton;
  qzNewColumnList secondTable{4};
  qzNewColumnList firstTable{4};
  qzFocusStack panels;
  bool shown = false;
  bool closed = false;
  int32_t trackRecord = -1;
};
