/*
 * Builds the program's one list of node factories and runs the two kinds of script load with it.
 * Both loads fill the list if needed, make a fresh reader bound to the current game scene,
 * register the factories and read the file. The full load then triggers the roots it got; the
 * other returns their IDs and starts nothing. Without a game session or its scene neither creates
 * anything.
 */
#include "script/script_loading.h"

#include "engine/files/file_system.h"
#include "engine/log/log_hub.h"
#include "frontend/settings.h"
#include "script/camera_node.h"
#include "script/car_actions.h"
#include "script/character_actions.h"
#include "script/entity_actions.h"
#include "script/entity_events.h"
#include "script/flow_actions.h"
#include "script/logic_triggers.h"
#include "script/message_nodes.h"
#include "script/model_boss_nodes.h"
#include "script/mp_nodes.h"
#include "script/race_nodes.h"
#include "script/rush_nodes.h"
#include "script/script_nesting.h"
#include "script/script_parameter.h"
#include "script/serialize.h"
#include "script/sound_nodes.h"
#include "script/spawner_nodes.h"
#include "script/start_trigger.h"
#include "script/trigger_target.h"
#include "script/volume_trigger.h"
#include "world/session/game_session.h"

namespace {

// Never emptied: the factories live for the whole run.
std::vector<qzNodeFactory*> g_factories;

// The static gives each node class a single factory object that outlives every reader, so the list
// can hold plain pointers to it.
template <class T>
void Add() {
  static qzNodeFactoryOf<T> factory;
  g_factories.push_back(&factory);
}

}  // namespace

// The order matters only where two factories share a class ID (the first
// registered wins); the classes of nodes still to come take their places in
// between.
void BuildScriptFactoryList() {
  // A second pass would append every factory again, since Add does not look for duplicates.
  if (!g_factories.empty()) return;
  Add<qzCreateAIDriver>();
  Add<qzCreateCamera>();
  Add<qzCreateCar>();
  Add<qzCreateHumanDriver>();
  Add<qzCreatePed>();
  Add<qzCreateSound>();
  Add<qzDestroyAIDriver>();
  Add<qzDestroyEntity>();
  Add<qzResetTrigger>();
  Add<qzEnableTrigger>();
  Add<qzDisableTrigger>();
  Add<qzCountTrigger>();
  Add<qzDummyTrigger>();
  Add<qzKeyTrigger>();
  Add<qzVolumeTrigger>();
  Add<qzRandomTrigger>();
  Add<qzDelayTrigger>();
  Add<qzTimeTrigger>();
  Add<qzCreateTextMessage>();
  Add<qzEndGame>();
  Add<qzDestroySound>();
  Add<qzStartTrigger>();
  Add<qzEnterEvent>();
  Add<qzLeaveEvent>();
  Add<qzEntityKilledEvent>();
  Add<qzCutSceneBars>();
  Add<qzScreenImage>();
  Add<qzTriggerTarget>();
  Add<qzGiveItem>();
  Add<qzControlItem>();
  Add<qzHUDLink>();
  Add<qzShowModel>();
  Add<qzScriptLink>();
  Add<qzScriptClean>();
  Add<qzTimeScalar>();
  Add<qzHurtEntity>();
  Add<qzModifyPed>();
  Add<qzCreateCharacter>();
  Add<qzModifyCharacter>();
  Add<qzCompareTrigger>();
  Add<qzTextNote>();
  Add<qzSpawnTraffic>();
  Add<qzSpawnPedestrians>();
  Add<qzPlayMusic>();
  Add<qzLoadSky>();
  Add<qzSpawnBoss>();
  Add<qzScriptParameter>();
  Add<qzMPCreateCar>();
  Add<qzMPScoreMenu>();
  Add<qzMPAction>();
  Add<qzEntityCache>();
  Add<qzCheckpoint>();
  Add<qzFinish>();
  Add<qzRushCreatePlayer>();
  Add<qzRushEndGame>();
  Add<qzRushStart>();
}

const std::vector<qzNodeFactory*>& ScriptFactoryList() { return g_factories; }

void RegisterScriptFactories(qzSerializeLoad& reader) {
  // List order decides ties, because the reader keeps the first factory it is given for a class ID
  // and ignores later ones.
  for (qzNodeFactory* factory : g_factories) reader.RegisterFactory(factory);
}

void LoadAndStartScript(const qzWideString& path) {
  BuildScriptFactoryList();
  if (!qzFileSystem::Exists(path)) {
    LogWarning(g_logHub, "Cannot find script %s", path);
    return;
  }
  qzScene* scene = g_gameSession ? g_gameSession->Scene() : nullptr;
  if (!scene) return;
  qzSerializeLoad reader;
  reader.scene = scene;
  RegisterScriptFactories(reader);
  std::vector<int32_t> roots;
  // All roots are read before the first is triggered, so a root's chain can already reach nodes
  // defined under later roots.
  reader.LoadFile(path, roots, true);
  // Roots start on every machine; the firing rules decide who fires on.
  for (int32_t root : roots) {
    // A root may be 0 for a null reference, or its entity may have been removed by the chain of an
    // earlier root; such entries are skipped.
    qzEntity* entity = scene->FindEntity(root);
    if (!entity) continue;
    // The type ID is tested first because the static_cast is valid only for a start trigger.
    if (entity->GetTypeId() == qzStartTrigger::kType.id && static_cast<qzStartTrigger*>(entity)->allowStart)
      g_settings.SaveOnMissionEnd(path);
    // The handler gets a pointer to this local copy, so a write through it cannot change the roots
    // list.
    int32_t activator = root;
    qzScriptSend(scene, root, qzTriggerMessageMessage.id, &activator, 4);
  }
}

std::vector<int32_t> LoadScriptRoots(const qzWideString& path) {
  BuildScriptFactoryList();
  std::vector<int32_t> roots;
  qzScene* scene = g_gameSession ? g_gameSession->Scene() : nullptr;
  // A missing file opens as an empty stream, which the reader refuses
  // quietly; asking first whether it exists would open every file twice.
  if (!scene) return roots;
  qzSerializeLoad reader;
  reader.scene = scene;
  RegisterScriptFactories(reader);
  // With false the nodes see FullLoad() as false while they read their records, and can leave
  // parts out.
  reader.LoadFile(path, roots, false);
  return roots;
}
