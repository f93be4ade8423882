// qzNewCarSection: the car choice, layout pieces, frame and drawing both car
// sections share.
#include "frontend/car_section.h"

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/maths/scalar.h"
#include "framework/core/engine.h"
#include "frontend/hub_fonts.h"
#include "frontend/select_menu.h"
#include "render/video/sprite_batcher.h"
#include "render/video/texture.h"
#include "vehicles/car/car_type.h"

// Lays out, animates and draws what the career hub's car sections have in common, and steps
// through the car list. BuildSharedLayout must run first, since it creates the preview that nearly
// everything else dereferences. Car choices pass through SelectCar to the preview, and the caption
// and figures are then read back from the type it shows, so they also fit a locked car. ResetSlide
// starts the entrance over and AnimatePreview advances it each frame, first the panel and then the
// picture, through panelX, previewWidth, previewHeight and previewRect.
float PlaceCarNameCaption(qzNewImageLabel& caption, bool singlePlayer) {
  const float width = caption.text.Measure(caption.text.GetText());
  // Truncated before the shift, so the caption starts on a whole pixel: a width of 61 gives 49.5,
  // then 49, then 239.
  const float px = std::trunc(80.0f - width / 2.0f) + 190.0f;
  caption.SetPosition(px, singlePlayer ? 405.0f : 205.0f);
  return px;
}

qzNewCarSection::qzNewCarSection(qzNewSelectMenu* owner) : menu(owner) {}

qzNewCarSection::~qzNewCarSection() {
  colourRows.clear();
  preview.reset();
}

// The preview may refuse the choice, when locked or out of range. The caption is taken from what
// it shows, not from the arguments, so it stays right either way.
void qzNewCarSection::SelectCar(int32_t car, int32_t colour) {
  preview->SelectCar(car, colour);
  ShowCarName();
}

void qzNewCarSection::ShowCarName() {
  const qzCarType* type = preview->shown;
  carName.text.SetText(type ? EngineLanguageText(type->nameKey) : qzWideString());
  PlaceCarNameCaption(carName, singlePlayer);
}

// Reports the player's own choice, not a locked car on display; both values are -1 until a car has
// been chosen.
void qzNewCarSection::GetCarSelection(int32_t& car, int32_t& colour) const {
  car = preview->currentCar;
  colour = preview->currentColour;
}

void qzNewCarSection::SelectNextCar() {
  const int32_t count = CarCount();
  if (count == 0) return;
  // Wraps at the end: with three cars, 2 leads to 0. From -1, nothing chosen, it leads to 0 as
  // well. The colour restarts at 0 because each type has its own skins.
  SelectCar(((preview->currentCar + 1) % count + count) % count, 0);
  // Shrinking the picture to nothing makes AnimatePreview grow it again for the new car.
  previewWidth = previewHeight = 0.0f;
}

void qzNewCarSection::SelectPreviousCar() {
  const int32_t count = CarCount();
  if (count == 0) return;
  // The remainder of a negative number is negative in C++, so count is added before the second
  // remainder: with three cars, 0 gives -1, then 2.
  SelectCar(((preview->currentCar - 1) % count + count) % count, 0);
  previewWidth = previewHeight = 0.0f;
}

void qzNewCarSection::SelectCarByName(const qzWideString& name, int32_t colour) {
  for (size_t i = 0; i < preview->cars.size(); ++i) {
    if (preview->cars[i]->name != name) continue;
    SelectCar(static_cast<int32_t>(i), colour);
    return;
  }
  // An unknown name falls back to the first car; with an empty list the preview ignores the call.
  SelectCar(0, 0);
}

bool qzNewCarSection::GetCarName(qzWideString& name, int32_t& colour) const {
  int32_t car = 0;
  GetCarSelection(car, colour);
  if (car < 0 || car >= CarCount()) return false;
  name = preview->cars[static_cast<size_t>(car)]->name;
  return true;
}

void SizeToImage(qzNewImageLabel& label, const char16_t* picture, float px, float py) {
  label.image.LoadTexture(picture);
  // If no texture is there after the load, the label keeps its former size but is still placed.
  if (qzTexture* texture = label.image.GetTexture()) label.SetSize(texture->GetWidth(), texture->GetHeight());
  label.SetPosition(px, py);
}

void StyleCarButton(qzNewButton& button, qzNewSelectMenu* menu, int32_t key, float px, float py) {
  button.text.SetText(EngineLanguageText(key));
  button.text.SetFont(HubFont(20));
  button.text.SetColour(1.0f, 1.0f, 1.0f, 1.0f);
  button.image.SetVisible(0);
  button.text.SetPositionInRow(10.0f, 0.0f, 30.0f);
  button.SetSize(30.0f, 30.0f);
  button.SetPosition(px, py);
  button.SetOwner(menu);
}

void DrawSectionText(const qzWideString& text, float px, float py) {
  qzSpriteBatcher* batcher = g_engine ? g_engine->SpriteBatcher() : nullptr;
  if (!batcher || !HubFont(12)) return;
  batcher->DrawTextAligned(text, HubFont(12), qzVector2{px, py}, 0, qzColour::White, batcher->AlphaShader(), false);
}

// Integer division gives a rank for each full 300 points: 299 is rank 0, 650 is rank 2, and 3000
// would be 10 but is held at 9. Negative respect gives 0.
int32_t qzNewCarSection::RankOf(int32_t respect) { return std::clamp(respect / 300, 0, 9); }

// Adds a row for every listed car, even one without swatches, because CurrentColourRow uses the
// car's index as the row's index. The rows must be rebuilt if preview->cars changes.
void qzNewCarSection::BuildColourRows() {
  for (qzCarType* type : preview->cars) {
    qzColourRow row;
    row.panel = std::make_unique<qzNewPanel>();
    row.panel->borderShown = 0;
    row.panel->image.SetVisible(0);
    const size_t colours = type->skins.size();
    // Swatches are 15 wide at steps of 25, and the last needs no gap after it: four colours give
    // 90.
    row.panel->SetSize(static_cast<float>(colours) * 25.0f - 10.0f, 15.0f);
    row.panel->SetContentSize(row.panel->placement.GetWidth(), 15.0f);
    row.panel->SetPosition(800.0f, 215.0f);  // off-screen until placed
    for (size_t c = 0; colours > 1 && c < colours; ++c) {
      auto swatch = std::make_unique<qzNewButton>();
      swatch->SetPosition(25.0f * static_cast<float>(c), 0.0f);
      swatch->SetSize(15.0f, 15.0f);
      swatch->image.texture = type->skins[c].texture.get();
      // The texture belongs to the car type's skin; the button only borrows it and must not free
      // it.
      swatch->image.ownsTexture = 0;
      swatch->SetOwner(menu);
      // The panel gets the raw address, which stays valid because moving the unique_ptr into the
      // row does not move the button.
      row.panel->AddChild(swatch.get());
      row.swatches.push_back(std::move(swatch));
    }
    colourRows.push_back(std::move(row));
  }
}

qzColourRow* qzNewCarSection::CurrentColourRow() {
  const int32_t car = preview->currentCar;
  if (car < 0 || car >= static_cast<int32_t>(colourRows.size())) return nullptr;
  return &colourRows[static_cast<size_t>(car)];
}

// The row is not a child of the section's panel, so it has to be placed again whenever the panel
// moves. Its right edge lands at panel x + 425, 15 inside the full-size picture: a row 90 wide
// starts at 335.
void qzNewCarSection::PlaceColourRow(qzColourRow& row) {
  const qzVector2 at = panel.placement.GetAbsolutePosition();
  row.panel->SetPosition(at.x + 20.0f + 420.0f - (row.panel->placement.GetWidth() + 15.0f), at.y + 215.0f);
}

void qzNewCarSection::ApplyCarOption(bool flag) {
  carOption = flag;
  carOptionToggle.captionColour = qzColour::White;
  carOptionToggle.SetEnabled(1);
  carOptionToggle.SetCaption(0, EngineLanguageText(flag ? 50013 : 50014));
  carOptionToggle.SetCaption(1, EngineLanguageText(50015));
}

void qzNewCarSection::AnimatePreview(float dt) {
  // Uses the rectangle worked out on the previous frame, so the drag area matches the picture last
  // drawn.
  preview->SetPosition(previewRect.left, previewRect.top);
  preview->Render(dt);
  if (panelX > 298.0f) {
    // Easing towards 298 but stopping at 300 lets the slide finish, where easing towards 300
    // itself would only creep closer. At rest panelX is 300, so this branch keeps running and
    // holds the panel there.
    panelX = std::max(300.0f, LerpClamped(panelX, 298.0f, 10.0f * dt));
    panel.SetPosition(panelX, 0.0f);
  }
  // The picture starts growing just before the panel comes to rest.
  if (panelX < 305.0f) {
    const qzVector2 at = panel.placement.GetAbsolutePosition();
    const float cx = at.x + 230.0f, cy = at.y + 300.0f;
    if (previewWidth < 420.0f) {
      // Width and height start from 0 and use the same fraction, so the picture keeps its 420 to
      // 180 shape while growing.
      previewWidth = LerpClamped(previewWidth, 420.0f, 8.0f * dt);
      previewHeight = LerpClamped(previewHeight, 180.0f, 8.0f * dt);
    }
    // At full size this spans 20 to 440 across and 210 to 390 down, measured from the panel's
    // corner.
    previewRect = qzRect{cx - previewWidth / 2.0f, cy - previewHeight / 2.0f, cx + previewWidth / 2.0f,
                         cy + previewHeight / 2.0f};
  }
}

void qzNewCarSection::DrawProfileTexts(const qzVector2& p, int32_t first, int32_t second) {
  DrawSectionText(EngineLanguageText(50050), p.x + 160.0f, p.y + 80.0f);
  qzWideString line;
  // The language text is itself the format string, so every translation needs a placeholder that
  // fits the argument. The same holds for the other formatted lines here and in DrawCarFigures.
  qzWideFormat(line, EngineLanguageText(50051).c_str(), menu->money);
  DrawSectionText(line, p.x + 10.0f, p.y + 130.0f);
  qzWideString rank;
  // Each rank has its own text: respect 650 is rank 2 and takes key 50212, with the respect value
  // as its argument.
  qzWideFormat(rank, EngineLanguageText(50210 + RankOf(menu->respect)).c_str(), menu->respect);
  DrawSectionText(EngineLanguageText(50052) + u" " + rank, p.x + 10.0f, p.y + 145.0f);
  qzWideFormat(line, EngineLanguageText(50053).c_str(), first);
  DrawSectionText(line, p.x + 280.0f, p.y + 130.0f);
  qzWideFormat(line, EngineLanguageText(50054).c_str(), second);
  DrawSectionText(line, p.x + 280.0f, p.y + 145.0f);
}

void qzNewCarSection::DrawCarFigures(const qzVector2& p) {
  const qzCarType* type = preview->shown;
  if (!type) return;
  qzWideString line;
  qzWideFormat(line, EngineLanguageText(50060).c_str(), type->time0To100);
  DrawSectionText(line, p.x + 10.0f, p.y + 430.0f);
  qzWideFormat(line, EngineLanguageText(50061).c_str(), type->time0To160);
  DrawSectionText(line, p.x + 10.0f, p.y + 445.0f);
  qzWideFormat(line, EngineLanguageText(50062).c_str(), type->topSpeed);
  DrawSectionText(line, p.x + 10.0f, p.y + 460.0f);
  qzWideFormat(line, EngineLanguageText(50063).c_str(), static_cast<int32_t>(type->weight));
  DrawSectionText(line, p.x + 10.0f, p.y + 475.0f);
  qzWideFormat(line, EngineLanguageText(50064).c_str(), type->carClass);
  DrawSectionText(line, p.x + 10.0f, p.y + 490.0f);
}

void qzNewCarSection::DrawPreviewImage() {
  qzSpriteBatcher* batcher = g_engine ? g_engine->SpriteBatcher() : nullptr;
  // A zero width means the picture has not begun to grow; previewRect may then still hold an
  // earlier place.
  if (qzTexture* texture = preview->GetRenderTexture(); texture && batcher && previewWidth > 0.0f)
    batcher->DrawSpriteStretched(texture, texture->GetFullRect(), previewRect, qzColour::White, batcher->AlphaShader());
}

void qzNewCarSection::BuildSharedLayout() {
  // Created first because BuildColourRows below reads its car list.
  preview = std::make_unique<qzCarPreview>(420.0f, 180.0f);

  panel.borderShown = 0;
  panel.image.SetVisible(0);
  panel.SetSize(500.0f, 550.0f);
  panel.SetContentSize(500.0f, 550.0f);
  panel.SetPosition(800.0f, 0.0f);
  panel.SetOwner(menu);
  menu->AddChild(&panel);

  startButton.text.SetText(EngineLanguageText(50006));
  startButton.text.SetFont(HubFont(15));
  startButton.text.SetColour(1.0f, 1.0f, 1.0f, 1.0f);
  startButton.image.SetColour(0.0f, 0.0f, 0.0f, 1.0f);
  startButton.image.SetVisible(0);
  startButton.SetSize(100.0f, 30.0f);
  // Centres the caption in the button's width of 100: a text 40 wide starts at 30. Text and font
  // must be set before it is measured.
  startButton.text.SetPositionInRow(50.0f - startButton.text.Measure(startButton.text.GetText()) / 2.0f, 0.0f, 30.0f);
  startButton.SetPosition(360.0f, 480.0f);
  startButton.SetOwner(menu);

  SizeToImage(tabs[0], u"MS_Main3.qzt", 0.0f, 0.0f);
  SizeToImage(tabs[1], u"MS_Main1.qzt", 0.0f, 420.0f);
  SizeToImage(tabs[2], u"MS_Main2.qzt", 0.0f, 420.0f);
  SizeToImage(tab, u"MS_Main4.qzt", 0.0f, 420.0f);
  for (qzNewImageLabel& label : tabs) panel.AddChild(&label);
  panel.AddChild(&tab);

  carOptionToggle.SetPosition(200.0f, 480.0f);
  carOptionToggle.SetSize(150.0f, 40.0f);
  carOptionToggle.text.SetFont(HubFont(20));
  carOptionToggle.image.SetVisible(0);
  for (size_t n = 0; n < 2; ++n) {
    carOptionToggle.SetCaption(n, qzWideString());
    carOptionToggle.captions[n].SetFont(HubFont(12));
  }
  carOptionToggle.SetOwner(menu);
  panel.AddChild(&carOptionToggle);
  panel.AddChild(&startButton);

  // Styled here but not added to the panel; the single-player section does that itself, after its
  // car buttons.
  carName.image.SetVisible(0);
  carName.text.SetFont(HubFont(12));
  carName.SetSize(100.0f, 30.0f);
  carName.text.SetPositionInRow(0.0f, 0.0f, 30.0f);

  BuildColourRows();

  playerNameLabel.text.SetText(EngineLanguageText(50300));
  playerNameLabel.text.SetFont(HubFont(12));
  playerNameLabel.SetPosition(10.0f, 105.0f);
  playerNameLabel.SetSize(120.0f, 30.0f);
  playerNameLabel.text.SetPositionInRow(0.0f, 0.0f, 30.0f);
  playerNameLabel.image.SetVisible(0);
  panel.AddChild(&playerNameLabel);

  playerName.image.SetVisible(0);
  playerName.text.SetFont(HubFont(12));
  playerName.SetPosition(0.0f, 105.0f);
  playerName.SetSize(400.0f, 30.0f);
  // The label's text starts at 10 and the field at 0, so the offset of 18 leaves a gap of 8: a
  // label 60 wide ends at 70 and the name starts at 78.
  playerName.text.SetPositionInRow(playerNameLabel.text.Measure(playerNameLabel.text.GetText()) + 18.0f, 0.0f, 30.0f);
  playerName.maxWidth = 110.0f;
  playerName.SetOwner(menu);
  playerNameLabel.AddLinkedWidget(&playerName);
  panel.AddChild(&playerName);
}

// previewRect is left as it is, since the zero width already keeps the picture from being drawn
// until AnimatePreview sets a new rectangle.
void qzNewCarSection::ResetSlide() {
  panelX = 800.0f;
  panelY = 0.0f;
  panel.SetPosition(panelX, panelY);
  previewWidth = previewHeight = 0.0f;
}

void qzNewCarSection::PulseWhileHovered(qzWidgetContext& context, qzNewImageLabel& label, qzNewTextField& field) {
  // A context without a focus stack counts as the field not being focused.
  const bool fieldFocused = context.stack && context.stack->Top() == &field;
  if (fieldFocused) return;
  const uint8_t pulse = label.region.IsHovered() || field.region.IsHovered() ? 1 : 0;
  label.text.SetPulse(pulse);
  field.text.SetPulse(pulse);
}
