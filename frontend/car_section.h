// The car sections of the career hub's right half: qzNewCarSection, what the
// single-player section and the lobby share (the preview, the car and colour
// buttons, the car option, the player name), and qzNewCarSPSection, the
// single-player one with the profile's figures and the car's showroom values.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "frontend/car_preview.h"
#include "frontend/widgets/button.h"
#include "frontend/widgets/panel.h"
#include "frontend/widgets/text_box.h"

class qzNewSelectMenu;

struct qzColourRow {
  std::unique_ptr<qzNewPanel> panel;
  std::vector<std::unique_ptr<qzNewButton>> swatches;
};

class qzNewCarSection {
 public:
  explicit qzNewCarSection(qzNewSelectMenu* menu);
  virtual ~qzNewCarSection();
  qzNewCarSection(const qzNewCarSection&) = delete;
  qzNewCarSection& operator=(const qzNewCarSection&) = delete;

  virtual void Reset() = 0;
  virtual void SelectCar(int32_t car, int32_t colour);
  virtual void GetCarSelection(int32_t& car, int32_t& colour) const;
  virtual void SetCarOption(bool flag) = 0;
  virtual void RefreshMissionLock() = 0;
  virtual void HandleInput(qzWidgetContext& context) = 0;
  virtual void Update(float dt) = 0;
  virtual void Draw(qzWidgetContext& context) = 0;

  void SelectNextCar();
  void SelectPreviousCar();
  void SelectCarByName(const qzWideString& name, int32_t colour);
  // False (name and colour untouched) while no car is listed.
  bool GetCarName(qzWideString& name, int32_t& colour) const;
  // The caption's language text of the shown type, placed under the preview.
  void ShowCarName();
  int32_t CarCount() const { return static_cast<int32_t>(preview->cars.size()); }

  // What both sections share of their layout, frame and drawing.
  // The preview; the section's panel (500 x 550, off-screen right, a child
  // of the hub) with the tabs, the car option toggle, the start button and
  // the player-name label and field; the car-name caption styled; the
  // colour rows.
  void BuildSharedLayout();
  // The panel back off-screen and the preview shrunk to nothing.
  void ResetSlide();
  // The label's and the field's texts pulse while the mouse is over either
  // and the field does not hold the focus.
  static void PulseWhileHovered(qzWidgetContext& context, qzNewImageLabel& label, qzNewTextField& field);
  // One row of swatches per listed car type (none for a single colour).
  void BuildColourRows();
  qzColourRow* CurrentColourRow();
  // Under the full-size preview's right end.
  void PlaceColourRow(qzColourRow& row);
  // The toggle white and enabled, its captions for the flag.
  void ApplyCarOption(bool flag);
  // The preview renders where it stands; the panel slides in to x = 300,
  // then the preview grows to full size around its centre.
  void AnimatePreview(float dt);
  // The profile's texts at the panel's draw position: money, rank, and the
  // two counts under language keys 50053 and 50054.
  void DrawProfileTexts(const qzVector2& p, int32_t first, int32_t second);
  // The shown type's showroom figures and the preview's picture.
  void DrawCarFigures(const qzVector2& p);
  void DrawPreviewImage();
  // The rank text's key offset: respect / 300 within 0 .. 9.
  static int32_t RankOf(int32_t respect);

  std::unique_ptr<qzCarPreview> preview;
  bool singlePlayer = true;
  std::vector<qzColourRow> colourRows;
  qzNewButton startButton;
  qzNewButton nextCarButton;
  qzNewButton previousCarButton;
  float previewWidth = 0.0f, previewHeight = 0.0f;
  qzRect previewRect{0.0f, 0.0f, 0.0f, 0.0f};
  qzNewImageLabel carName;
  qzNewSelectMenu* menu = nullptr;
  qzNewImageLabel tab;
  qzNewButton carOptionToggle;
  bool carOption = false;
  qzNewImageLabel playerNameLabel;
  qzNewTextField playerName;
  // Both sections' own panel and its three further tabs.
  float panelX = 800.0f, panelY = 0.0f;
  qzNewImageLabel tabs[3];
  qzNewPanel panel;
};

class qzNewCarSPSection : public qzNewCarSection {
 public:
  explicit qzNewCarSPSection(qzNewSelectMenu* menu);
  ~qzNewCarSPSection() override;

  void Reset() override;
  void SetCarOption(bool flag) override;
  void RefreshMissionLock() override;
  void HandleInput(qzWidgetContext& context) override;
  void Update(float dt) override;
  void Draw(qzWidgetContext& context) override;

 private:
  void BuildLayout();
};

// The caption's x: centred on 80 around its text, then moved by 190.
float PlaceCarNameCaption(qzNewImageLabel& caption, bool singlePlayer);
// Loads the label's picture, sizes the label to it and places it.
void SizeToImage(qzNewImageLabel& label, const char16_t* picture, float px, float py);
// A previous-car or next-car button: its caption in the size-20 font, white,
// no frame, 30 x 30 at the place, owned by the hub.
void StyleCarButton(qzNewButton& button, qzNewSelectMenu* menu, int32_t key, float px, float py);
// Draws a line of the car sections' texts: the size-12 game font, white.
void DrawSectionText(const qzWideString& text, float px, float py);
