// The root mission node over the game's start trigger, and the mission
// settings dialog that edits the mission header.
#pragma once

#include <cstdint>
#include <vector>

#include "editor/edit_dialog.h"
#include "editor/edit_node_class.h"
#include "script/start_trigger.h"

class qzEditMission : public qzEditNodeOf<qzEditMission, qzStartTrigger> {
  QZ_DECLARE_EDITOR_TYPE(qzEditMission, qzStartTrigger)

 public:
  qzEditMission();
  qzEditPoint GetSize() override { return {120, 60}; }
  // Every link from the root goes into the start trigger's targets.
  void AddLink(qzEditNode* target, int32_t kind) override;
  void RemoveLink(qzEditNode* target, int32_t kind) override;
  // Normal links only, and never to another root.
  bool CanLinkTo(qzEditNode* target, int32_t kind) override;
  bool EditSettings(qzEditUi& ui) override;
};

class CMissionDlg : public qzEditDialog {
 public:
  CMissionDlg();
  bool OnInitDialog() override;
  void OnOK() override;

  int32_t pauseOnStart = 0;
  int32_t allowStart = 0;
  int32_t missionName = 0;
  int32_t missionDescription = 0;
  qzWideString internalName;
  qzWideString imageName;
  int32_t multiplay = 0;
  int32_t teamOn[4] = {0, 0, 0, 0};
  int32_t teamName[4] = {0, 0, 0, 0};
  std::vector<qzWideString> teamCars[4];
  int32_t respect = 0;
  int32_t money = 0;
  int32_t contacts = 0;
  int32_t aiMode = 0;
  int32_t playOnce = 0;
  qzWideString forcedName[4];
  int32_t forcedColour[4] = {0, 0, 0, 0};  // as shown: the stored colour plus 1

 protected:
  void DoDataExchange(qzDataExchange& dx) override;
};

// The controls of the mission dialog that the team blocks and the rush
// settings use.
constexpr int32_t kTeamCheckIds[4] = {1033, 1034, 1035, 1036};
constexpr int32_t kTeamNameIds[4] = {1100, 1101, 1102, 1104};
constexpr int32_t kTeamListIds[4] = {1118, 1090, 1089, 1091};
constexpr int32_t kAiModeId = 1138;
constexpr int32_t kForcedNameIds[4] = {1108, 1110, 1121, 1123};
constexpr int32_t kForcedColourIds[4] = {1109, 1112, 1122, 1124};
