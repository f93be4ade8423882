// qzNewCarSPSection, the single-player car section: its layout, the slide
// and growth of the preview, the colour swatches, and the profile's and the
// car's figures.
#include <algorithm>

#include "engine/core/format.h"
#include "engine/input/input.h"
#include "engine/maths/scalar.h"
#include "framework/core/engine.h"
#include "frontend/car_section.h"
#include "frontend/hub_fonts.h"
#include "frontend/mission_select.h"
#include "frontend/select_menu.h"
#include "frontend/settings.h"
#include "render/video/sprite_batcher.h"
#include "render/video/texture.h"
#include "vehicles/car/car_type.h"

namespace {

const qzColour kWhite{1.0f, 1.0f, 1.0f, 1.0f};

void SizeToImage(qzNewImageLabel& label, const char16_t* picture, float px, float py) {
  label.image.LoadTexture(picture);
  if (qzTexture* texture = label.image.GetTexture()) label.SetSize(texture->GetWidth(), texture->GetHeight());
  label.SetPosition(px, py);
}

void CarButton(qzNewButton& button, qzNewSelectMenu* menu, int32_t key, float px) {
  button.text.SetText(EngineLanguageText(key));
  button.text.SetFont(HubFont(20));
  button.text.SetColour(1.0f, 1.0f, 1.0f, 1.0f);
  button.image.SetVisible(0);
  button.text.SetPositionInRow(10.0f, 0.0f, 30.0f);
  button.SetSize(30.0f, 30.0f);
  button.SetPosition(px, 400.0f);
  button.SetOwner(menu);
}

void Text(const qzWideString& text, float px, float py) {
  qzSpriteBatcher* batcher = g_engine ? g_engine->SpriteBatcher() : nullptr;
  if (!batcher || !HubFont(12)) return;
  batcher->DrawTextAligned(text, HubFont(12), qzVector2{px, py}, 0, kWhite, batcher->AlphaShader(), false);
}

}  // namespace

int32_t qzNewCarSPSection::RankOf(int32_t respect) { return std::clamp(respect / 300, 0, 9); }

qzNewCarSPSection::qzNewCarSPSection(qzNewSelectMenu* owner) : qzNewCarSection(owner) { BuildLayout(); }

qzNewCarSPSection::~qzNewCarSPSection() = default;

void qzNewCarSPSection::BuildLayout() {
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

  CarButton(previousCarButton, menu, 50002, 180.0f);
  CarButton(nextCarButton, menu, 50003, 340.0f);
  panel.AddChild(&previousCarButton);
  panel.AddChild(&nextCarButton);

  carName.image.SetVisible(0);
  carName.text.SetFont(HubFont(12));
  carName.SetPosition(225.0f, 405.0f);
  carName.SetSize(100.0f, 30.0f);
  carName.text.SetPositionInRow(0.0f, 0.0f, 30.0f);
  panel.AddChild(&carName);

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
  playerName.text.SetPositionInRow(playerNameLabel.text.Measure(playerNameLabel.text.GetText()) + 18.0f, 0.0f, 30.0f);
  playerName.maxWidth = 110.0f;
  playerName.SetOwner(menu);
  playerNameLabel.AddLinkedWidget(&playerName);
  panel.AddChild(&playerName);
}

void qzNewCarSPSection::BuildColourRows() {
  for (qzCarType* type : preview->cars) {
    qzColourRow row;
    row.panel = std::make_unique<qzNewPanel>();
    row.panel->borderShown = 0;
    row.panel->image.SetVisible(0);
    const size_t colours = type->skins.size();
    row.panel->SetSize(static_cast<float>(colours) * 25.0f - 10.0f, 15.0f);
    row.panel->SetContentSize(row.panel->placement.GetWidth(), 15.0f);
    row.panel->SetPosition(800.0f, 215.0f);  // off-screen until placed
    for (size_t c = 0; colours > 1 && c < colours; ++c) {
      auto swatch = std::make_unique<qzNewButton>();
      swatch->SetPosition(25.0f * static_cast<float>(c), 0.0f);
      swatch->SetSize(15.0f, 15.0f);
      swatch->image.texture = type->skins[c].texture.get();
      swatch->image.ownsTexture = 0;
      swatch->SetOwner(menu);
      row.panel->AddChild(swatch.get());
      row.swatches.push_back(std::move(swatch));
    }
    colourRows.push_back(std::move(row));
  }
}

qzColourRow* qzNewCarSPSection::CurrentColourRow() {
  const int32_t car = preview->currentCar;
  if (car < 0 || car >= static_cast<int32_t>(colourRows.size())) return nullptr;
  return &colourRows[static_cast<size_t>(car)];
}

void qzNewCarSPSection::Reset() {
  panelX = 800.0f;
  panelY = 0.0f;
  panel.SetPosition(panelX, panelY);
  previewWidth = previewHeight = 0.0f;
}

void qzNewCarSPSection::SetCarOption(bool flag) {
  carOption = flag;
  carOptionToggle.captionColour = kWhite;
  carOptionToggle.SetEnabled(1);
  carOptionToggle.SetCaption(0, EngineLanguageText(flag ? 50013 : 50014));
  carOptionToggle.SetCaption(1, EngineLanguageText(50015));
}

void qzNewCarSPSection::RefreshMissionLock() {
  SetCarOption(carOption);
  const qzMissionRecord* mission = menu->Missions().SelectedMission();
  if (mission && mission->forcedCars[0].hash != 0)
    menu->LockCarChoice(mission->forcedCars[0].hash, mission->forcedCars[0].colour);
  else menu->UnlockCarChoice();
}

void qzNewCarSPSection::Update(float dt) {
  preview->SetPosition(previewRect.left, previewRect.top);
  preview->Render(dt);
  if (panelX > 298.0f) {
    panelX = std::max(300.0f, LerpClamped(panelX, 298.0f, 10.0f * dt));
    panel.SetPosition(panelX, 0.0f);
  }
  if (panelX < 305.0f) {
    const qzVector2 at = panel.placement.GetAbsolutePosition();
    const float cx = at.x + 230.0f, cy = at.y + 300.0f;
    if (previewWidth < 420.0f) {
      previewWidth = LerpClamped(previewWidth, 420.0f, 8.0f * dt);
      previewHeight = LerpClamped(previewHeight, 180.0f, 8.0f * dt);
    }
    previewRect = qzRect{cx - previewWidth / 2.0f, cy - previewHeight / 2.0f, cx + previewWidth / 2.0f,
                         cy + previewHeight / 2.0f};
  }
  // Placed before the next input too, so the swatches are never hit where a
  // row last stood (or at the corner, before its first drawing).
  if (qzColourRow* row = CurrentColourRow()) PlaceColourRow(*row);
}

void qzNewCarSPSection::HandleInput(qzWidgetContext& context) {
  if (!preview->IsLocked())
    if (qzColourRow* row = CurrentColourRow()) row->panel->HandleInput(context);
  const bool fieldFocused = context.stack && context.stack->Top() == &playerName;
  const bool hovered = playerNameLabel.region.IsHovered() || playerName.region.IsHovered();
  const uint8_t pulse = !fieldFocused && hovered ? 1 : 0;
  if (!fieldFocused) {
    playerNameLabel.text.SetPulse(pulse);
    playerName.text.SetPulse(pulse);
  }
}

void qzNewCarSPSection::Draw(qzWidgetContext& context) {
  const qzVector2 p = panel.placement.GetDrawPosition();
  Text(EngineLanguageText(50050), p.x + 160.0f, p.y + 80.0f);
  qzWideString line;
  qzWideFormat(line, EngineLanguageText(50051).c_str(), menu->money);
  Text(line, p.x + 10.0f, p.y + 130.0f);
  qzWideString rank;
  qzWideFormat(rank, EngineLanguageText(50210 + RankOf(menu->respect)).c_str(), menu->respect);
  Text(EngineLanguageText(50052) + u" " + rank, p.x + 10.0f, p.y + 145.0f);
  int32_t won = 0, lost = 0;
  for (const qzRaceResult& result : g_settings.raceResults) (result.won != 0 ? won : lost) += 1;
  qzWideFormat(line, EngineLanguageText(50053).c_str(), won);
  Text(line, p.x + 280.0f, p.y + 130.0f);
  qzWideFormat(line, EngineLanguageText(50054).c_str(), lost);
  Text(line, p.x + 280.0f, p.y + 145.0f);

  if (const qzCarType* type = preview->shown) {
    qzWideFormat(line, EngineLanguageText(50060).c_str(), type->time0To100);
    Text(line, p.x + 10.0f, p.y + 430.0f);
    qzWideFormat(line, EngineLanguageText(50061).c_str(), type->time0To160);
    Text(line, p.x + 10.0f, p.y + 445.0f);
    qzWideFormat(line, EngineLanguageText(50062).c_str(), type->topSpeed);
    Text(line, p.x + 10.0f, p.y + 460.0f);
    qzWideFormat(line, EngineLanguageText(50063).c_str(), static_cast<int32_t>(type->weight));
    Text(line, p.x + 10.0f, p.y + 475.0f);
    qzWideFormat(line, EngineLanguageText(50064).c_str(), type->carClass);
    Text(line, p.x + 10.0f, p.y + 490.0f);
  }

  qzSpriteBatcher* batcher = g_engine ? g_engine->SpriteBatcher() : nullptr;
  if (qzTexture* texture = preview->GetRenderTexture(); texture && batcher && previewWidth > 0.0f)
    batcher->DrawSpriteStretched(texture, texture->GetFullRect(), previewRect, kWhite, batcher->AlphaShader());

  if (preview->IsLocked()) return;
  if (qzColourRow* row = CurrentColourRow()) {
    row->panel->Draw(context);
    PlaceColourRow(*row);
  }
}

void qzNewCarSPSection::PlaceColourRow(qzColourRow& row) {
  const qzVector2 at = panel.placement.GetAbsolutePosition();
  row.panel->SetPosition(at.x + 20.0f + 420.0f - (row.panel->placement.GetWidth() + 15.0f), at.y + 215.0f);
}
