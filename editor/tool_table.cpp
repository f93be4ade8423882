/*
 * Holds the catalogue of the editor's tools and builds from it the table that the rest of the
 * editor looks tools up in. BuildToolTable must run first: it copies each constant row into a
 * writable entry and fetches the factory of those tools that place nodes. ToolEntry and
 * ToolFactory then answer by tool number, falling back to entry 0 for numbers outside the table.
 * The same factories serve file reading, where CreateForLoad adds the new node to a document and
 * hands back its game entity.
 */
#include "editor/tool_table.h"

#include "editor/editor_document.h"
#include "editor/nodes/edit_action_nodes.h"
#include "editor/nodes/edit_creation_nodes.h"
#include "editor/nodes/edit_flow_nodes.h"
#include "editor/nodes/edit_hud_nodes.h"
#include "editor/nodes/edit_item_nodes.h"
#include "editor/nodes/edit_media_nodes.h"
#include "editor/nodes/edit_mp_nodes.h"
#include "editor/nodes/edit_parameter_nodes.h"
#include "editor/nodes/edit_ped_nodes.h"
#include "editor/nodes/edit_race_nodes.h"
#include "editor/nodes/edit_rush_nodes.h"
#include "editor/nodes/edit_screen_nodes.h"
#include "editor/nodes/edit_time_trigger.h"
#include "editor/nodes/edit_trigger_nodes.h"

namespace {

// The static makes one factory per node class, built on the first call and kept until the program
// ends, so the pointer can be stored freely. Whoever asks for the same class gets the same
// factory, and with it the same document pointer.
template <class T>
qzEditNodeFactory* FactoryOf() {
  static qzEditNodeFactoryOf<T> factory;
  return &factory;
}

// A constant row holds a function, not a factory, so the catalogue itself creates no factory; that
// happens when BuildToolTable calls it.
struct qzToolRow {
  const char16_t* name;
  int32_t buttonId;
  int32_t icon;
  qzEditNodeFactory* (*factory)();  // null for editing tools and classes still to come
};

// By tool number from 1.
const qzToolRow kCatalogue[kToolCount - 1] = {
    {u"Edit/Select arrow", 1059, 170, nullptr},
    {u"Make Normal Link", 1056, 173, nullptr},
    {u"Make Target Link", 1058, 172, nullptr},
    {u"Make Subject Link", 1061, 171, nullptr},
    {u"Make Alternate Link", 1063, 173, nullptr},
    {u"Text Note", 1062, 174, &FactoryOf<qzEditTextNote>},
    {u"Dummy Trigger", 1033, 149, &FactoryOf<qzEditDummyTrigger>},
    {u"Time Trigger", 1038, 156, &FactoryOf<qzEditTimeTrigger>},
    {u"Count Trigger", 1054, 204, &FactoryOf<qzEditCountTrigger>},
    {u"Reset Trigger", 1034, 205, &FactoryOf<qzEditResetTrigger>},
    {u"Enable Trigger", 1069, 222, &FactoryOf<qzEditEnableTrigger>},
    {u"Disable Trigger", 1047, 223, &FactoryOf<qzEditDisableTrigger>},
    {u"Volume Trigger", 1043, 181, &FactoryOf<qzEditVolumeTrigger>},
    {u"Key Trigger", 1036, 206, &FactoryOf<qzEditKeyTrigger>},
    {u"Random Trigger", 1042, 207, &FactoryOf<qzEditRandomTrigger>},
    {u"Delay Trigger", 1041, 233, &FactoryOf<qzEditDelayTrigger>},
    {u"Create Car", 1035, 225, &FactoryOf<qzEditCreateCarTrigger>},
    {u"Create Human Driver", 1037, 203, &FactoryOf<qzEditCreateDriverTrigger>},
    {u"Create AI Driver", 1039, 201, &FactoryOf<qzEditCreateAIDriverTrigger>},
    {u"Destroy AI Driver", 1049, 228, &FactoryOf<qzEditDestroyAIDriver>},
    {u"Create Camera", 1040, 202, &FactoryOf<qzEditCreateCameraTrigger>},
    {u"Create Sound", 1070, 230, &FactoryOf<qzEditCreateSound>},
    {u"Destroy Sound", 1048, 226, &FactoryOf<qzEditDestroySound>},
    {u"Create Text Message", 1050, 227, &FactoryOf<qzEditCreateTextMessage>},
    {u"Destroy Entity", 1071, 234, &FactoryOf<qzEditDestroyEntity>},
    {u"Enter Event", 1045, 229, &FactoryOf<qzEditEnterEvent>},
    {u"Leave Event", 1052, 236, &FactoryOf<qzEditLeaveEvent>},
    {u"Entity Killed Event", 1053, 264, &FactoryOf<qzEditEntityKilledEvent>},
    {u"Create Pedestrian", 1064, 261, &FactoryOf<qzEditCreatePed>},
    {u"Modify Ped", 1066, 278, &FactoryOf<qzEditModifyPed>},
    {u"Screen Image", 1073, 239, &FactoryOf<qzEditScreenImage>},
    {u"Create Trigger Target", 1065, 240, &FactoryOf<qzEditTriggerTarget>},
    {u"HUD Link", 1074, 265, &FactoryOf<qzEditHUDLink>},
    {u"Near Event", 1075, 266, &FactoryOf<qzEditNearEvent>},
    {u"Time Scalar", 1076, 267, &FactoryOf<qzEditTimeScalar>},
    {u"Player-Car Trigger", 1077, 268, &FactoryOf<qzEditPlayerCarTrigger>},
    {u"Script Clean", 1078, 269, &FactoryOf<qzEditScriptClean>},
    {u"Script Link", 1079, 270, &FactoryOf<qzEditScriptLink>},
    {u"Give Item", 1080, 263, &FactoryOf<qzEditGiveItem>},
    {u"Control Item", 1081, 271, &FactoryOf<qzEditControlItem>},
    {u"Show Model", 1082, 272, &FactoryOf<qzEditShowModel>},
    {u"Cutscene Bars", 1083, 273, &FactoryOf<qzEditCutSceneBars>},
    {u"Hurt Entity", 1090, 274, &FactoryOf<qzEditHurtEntity>},
    {u"Create Character", 1085, 275, &FactoryOf<qzEditCreateCharacter>},
    {u"Modify Character", 1086, 276, &FactoryOf<qzEditModCharacter>},
    {u"Create AI Character", 1087, 277, &FactoryOf<qzEditCreateCharacterAI>},
    {u"End Game", 1072, 231, &FactoryOf<qzEditEndGame>},
    {u"Compare Trigger", 1044, 1113, &FactoryOf<qzEditCompareTrigger>},
    {u"Spawn Traffic", 1091, 279, &FactoryOf<qzEditSpawnTraffic>},
    {u"Spawn Pedestrians", 1089, 280, &FactoryOf<qzEditSpawnPedestrians>},
    {u"Load Sky", 1068, 281, &FactoryOf<qzEditLoadSky>},
    {u"Play Music", 1084, 282, &FactoryOf<qzEditPlayMusic>},
    {u"Spawn Boss", 1088, 283, &FactoryOf<qzEditSpawnBoss>},
    {u"Script Parameter", 1092, 281, &FactoryOf<qzEditScriptParameter>},
    {u"MP Create Car", 1094, 282, &FactoryOf<qzEditMPCreateCar>},
    {u"MP Score Menu", 1093, 283, &FactoryOf<qzEditMPScoreMenu>},
    {u"Entity Cache", 1095, 283, &FactoryOf<qzEditEntityCache>},
    {u"MP Action", 1096, 283, &FactoryOf<qzEditMPAction>},
    {u"Checkpoint", 1046, 283, &FactoryOf<qzEditCheckpoint>},
    {u"Finish", 1051, 283, &FactoryOf<qzEditFinish>},
    {u"Create Rush player", 1097, 283, &FactoryOf<qzEditRushCreatePlayer>},
    {u"Rush end game", 1099, 283, &FactoryOf<qzEditRushEndGame>},
    {u"Rush start", 1098, 283, &FactoryOf<qzEditRushStart>},
};

// Entries start with a null factory and no button, and stay so until BuildToolTable fills them.
qzEditToolEntry g_tools[kToolCount];
bool g_built = false;

}  // namespace

// The document must be set before a read begins. The node joins the document's list before its
// entity is returned, so the document has the node while the reader fills in the game part. If
// memory for the node runs out, CreateNew gives null and nothing is added.
qzEntity* qzEditNodeFactory::CreateForLoad() {
  if (!document) return nullptr;
  qzEditLabelNode* node = CreateNew();
  if (!node) return nullptr;
  document->nodes.push_back(node);
  return node->GetEntity();
}

void BuildToolTable() {
  if (g_built) return;
  g_built = true;
  // Entry 0 gets only a name. Its factory stays null, so a number outside the table yields no
  // factory either.
  g_tools[0].name = u"None";
  for (int32_t tool = 1; tool < kToolCount; ++tool) {
    // Tools count from 1 and rows from 0: tool 6 reads row 5, "Text Note", and tool 63 reads row
    // 62, "Rush start". The order of the rows therefore sets the tool numbers, and the first five
    // must stay in step with kToolSelect to kToolAlternateLink.
    const qzToolRow& row = kCatalogue[tool - 1];
    qzEditToolEntry& entry = g_tools[tool];
    entry.name = row.name;
    entry.icon = row.icon;
    entry.buttonId = row.buttonId;
    entry.factory = row.factory ? row.factory() : nullptr;
  }
}

// Both -1 and 64 give entry 0. The reference leads into the shared table, so a write through it is
// seen by every later lookup.
qzEditToolEntry& ToolEntry(int32_t tool) {
  if (tool < 0 || tool >= kToolCount) return g_tools[0];
  return g_tools[tool];
}

// Null for the link and select tools, for numbers outside the table, and for every tool before
// BuildToolTable has run.
qzEditNodeFactory* ToolFactory(int32_t tool) { return ToolEntry(tool).factory; }
