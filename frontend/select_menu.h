// qzNewSelectMenu, the career hub's root panel: the contact and mission
// selection, the car section, the back button, the cursor and the copy of
// the profile values the locks read; it handles its widgets' messages and
// starts the chosen mission with the player and three computer opponents.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/wide_string.h"
#include "frontend/car_section.h"
#include "frontend/mission_select.h"
#include "frontend/widgets/button.h"
#include "frontend/widgets/panel.h"

class qzCarType;
class qzNewCarMPSection;
class qzTexture;

// One car an opponent may drive: a catalogue type in one of its colours.
struct qzOpponentCar {
  qzCarType* type = nullptr;
  int32_t colour = 0;
};

// The opponents' cars for a mission's opponent mode around the player's car
// type and colour (modes 1 to 3 fall back as the career rules say). Refused
// types never join; an empty result takes every colour of every usable type.
std::vector<qzOpponentCar> BuildOpponentPool(int32_t mode, const qzCarType* player, int32_t playerColour);

class qzNewSelectMenu : public qzNewPanel {
  QZ_DECLARE_TYPE(qzNewSelectMenu)
  QZ_DECLARE_DISPATCH(qzNewSelectMenu, qzNewPanel)

 public:
  qzNewSelectMenu(qzWidgetContext* context, bool multiplayer);
  ~qzNewSelectMenu() override;

  void HandleInput(qzWidgetContext& context) override;
  void Update(qzWidgetContext& context) override;
  void Draw(qzWidgetContext& context) override;
  void Extra() override { Open(); }
  virtual void Open();
  virtual void OnItemClicked(void* payload);
  virtual void OnItemStateChanged(void* payload);
  virtual void OnKeyDown(void* payload);
  virtual void OnItemDoubleClicked(void* payload);

  void SetSinglePlayer(bool on) { singlePlayer = on; }
  void SetHost(bool on);
  void CreateCarSection();
  void Leave();
  void StartMission(bool silent);
  bool LockCarChoice(int32_t hash, int32_t colour);
  bool UnlockCarChoice();
  // The profile's four values into the copy.
  void CopyProfile();

  qzMissionSelect& Missions() { return *missionSelect; }
  qzNewCarSection* CarSection() const { return carSection; }
  qzNewCarSPSection* SinglePlayerSection() const { return spSection.get(); }
  // The lobby when it is the current car section, else null.
  qzNewCarMPSection* Lobby() const;

  float backX = 900.0f, backY = 10.0f;
  bool singlePlayer = true;
  bool host = true;
  bool leaving = false;
  qzNewButton backButton;
  std::unique_ptr<qzMissionSelect> missionSelect;
  std::unique_ptr<qzNewCarSPSection> spSection;
  std::unique_ptr<qzNewCarMPSection> mpSection;
  qzNewCarSection* carSection = nullptr;
  qzTexture* cursor = nullptr;
  int32_t respect = 0, money = 0, homies = 0, progress = 0;
};
