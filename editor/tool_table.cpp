#include "editor/tool_table.h"

#include "editor/editor_document.h"
#include "editor/nodes/edit_time_trigger.h"

namespace {

template <class T>
qzEditNodeFactory* FactoryOf() {
  static qzEditNodeFactoryOf<T> factory;
  return &factory;
}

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
    {u"Text Note", 1062, 174, nullptr},
    {u"Dummy Trigger", 1033, 149, nullptr},
    {u"Time Trigger", 1038, 156, &FactoryOf<qzEditTimeTrigger>},
    {u"Count Trigger", 1054, 204, nullptr},
    {u"Reset Trigger", 1034, 205, nullptr},
    {u"Enable Trigger", 1069, 222, nullptr},
    {u"Disable Trigger", 1047, 223, nullptr},
    {u"Volume Trigger", 1043, 181, nullptr},
    {u"Key Trigger", 1036, 206, nullptr},
    {u"Random Trigger", 1042, 207, nullptr},
    {u"Delay Trigger", 1041, 233, nullptr},
    {u"Create Car", 1035, 225, nullptr},
    {u"Create Human Driver", 1037, 203, nullptr},
    {u"Create AI Driver", 1039, 201, nullptr},
    {u"Destroy AI Driver", 1049, 228, nullptr},
    {u"Create Camera", 1040, 202, nullptr},
    {u"Create Sound", 1070, 230, nullptr},
    {u"Destroy Sound", 1048, 226, nullptr},
    {u"Create Text Message", 1050, 227, nullptr},
    {u"Destroy Entity", 1071, 234, nullptr},
    {u"Enter Event", 1045, 229, nullptr},
    {u"Leave Event", 1052, 236, nullptr},
    {u"Entity Killed Event", 1053, 264, nullptr},
    {u"Create Pedestrian", 1064, 261, nullptr},
    {u"Modify Ped", 1066, 278, nullptr},
    {u"Screen Image", 1073, 239, nullptr},
    {u"Create Trigger Target", 1065, 240, nullptr},
    {u"HUD Link", 1074, 265, nullptr},
    {u"Near Event", 1075, 266, nullptr},
    {u"Time Scalar", 1076, 267, nullptr},
    {u"Player-Car Trigger", 1077, 268, nullptr},
    {u"Script Clean", 1078, 269, nullptr},
    {u"Script Link", 1079, 270, nullptr},
    {u"Give Item", 1080, 263, nullptr},
    {u"Control Item", 1081, 271, nullptr},
    {u"Show Model", 1082, 272, nullptr},
    {u"Cutscene Bars", 1083, 273, nullptr},
    {u"Hurt Entity", 1090, 274, nullptr},
    {u"Create Character", 1085, 275, nullptr},
    {u"Modify Character", 1086, 276, nullptr},
    {u"Create AI Character", 1087, 277, nullptr},
    {u"End Game", 1072, 231, nullptr},
    {u"Compare Trigger", 1044, 1113, nullptr},
    {u"Spawn Traffic", 1091, 279, nullptr},
    {u"Spawn Pedestrians", 1089, 280, nullptr},
    {u"Load Sky", 1068, 281, nullptr},
    {u"Play Music", 1084, 282, nullptr},
    {u"Spawn Boss", 1088, 283, nullptr},
    {u"Script Parameter", 1092, 281, nullptr},
    {u"MP Create Car", 1094, 282, nullptr},
    {u"MP Score Menu", 1093, 283, nullptr},
    {u"Entity Cache", 1095, 283, nullptr},
    {u"MP Action", 1096, 283, nullptr},
    {u"Checkpoint", 1046, 283, nullptr},
    {u"Finish", 1051, 283, nullptr},
    {u"Create Rush player", 1097, 283, nullptr},
    {u"Rush end game", 1099, 283, nullptr},
    {u"Rush start", 1098, 283, nullptr},
};

qzEditToolEntry g_tools[kToolCount];
bool g_built = false;

}  // namespace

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
  g_tools[0].name = u"None";
  for (int32_t tool = 1; tool < kToolCount; ++tool) {
    const qzToolRow& row = kCatalogue[tool - 1];
    qzEditToolEntry& entry = g_tools[tool];
    entry.name = row.name;
    entry.icon = row.icon;
    entry.buttonId = row.buttonId;
    entry.factory = row.factory ? row.factory() : nullptr;
  }
}

qzEditToolEntry& ToolEntry(int32_t tool) {
  if (tool < 0 || tool >= kToolCount) return g_tools[0];
  return g_tools[tool];
}

qzEditNodeFactory* ToolFactory(int32_t tool) { return ToolEntry(tool).factory; }
