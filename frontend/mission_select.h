// qzMissionSelect, the left half of the career hub: five contacts, each with
// a picture and the list of missions read from its script files' start
// triggers, the locks that follow the profile, the slide between contacts
// and the texts about the selected mission. Also FormatMinutesSeconds, the
// race times' "m:ss".
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/wide_string.h"
#include "frontend/widgets/button.h"
#include "frontend/widgets/list_box.h"
#include "frontend/widgets/panel.h"

class qzNewSelectMenu;

// A car a mission gives: the name hash (0 for none) and a colour index.
struct qzForcedCarChoice {
  int32_t hash = 0;
  int32_t colour = 0;
};

struct qzMissionRecord {
  std::vector<qzWideString> scriptFiles;
  qzWideString name;
  qzWideString description;
  int32_t respectNeeded = 0;
  int32_t moneyNeeded = 0;
  int32_t opponentMode = 2;
  bool completed = false;
  bool reserved = false;
  qzForcedCarChoice forcedCars[4];
};

struct qzContactRecord {
  std::vector<qzMissionRecord> missions;
  std::unique_ptr<qzNewPanel> panel;
  std::unique_ptr<qzNewListBox> list;
};

constexpr int32_t kContactCount = 5;

class qzMissionSelect {
 public:
  qzMissionSelect(qzNewSelectMenu* owner, bool multiplayer);
  ~qzMissionSelect();
  qzMissionSelect(const qzMissionSelect&) = delete;
  qzMissionSelect& operator=(const qzMissionSelect&) = delete;

  void Update(float dt);
  void Draw(qzWidgetContext& context);
  void HandleInput(qzWidgetContext& context);

  bool PreviousContact();
  bool NextContact();
  void SelectContact(int32_t contact, int32_t state, int32_t mission);
  void PreviousMission();
  void NextMission();
  void ResetSlide();
  void RefreshLocks();
  int32_t CountAffordableMissions(int32_t contact) const;
  void LoadMissionFiles(int32_t contact, const qzWideString& pattern);

  // The current contact's list, panel and selected mission; null when the
  // list has no row selected or no mission stands there.
  qzNewListBox* CurrentList() const;
  qzContactRecord& CurrentContact() { return contacts[static_cast<size_t>(currentContact)]; }
  const qzMissionRecord* SelectedMission() const;
  bool IsPlayable() const { return playable; }
  int32_t SelectedRow() const;

  float x = 0.0f, y = 0.0f;
  qzNewSelectMenu* owner = nullptr;
  std::vector<qzContactRecord> contacts;
  int32_t currentContact = 0;
  bool playable = false;
  int32_t slideState = 0;  // 0 idle, 1 out to the next contact, 2 out to the previous
  qzNewButton nextContactButton;
  qzNewButton previousContactButton;

 private:
  // The highest contact the profile copy's homies reach, 0 .. 4.
  int32_t LastOpenContact() const;
  void DrawMissionTexts(const qzMissionRecord& mission);
};

// "m:ss" of a time in seconds; NaN and negative times count as 0, minutes
// stop at the int32 range.
qzWideString FormatMinutesSeconds(float seconds);
// The language key of the respect line when the profile is short by that
// much: 50201 up to 50, 50202 up to 100, 50203 up to 250, else 50204.
int32_t RespectShortKey(int64_t shortBy);
