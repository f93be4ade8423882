// qzNewCarSPSection, the single-player car section: its car buttons under
// the preview, the mission's car lock, and the race record among the
// profile's figures.
#include "frontend/car_section.h"
#include "frontend/mission_select.h"
#include "frontend/select_menu.h"
#include "frontend/settings.h"

qzNewCarSPSection::qzNewCarSPSection(qzNewSelectMenu* owner) : qzNewCarSection(owner) { BuildLayout(); }

qzNewCarSPSection::~qzNewCarSPSection() = default;

void qzNewCarSPSection::BuildLayout() {
  BuildSharedLayout();
  StyleCarButton(previousCarButton, menu, 50002, 180.0f, 400.0f);
  StyleCarButton(nextCarButton, menu, 50003, 340.0f, 400.0f);
  panel.AddChild(&previousCarButton);
  panel.AddChild(&nextCarButton);
  carName.SetPosition(225.0f, 405.0f);
  panel.AddChild(&carName);
}

void qzNewCarSPSection::Reset() { ResetSlide(); }

void qzNewCarSPSection::SetCarOption(bool flag) { ApplyCarOption(flag); }

void qzNewCarSPSection::RefreshMissionLock() {
  SetCarOption(carOption);
  const qzMissionRecord* mission = menu->Missions().SelectedMission();
  if (mission && mission->forcedCars[0].hash != 0)
    menu->LockCarChoice(mission->forcedCars[0].hash, mission->forcedCars[0].colour);
  else menu->UnlockCarChoice();
}

void qzNewCarSPSection::Update(float dt) {
  AnimatePreview(dt);
  // Placed before the next input too, so the swatches are never hit where a
  // row last stood (or at the corner, before its first drawing).
  if (qzColourRow* row = CurrentColourRow()) PlaceColourRow(*row);
}

void qzNewCarSPSection::HandleInput(qzWidgetContext& context) {
  if (!preview->IsLocked())
    if (qzColourRow* row = CurrentColourRow()) row->panel->HandleInput(context);
  PulseWhileHovered(context, playerNameLabel, playerName);
}

void qzNewCarSPSection::Draw(qzWidgetContext& context) {
  const qzVector2 p = panel.placement.GetDrawPosition();
  int32_t won = 0, lost = 0;
  for (const qzRaceResult& result : g_settings.raceResults) (result.won != 0 ? won : lost) += 1;
  DrawProfileTexts(p, won, lost);
  DrawCarFigures(p);
  DrawPreviewImage();
  if (preview->IsLocked()) return;
  if (qzColourRow* row = CurrentColourRow()) {
    row->panel->Draw(context);
    PlaceColourRow(*row);
  }
}
